/*
 * Connects in-memory strings to the engine's callbacks, so that tests can parse, write and compare
 * documents without files. A parse pulls code points through TextSource::get, a write pushes units
 * through TextSink::put, and roundTrip joins the two and frees the tree between them and the
 * caller. Engine messages pass through one global handler into one shared list, so a Messages
 * object has to be alive during the calls it watches. The program's entry point sets up the device
 * root before the tests run, and a listener resets the log at the start of each test.
 */
#include "xml_test_support.h"

#include "platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <test_device_root.h>
#include <sstream>

namespace xml_test {

namespace {

std::vector<std::u16string>& collected()
{
    static std::vector<std::u16string> messages;
    return messages;
}

void collect(const WCHAR* message)
{
    collected().push_back(message);
}

std::string& root()
{
    static std::string folder;
    return folder;
}

// Every test sees the documents' lines up to DEBUG (not the heap's statistics) and
// starts with an empty ring.
class LogLevelListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        g_logLevel = 4;
        resetLog();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { g_logLevel = 2; }
};

} // namespace

int TextSource::get(void* context, int* state)
{
    auto* source = static_cast<TextSource*>(context);
    if (source->position >= source->text.size()) {
        if (source->codingErrorAtEnd)
            *state = TXML_ENCODING_ERROR;
        return -1;
    }
    // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without a
    // partner is returned as it stands.
    const int unit = source->text[source->position++];
    if (unit >= 0xD800 && unit <= 0xDBFF && source->position < source->text.size()) {
        const int low = source->text[source->position];
        if (low >= 0xDC00 && low <= 0xDFFF) {
            ++source->position;
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return unit;
}

int TextSink::put(int c, void* context)
{
    auto* sink = static_cast<TextSink*>(context);
    if (sink->failAfter >= 0 && (long)sink->text.size() >= sink->failAfter)
        return -1;
    sink->text.push_back((char16_t)c);
    return 0;
}

Messages::Messages()
{
    collected().clear();
    g_txmlErrorHandler = collect;
}

Messages::~Messages()
{
    // Set to null rather than to an earlier handler, so two of these objects must not overlap.
    g_txmlErrorHandler = nullptr;
}

const std::vector<std::u16string>& Messages::all() const
{
    return collected();
}

TxmlNode* parse(const std::u16string& text)
{
    TextSource source { text };
    return txmlLoadData(&source, TextSource::get);
}

std::u16string write(TxmlNode* node, int column, int* endColumn)
{
    TextSink sink;
    const int end = txmlWriteTree(node, &sink, column, TextSink::put);
    if (endColumn)
        *endColumn = end;
    return sink.text;
}

std::u16string roundTrip(const std::u16string& text)
{
    TxmlNode* top = parse(text);
    if (!top)
        return u"(parse failed)";
    std::u16string written = write(top);
    txmlDestroyNode(top);
    return written;
}

std::u16string logText()
{
    // The extra zeroed unit leaves room for the terminator that the conversion to a string relies
    // on.
    WCHAR ring[LOG_MEMORY_CHARS + 1] = {};
    log_testing::readMemory(ring, LOG_MEMORY_CHARS + 1);
    return ring;
}

void resetLog()
{
    log_testing::resetMemory();
}

std::string rootPath()
{
    return root();
}

std::string hostPath(const std::u16string& cePath)
{
    // The CE path has to start with its backslash, as no separator is added: \Windows\a becomes
    // /fs/Windows/a below the root. Narrowing each unit suits ASCII names only.
    std::string path = root() + "/fs";
    for (char16_t c : cePath)
        path.push_back(c == u'\\' ? '/' : (char)c);
    return path;
}

std::string readHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeHostFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // before the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::u16string repeat(const std::u16string& text, int times)
{
    std::u16string out;
    out.reserve(text.size() * times);
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace xml_test

int main(int argc, char** argv)
{
    // Death-test children run this program again and keep the parent's device root. Not
    // the sample device: its device settings (found through paths.xml) change the heap and
    // the reads a load makes, which the fault-injection tests count.
    test_root::DeviceRoot device = test_root::DeviceRoot::forThisProgram([] {
        test_root::DeviceRoot made = test_root::DeviceRoot::empty("wince-xml");
        made.makeFolder(u"\\My Flash Disk")
            .makeFolder(u"\\Windows")
            .setRegistry("REGEDIT4\r\n\r\n")
            .setDeviceIni("[platform]\ntype=PocketPC\nansi_code_page=1252\n");
        return made;
    });
    // Set before the tests run, because the path helpers read it; device itself stays in scope
    // until they have finished.
    xml_test::root() = device.path().string();

    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::UnitTest::GetInstance()->listeners().Append(new xml_test::LogLevelListener);
    return RUN_ALL_TESTS();
}
