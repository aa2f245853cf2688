// The tree in memory: a tree of any depth is released without a call per level, a key
// still held (an open handle, an undo) keeps the keys below it, and a key's values keep
// their order through removals.
#include <gtest/gtest.h>
#include <pthread.h>

#include <registry_tree.h>

// Named apart from the tests' own Key (a handle closed at the end of a scope).
using TreeKey = wince::kernel::reg::Key;
using wince::kernel::reg::Value;
using wince::kernel::reg::ValueList;

namespace {

// Deeper than any file may be, as a tree built before its depth is checked.
constexpr size_t kTreeDepth = 50000;

// Runs `job` on a thread whose stack is far smaller than a release level by level needs.
template <typename Job>
void runOnSmallStack(Job job)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    auto entry = [](void* arg) -> void* {
        (*static_cast<Job*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, entry, &job), 0);
    EXPECT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
}

// A chain of kTreeDepth keys "k" below `root`; `held` gets the one at level `heldLevel`.
void growChain(TreeKey& root, size_t heldLevel, std::shared_ptr<TreeKey>& held)
{
    std::shared_ptr<TreeKey> key = root.addSubkey(u"k");
    for (size_t level = 2; level <= kTreeDepth; ++level) {
        key = key->addSubkey(u"k");
        if (level == heldLevel)
            held = key;
    }
}

TEST(RegistryTree, ADeepTreeIsReleasedOnASmallStack)
{
    bool released = false;
    runOnSmallStack([&] {
        {
            TreeKey root(u"HKEY_LOCAL_MACHINE");
            std::shared_ptr<TreeKey> none;
            growChain(root, 0, none);
        }
        released = true;
    });
    EXPECT_TRUE(released);
}

TEST(RegistryTree, AKeyStillHeldKeepsItsSubkeysWhenItsRootIsReleased)
{
    size_t below = 0;
    bool released = false;
    runOnSmallStack([&] {
        std::shared_ptr<TreeKey> held;
        {
            TreeKey root(u"HKEY_LOCAL_MACHINE");
            growChain(root, kTreeDepth / 2, held);
        }
        for (const TreeKey* key = held.get(); !key->subkeys().empty(); key = key->subkeys().begin()->second.get())
            ++below;
        held.reset();
        released = true;
    });
    EXPECT_EQ(below, kTreeDepth - kTreeDepth / 2);
    EXPECT_TRUE(released);
}

std::vector<std::u16string> namesInOrder(const ValueList& values)
{
    std::vector<std::u16string> names;
    for (const Value& value : values)
        names.push_back(value.name);
    return names;
}

std::vector<std::u16string> namesByIndex(ValueList& values)
{
    std::vector<std::u16string> names;
    for (size_t i = 0; i < values.size(); ++i)
        names.push_back(values.at(i).name);
    return names;
}

TEST(RegistryValueList, OrderAndNamesSurviveRemovalsRestoresAndReuse)
{
    ValueList values;
    for (char16_t c = u'a'; c <= u'j'; ++c)
        values.set({ std::u16string(1, c), REG_DWORD, { static_cast<BYTE>(c) } });

    // Most removed: what is left keeps its order, by iteration and by index.
    for (const char16_t* name : { u"A", u"b", u"C", u"d", u"E", u"f", u"G" })
        EXPECT_TRUE(values.remove(name).has_value()) << static_cast<char>(*name);
    EXPECT_FALSE(values.remove(u"a").has_value()) << "removed already";
    const std::vector<std::u16string> left = { u"h", u"i", u"j" };
    EXPECT_EQ(namesInOrder(values), left);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(values.find(u"a"), nullptr);
    ASSERT_NE(values.find(u"I"), nullptr);
    EXPECT_EQ(values.find(u"I")->data, std::vector<BYTE> { u'i' });

    // A removal put back returns to its place; a name stored again goes to the end.
    auto removed = values.remove(u"H");
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->value.name, u"h");
    values.restore(std::move(*removed));
    values.set({ u"B", REG_BINARY, {} });
    EXPECT_EQ(namesInOrder(values), (std::vector<std::u16string> { u"h", u"i", u"j", u"B" }));
    EXPECT_EQ(namesByIndex(values), namesInOrder(values));

    // Set on a stored name replaces it in place, spelled as given.
    values.set({ u"I", REG_SZ, { 1 } });
    EXPECT_EQ(namesByIndex(values), (std::vector<std::u16string> { u"h", u"I", u"j", u"B" }));
    EXPECT_EQ(values.find(u"i")->type, static_cast<DWORD>(REG_SZ));

    // Removed after reading by index, and every name still found.
    EXPECT_TRUE(values.remove(u"j").has_value());
    EXPECT_EQ(namesByIndex(values), (std::vector<std::u16string> { u"h", u"I", u"B" }));
    for (const char16_t* name : { u"H", u"i", u"b" })
        EXPECT_NE(values.find(name), nullptr) << static_cast<char>(*name);
}

} // namespace
