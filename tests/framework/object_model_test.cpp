// The object model: reference counts, QueryInterface, identifiers and InterfacePtr.
#include "object.h"
#include "xml_test_support.h"
#include "xmlfile.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace tamrix;

// {0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}
constexpr IID IID_ITestThing = { 0x0F1E2D3C, 0x4B5A, 0x6978, { 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0 } };

// An interface made for these tests alone, with an identifier of its own. It runs QueryInterface
// and InterfacePtr on an object that has nothing to do with XML files.
class ITestThing : public IObject {
public:
    // Bound to the interface type, so a template given just the type can reach the identifier.
    static constexpr const IID& iid = IID_ITestThing;
    virtual int value() = 0;
};

// Records its destruction in a journal.
class TestThingPrivate : public ITestThing {
public:
    // Both pointers are borrowed. The journal has to outlive the thing, because the destructor
    // still writes to it, so the tests declare the journal first.
    TestThingPrivate(std::vector<std::string>* journal, const char* name)
        : m_journal(journal)
        , m_name(name)
    {
    }
    // One entry per destruction, so a journal shows whether, in which order and how often things
    // died.
    ~TestThingPrivate() override { m_journal->push_back(std::string("destroy ") + m_name); }
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return queryInterface<ITestThing>(this, riid, ppv); }
    int value() override { return 7; }

private:
    std::vector<std::string>* m_journal;
    const char* m_name;
};

// Hands out a thing with exactly one reference, which the caller has to give back. A new
// ObjectImpl starts at zero: after the AddRef here, the tests see the next AddRef answer 2.
ITestThing* makeThing(std::vector<std::string>* journal, const char* name)
{
    auto* thing = new ObjectImpl<TestThingPrivate>(journal, name);
    thing->AddRef();
    return thing;
}

// The count runs 1, 2, 3, 2, 1, 0. The journal is looked at just before the last step, so a thing
// destroyed too early would show there.
TEST(ObjectModel, FreshObjectHasOneReferenceAndTheLastReleaseDestroys)
{
    std::vector<std::string> journal;
    ITestThing* thing = makeThing(&journal, "a");
    EXPECT_EQ(thing->AddRef(), 2u);
    EXPECT_EQ(thing->AddRef(), 3u);
    EXPECT_EQ(thing->Release(), 2u);
    EXPECT_EQ(thing->Release(), 1u);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_EQ(journal, (std::vector<std::string> { "destroy a" }));
}

// The first three fields of a GUID lie in memory with the low byte first, the last eight bytes as
// written. E1 0F 61 6E is therefore a first field of 0x6E610FE1.
TEST(ObjectModel, IdentifiersUseTheGuidByteLayout)
{
    const unsigned char object[16] = { 0xE1, 0x0F, 0x61, 0x6E, 0x00, 0xE1, 0xCA, 0x47,
                                       0x91, 0x9B, 0x84, 0x0A, 0x7F, 0x6D, 0x08, 0xD1 };
    const unsigned char file[16] = { 0x42, 0x32, 0x2B, 0x4B, 0x9A, 0x24, 0xBC, 0x4E,
                                     0x9A, 0x03, 0xCD, 0x0D, 0x70, 0x0E, 0x0C, 0xCD };
    const unsigned char node[16] = { 0xC6, 0x2D, 0x55, 0xE5, 0xB7, 0x45, 0x17, 0x4C,
                                     0x82, 0xB0, 0xE3, 0x95, 0xB8, 0xFD, 0x48, 0xFD };
    const unsigned char list[16] = { 0xE7, 0xD4, 0xC6, 0xFC, 0x2C, 0x09, 0x96, 0x4C,
                                     0xA8, 0xDC, 0x2E, 0x3E, 0x3D, 0xB2, 0xB0, 0xCA };
    // Without padding or extra fields, the 16 bytes compared below are the whole identifier.
    static_assert(sizeof(IID) == 16);
    EXPECT_EQ(memcmp(&IID_IObject, object, 16), 0);
    EXPECT_EQ(memcmp(&IID_IXmlFile, file, 16), 0);
    EXPECT_EQ(memcmp(&IID_IXmlNode, node, 16), 0);
    EXPECT_EQ(memcmp(&IID_IXmlChildList, list, 16), 0);
}

// QueryInterface over every object kind: IObject's and the kind's own identifier
// succeed with one more reference; anything else, IUnknown's included, fails and
// leaves the out pointer untouched.
void checkQueryInterface(IObject* object, const IID& own, const std::vector<const IID*>& foreign)
{
    // The object must come in with exactly one reference, as the counts below are absolute: one
    // from the caller, two from the queries and one from the AddRef make 4.
    void* out = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IObject, &out), S_OK);
    // Compared as plain addresses, so the interface has to lie at the same address as its IObject
    // base.
    EXPECT_EQ(out, static_cast<void*>(object));
    ASSERT_EQ(object->QueryInterface(own, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(object));
    // Two references more than before: the next AddRef shows it.
    EXPECT_EQ(object->AddRef(), 4u);
    // This takes back the probing AddRef; the two releases after it give back the queries'
    // references and leave the caller's one.
    EXPECT_EQ(object->Release(), 3u);
    object->Release();
    object->Release();
    // The address serves as a recognizable non-null value. A failing query that cleared its out
    // pointer would be caught, which a null start value could not do.
    void* untouched = &out;
    void* sentinel = untouched;
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, &sentinel), E_NOINTERFACE);
    EXPECT_EQ(sentinel, untouched);
    for (const IID* other : foreign) {
        EXPECT_EQ(object->QueryInterface(*other, &sentinel), E_NOINTERFACE);
        EXPECT_EQ(sentinel, untouched);
    }
}

// Each object is checked right after it is made, before a later one could take a reference to it
// and upset the absolute counts.
TEST(ObjectModel, QueryInterfaceOnEveryKind)
{
    const std::u16string path = u"\\My Flash Disk\\query.xml";
    ASSERT_TRUE(XmlFile::createNew(path.c_str(), u"root"));
    IXmlFile* file = nullptr;
    ASSERT_TRUE(XmlFile::create(path.c_str(), TRUE, &file));
    checkQueryInterface(file, IID_IXmlFile, { &IID_IXmlNode, &IID_IXmlChildList, &IID_ITestThing });

    IXmlNode* root = nullptr;
    WCHAR name[16];
    DWORD size = 16;
    ASSERT_TRUE(file->getNode(u"root", name, &size, &root));
    checkQueryInterface(root, IID_IXmlNode, { &IID_IXmlFile, &IID_IXmlChildList });

    IXmlChildList* list = nullptr;
    ASSERT_TRUE(XmlChildList::create(root, nullptr, &list));
    checkQueryInterface(list, IID_IXmlChildList, { &IID_IXmlFile, &IID_IXmlNode });

    std::vector<std::string> journal;
    ITestThing* thing = makeThing(&journal, "t");
    checkQueryInterface(thing, IID_ITestThing, { &IID_IXmlFile });

    // An answer of 0 shows that neither the queries nor the other objects left a reference behind.
    EXPECT_EQ(list->Release(), 0u);
    EXPECT_EQ(root->Release(), 0u);
    EXPECT_EQ(file->Release(), 0u);
    EXPECT_EQ(thing->Release(), 0u);
}

TEST(InterfacePtr, HoldsOneReference)
{
    std::vector<std::string> journal;
    ITestThing* thing = makeThing(&journal, "a");
    {
        // Built from a raw pointer, the holder adds a reference instead of taking over the
        // caller's, so the count is 2 from here on.
        InterfacePtr<ITestThing> holder(thing);
        EXPECT_EQ(holder.get(), thing);
        EXPECT_EQ(holder->value(), 7);
        EXPECT_EQ(thing->AddRef(), 3u); // ours, the holder's, this one
        thing->Release();
    }
    EXPECT_EQ(thing->AddRef(), 2u); // the holder gave its reference back
    thing->Release();
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_EQ(journal, (std::vector<std::string> { "destroy a" }));

    InterfacePtr<ITestThing> empty;
    EXPECT_EQ(empty.get(), nullptr);
    // A null pointer must be accepted without an AddRef on it.
    InterfacePtr<ITestThing> fromNull(nullptr);
    EXPECT_FALSE(fromNull);
}

// makeThing's reference goes straight into the slot that address() gives, so the holder owns it
// and the count is 1. An assignment that released before it added would go from 1 to 0 and destroy
// the thing.
TEST(InterfacePtr, SelfAssignmentKeepsTheObject)
{
    std::vector<std::string> journal;
    InterfacePtr<ITestThing> holder;
    *holder.address() = makeThing(&journal, "a");
    InterfacePtr<ITestThing>& same = holder;
    holder = same;
    ASSERT_NE(holder.get(), nullptr);
    // The holder's reference and this one; a third would mean that the assignment leaked.
    EXPECT_EQ(holder->AddRef(), 2u);
    holder->Release();
    EXPECT_TRUE(journal.empty());
    holder.release();
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string> { "destroy a" }));
    holder.release(); // empty: nothing happens
}

TEST(InterfacePtr, AssignmentTakesTheNewBeforeDroppingTheOld)
{
    std::vector<std::string> journal;
    InterfacePtr<ITestThing> first;
    *first.address() = makeThing(&journal, "first");
    InterfacePtr<ITestThing> second;
    *second.address() = makeThing(&journal, "second");
    ITestThing* secondThing = second.get();
    // The first thing loses its last reference and dies here, while the second is now shared by
    // two holders, so the AddRef below answers 3.
    first = second;
    EXPECT_EQ(journal, (std::vector<std::string> { "destroy first" }));
    EXPECT_EQ(first.get(), secondThing);
    EXPECT_EQ(secondThing->AddRef(), 3u);
    secondThing->Release();
    second.release();
    // Still one entry: the second thing lives on through the first holder until that is released
    // too.
    EXPECT_EQ(journal.size(), 1u);
    first.release();
    EXPECT_EQ(journal, (std::vector<std::string> { "destroy first", "destroy second" }));
}

// The slot is overwritten without a look at what it held, so address() has to release the old
// thing itself, or its reference would be lost.
TEST(InterfacePtr, AddressForOutputOnAFullHolderReleasesFirst)
{
    std::vector<std::string> journal;
    InterfacePtr<ITestThing> holder;
    *holder.address() = makeThing(&journal, "old");
    *holder.address() = makeThing(&journal, "new");
    EXPECT_EQ(journal, (std::vector<std::string> { "destroy old" }));
    holder.release();
    EXPECT_EQ(journal, (std::vector<std::string> { "destroy old", "destroy new" }));
}

} // namespace
