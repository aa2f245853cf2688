#include "xml_test_support.h"

#include "platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace xml_test {

namespace {

constexpr const char* kRootOwner = "XML_TESTS_ROOT";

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

void layOutDevice(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder / "fs" / "My Flash Disk");
    std::filesystem::create_directories(folder / "fs" / "Windows");
    std::ofstream(folder / "registry.reg") << "REGEDIT4\r\n\r\n";
    std::ofstream(folder / "device.ini") << "[platform]\ntype=PocketPC\nansi_code_page=1252\n";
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
    // Death-test children run this program again and keep the parent's device root.
    bool owner = false;
    if (const char* inherited = std::getenv(xml_test::kRootOwner)) {
        xml_test::root() = inherited;
    } else {
        char pattern[] = "/tmp/wince-xml-XXXXXX";
        if (!mkdtemp(pattern))
            return 2;
        xml_test::root() = pattern;
        owner = true;
        xml_test::layOutDevice(pattern);
        setenv(xml_test::kRootOwner, pattern, 1);
    }
    // Before anything reads the device root.
    setenv("WINCE_ROOT", xml_test::root().c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::UnitTest::GetInstance()->listeners().Append(new xml_test::LogLevelListener);
    const int result = RUN_ALL_TESTS();
    if (owner)
        std::filesystem::remove_all(xml_test::root());
    return result;
}
