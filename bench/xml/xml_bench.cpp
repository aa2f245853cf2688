// The XML engine against libxml2, tinyxml2 and pugixml: parsing into a tree (and
// freeing it) and writing a tree back out, over five shapes of document, each at two
// sizes so that the growth can be read off (10x the input should take about 10x).
//
// txml reads UTF-8 from memory through a character source that decodes as xmlGetChar
// does, and writes UTF-8 into memory in runs as xmlPutUnits does; "txml_file" goes
// through the real file-backed coding layer (XmlStream over the device root).
#include <windows.h>

#include "txml.h"
#include "xmlstream.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>
#include <tinyxml2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

enum class Shape { Device, Prose, Attributes, Word, Nesting };

const char* shapeName(Shape shape)
{
    switch (shape) {
    case Shape::Device:
        return "device";
    case Shape::Prose:
        return "prose";
    case Shape::Attributes:
        return "attributes";
    case Shape::Word:
        return "word";
    case Shape::Nesting:
        return "nesting";
    }
    return "?";
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n";

struct Input {
    std::string bytes;
    long items = 0; // elements, words, attributes or levels, by shape
};

// device.xml's shape grown to size: groups of short value elements, no white space.
Input deviceDocument(size_t size)
{
    Input input { kDeclaration + "<device> ", 0 };
    static const char* const values[] = { "<version>5.2.1</version>", "<build>20412</build>",
                                          "<checksum>0x3A5C77E1</checksum>", "<name>PNA-4300 \xC3\xA9</name>",
                                          "<serial>NX0042-7781</serial>", "<size>268435456</size>" };
    for (int group = 0; input.bytes.size() < size; ++group) {
        const std::string name = "group" + std::to_string(group % 50);
        input.bytes += "<" + name + ">";
        for (const char* value : values)
            input.bytes += value;
        input.bytes += "</" + name + ">";
        input.items += 7;
    }
    input.bytes += "</device>";
    return input;
}

Input proseDocument(size_t size)
{
    Input input { kDeclaration + "<text>", 0 };
    unsigned seed = 12345;
    while (input.bytes.size() < size) {
        seed = seed * 1103515245 + 12345;
        const int length = 2 + (seed >> 16) % 8;
        for (int i = 0; i < length; ++i)
            input.bytes.push_back((char)('a' + (seed >> (i + 3)) % 26));
        input.bytes.push_back((seed >> 8) % 12 == 0 ? '\n' : ' ');
        ++input.items;
    }
    input.bytes += "</text>";
    return input;
}

Input attributeDocument(int count)
{
    Input input { kDeclaration + "<e", count };
    for (int i = 0; i < count; ++i)
        input.bytes += " attribute" + std::to_string(i) + "=\"value " + std::to_string(i) + "\"";
    input.bytes += "/>";
    return input;
}

Input wordDocument(size_t size)
{
    return { kDeclaration + "<w>" + std::string(size, 'x') + "</w>", 1 };
}

Input nestedDocument(int levels)
{
    Input input { kDeclaration, levels };
    for (int i = 0; i < levels; ++i)
        input.bytes += "<n>";
    for (int i = 0; i < levels; ++i)
        input.bytes += "</n>";
    return input;
}

const Input& input(Shape shape, int scale)
{
    static std::map<std::pair<Shape, int>, Input> made;
    auto key = std::make_pair(shape, scale);
    auto it = made.find(key);
    if (it != made.end())
        return it->second;
    const size_t megabyte = 1 << 20;
    Input created;
    switch (shape) {
    case Shape::Device:
        created = deviceDocument(megabyte * scale);
        break;
    case Shape::Prose:
        created = proseDocument(megabyte * scale);
        break;
    case Shape::Attributes:
        created = attributeDocument(1000 * scale);
        break;
    case Shape::Word:
        created = wordDocument(megabyte * scale);
        break;
    case Shape::Nesting:
        created = nestedDocument(10000 * scale);
        break;
    }
    return made.emplace(key, std::move(created)).first->second;
}

// --- txml over memory -------------------------------------------------------------

struct MemorySource {
    const unsigned char* cursor;
    const unsigned char* end;
};

// UTF-8 as xmlGetChar decodes it (no byte-order marks in these inputs).
int memoryGetChar(void* context, int* state)
{
    auto* source = static_cast<MemorySource*>(context);
    if (source->cursor >= source->end)
        return -1;
    const int lead = *source->cursor++;
    if (lead < 0x80)
        return lead;
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    int value = lead & (0x3F >> more);
    while (more--) {
        if (source->cursor >= source->end || (*source->cursor & 0xC0) != 0x80) {
            *state = TXML_ENCODING_ERROR;
            return -1;
        }
        value = (value << 6) | (*source->cursor++ & 0x3F);
    }
    return value;
}

// UTF-8 as xmlPutChar encodes it, into a block of 8192 bytes that is appended to the
// output each time it fills, as the file-backed stream writes its blocks.
struct MemorySink {
    std::string bytes;
    int pending = -1;
    unsigned char block[8192];
    unsigned char* cursor = block;

    void flush()
    {
        bytes.append((const char*)block, cursor - block);
        cursor = block;
    }
};

int memoryPutChar(int c, void* context)
{
    auto* sink = static_cast<MemorySink*>(context);
    if (sink->cursor >= sink->block + sizeof(sink->block) - 4)
        sink->flush();
    unsigned char* out = sink->cursor;
    if (c < 0x80) {
        *out++ = (unsigned char)c;
    } else if (c < 0x800) {
        *out++ = (unsigned char)(0xC0 | (c >> 6));
        *out++ = (unsigned char)(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        const int payload = c <= 0xDBFF ? (c & 0x3FF) << 10 : (c & 0x3FF);
        if (sink->pending < 0) {
            sink->pending = payload;
            return 0;
        }
        const int v = (sink->pending | payload) + 0x10000;
        sink->pending = -1;
        *out++ = (unsigned char)(0xF0 | (v >> 18));
        *out++ = (unsigned char)(0x80 | ((v >> 12) & 0x3F));
        *out++ = (unsigned char)(0x80 | ((v >> 6) & 0x3F));
        *out++ = (unsigned char)(0x80 | (v & 0x3F));
    } else {
        *out++ = (unsigned char)(0xE0 | (c >> 12));
        *out++ = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        *out++ = (unsigned char)(0x80 | (c & 0x3F));
    }
    sink->cursor = out;
    return 0;
}

// The same encoding taking runs of units, as xmlPutUnits does for the file-backed stream.
int memoryPutUnits(const WCHAR* units, int count, void* context)
{
    auto* sink = static_cast<MemorySink*>(context);
    const WCHAR* p = units;
    const WCHAR* const last = units + count;
    while (p < last) {
        if (sink->cursor >= sink->block + sizeof(sink->block) - 4)
            sink->flush();
        unsigned char* out = sink->cursor;
        const long room = (long)(sink->block + sizeof(sink->block) - 4 - out);
        const WCHAR* const asciiEnd = p + (last - p < room ? last - p : room);
        while (asciiEnd - p >= 4) {
            uint64_t four;
            memcpy(&four, p, sizeof(four));
            if (four & 0xFF80FF80FF80FF80ull)
                break;
            out[0] = (unsigned char)p[0];
            out[1] = (unsigned char)p[1];
            out[2] = (unsigned char)p[2];
            out[3] = (unsigned char)p[3];
            out += 4;
            p += 4;
        }
        while (p < asciiEnd && *p < 0x80)
            *out++ = (unsigned char)*p++;
        sink->cursor = out;
        if (p < asciiEnd)
            memoryPutChar(*p++, sink);
    }
    return 0;
}

TxmlNode* txmlParse(const std::string& bytes)
{
    MemorySource source { (const unsigned char*)bytes.data(), (const unsigned char*)bytes.data() + bytes.size() };
    return txmlLoadData(&source, memoryGetChar);
}

// --- txml over the file-backed coding layer ----------------------------------------

std::string& deviceRoot()
{
    static std::string root;
    return root;
}

std::u16string benchFile(Shape shape, int scale)
{
    std::u16string path = u"\\bench-";
    for (const char* p = shapeName(shape); *p; ++p)
        path.push_back((char16_t)*p);
    return path + (scale == 1 ? u"-1.xml" : u"-10.xml");
}

void writeBenchFile(Shape shape, int scale)
{
    std::string host = deviceRoot() + "/fs";
    for (char16_t c : benchFile(shape, scale))
        host.push_back(c == u'\\' ? '/' : (char)c);
    if (!std::filesystem::exists(host))
        std::ofstream(host, std::ios::binary) << input(shape, scale).bytes;
}

TxmlNode* txmlParseFile(const std::u16string& path)
{
    tamrix::XmlStream stream;
    stream.prepareForReading();
    if (!stream.file.os_wfopen(path.c_str(), u"r"))
        return nullptr;
    TxmlNode* top = txmlLoadData(&stream, xmlGetChar);
    stream.file.close();
    return top;
}

bool txmlWriteFile(TxmlNode* top, const std::u16string& path)
{
    tamrix::XmlStream stream;
    stream.prepareForWriting();
    if (!stream.file.os_wfopen(path.c_str(), u"w"))
        return false;
    const bool written = txmlWriteTreeRuns(top, &stream, 0, xmlPutUnits) >= 0;
    const DWORD pending = (DWORD)(stream.cursor - stream.buffer);
    return written && xmlFlushStream(&stream) == pending;
}

// --- peers -------------------------------------------------------------------------

xmlDocPtr libxml2Parse(const std::string& bytes)
{
    return xmlReadMemory(bytes.data(), (int)bytes.size(), nullptr, nullptr, XML_PARSE_HUGE | XML_PARSE_NONET);
}

struct StringWriter : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, size_t size) override { bytes.append((const char*)data, size); }
};

// --- the benchmarks ----------------------------------------------------------------

void finish(benchmark::State& state, const Input& in)
{
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.bytes.size());
    state.SetItemsProcessed((int64_t)state.iterations() * in.items);
}

void parseBench(benchmark::State& state, Shape shape, int scale, const std::string& engine)
{
    const Input& in = input(shape, scale);
    if (engine == "txml") {
        for (auto _ : state) {
            TxmlNode* top = txmlParse(in.bytes);
            if (!top) {
                state.SkipWithError("txml refused the input");
                break;
            }
            txmlDestroyNode(top);
        }
    } else if (engine == "txml_file") {
        writeBenchFile(shape, scale);
        const std::u16string path = benchFile(shape, scale);
        for (auto _ : state) {
            TxmlNode* top = txmlParseFile(path);
            if (!top) {
                state.SkipWithError("txml refused the file");
                break;
            }
            txmlDestroyNode(top);
        }
    } else if (engine == "libxml2") {
        for (auto _ : state) {
            xmlDocPtr doc = libxml2Parse(in.bytes);
            if (!doc) {
                state.SkipWithError("libxml2 refused the input");
                break;
            }
            xmlFreeDoc(doc);
        }
    } else if (engine == "tinyxml2") {
        for (auto _ : state) {
            tinyxml2::XMLDocument doc;
            if (doc.Parse(in.bytes.data(), in.bytes.size()) != tinyxml2::XML_SUCCESS) {
                state.SkipWithError(doc.ErrorStr());
                break;
            }
        }
    } else if (engine == "pugixml") {
        for (auto _ : state) {
            pugi::xml_document doc;
            if (!doc.load_buffer(in.bytes.data(), in.bytes.size())) {
                state.SkipWithError("pugixml refused the input");
                break;
            }
        }
    }
    finish(state, in);
}

void writeBench(benchmark::State& state, Shape shape, int scale, const std::string& engine)
{
    const Input& in = input(shape, scale);
    if (engine == "txml" || engine == "txml_file") {
        TxmlNode* top = txmlParse(in.bytes);
        if (!top) {
            state.SkipWithError("txml refused the input");
            return;
        }
        const std::u16string path = u"\\bench-out.xml";
        MemorySink sink;
        sink.bytes.reserve(in.bytes.size() + in.bytes.size() / 4);
        for (auto _ : state) {
            if (engine == "txml") {
                sink.bytes.clear();
                if (txmlWriteTreeRuns(top, &sink, 0, memoryPutUnits) < 0)
                    state.SkipWithError("txml write failed");
                sink.flush();
                benchmark::DoNotOptimize(sink.bytes.data());
            } else if (!txmlWriteFile(top, path)) {
                state.SkipWithError("txml file write failed");
            }
        }
        txmlDestroyNode(top);
    } else if (engine == "libxml2") {
        xmlDocPtr doc = libxml2Parse(in.bytes);
        if (!doc) {
            state.SkipWithError("libxml2 refused the input");
            return;
        }
        for (auto _ : state) {
            xmlChar* out = nullptr;
            int size = 0;
            xmlDocDumpFormatMemoryEnc(doc, &out, &size, "UTF-8", 0);
            benchmark::DoNotOptimize(out);
            xmlFree(out);
        }
        xmlFreeDoc(doc);
    } else if (engine == "tinyxml2") {
        tinyxml2::XMLDocument doc;
        if (doc.Parse(in.bytes.data(), in.bytes.size()) != tinyxml2::XML_SUCCESS) {
            state.SkipWithError(doc.ErrorStr());
            return;
        }
        for (auto _ : state) {
            tinyxml2::XMLPrinter printer(nullptr, true);
            doc.Print(&printer);
            benchmark::DoNotOptimize(printer.CStr());
        }
    } else if (engine == "pugixml") {
        pugi::xml_document doc;
        if (!doc.load_buffer(in.bytes.data(), in.bytes.size())) {
            state.SkipWithError("pugixml refused the input");
            return;
        }
        for (auto _ : state) {
            StringWriter writer;
            writer.bytes.reserve(in.bytes.size() + in.bytes.size() / 4);
            doc.save(writer, "", pugi::format_raw);
            benchmark::DoNotOptimize(writer.bytes.data());
        }
    }
    finish(state, in);
}

} // namespace

int main(int argc, char** argv)
{
    // A device root of our own, before the platform's allocator first reads one.
    char pattern[] = "/tmp/wince-xml-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 2;
    deviceRoot() = pattern;
    std::filesystem::create_directories(deviceRoot() + "/fs");
    std::ofstream(deviceRoot() + "/registry.reg") << "REGEDIT4\r\n\r\n";
    std::ofstream(deviceRoot() + "/device.ini") << "[platform]\ntype=PocketPC\n";
    setenv("WINCE_ROOT", pattern, 1);

    const Shape shapes[] = { Shape::Device, Shape::Prose, Shape::Attributes, Shape::Word, Shape::Nesting };
    const char* engines[] = { "txml", "txml_file", "libxml2", "tinyxml2", "pugixml" };
    for (const char* operation : { "parse", "write" }) {
        for (Shape shape : shapes) {
            for (int scale : { 1, 10 }) {
                for (const char* engine : engines) {
                    const std::string name = std::string(operation) + "/" + shapeName(shape) + "/x" +
                                             std::to_string(scale) + "/" + engine;
                    const bool parse = operation[0] == 'p';
                    const std::string peer = engine;
                    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                        if (parse)
                            parseBench(state, shape, scale, peer);
                        else
                            writeBench(state, shape, scale, peer);
                    })->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xmlCleanupParser();
    std::filesystem::remove_all(deviceRoot());
    return 0;
}
