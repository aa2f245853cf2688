// Fuzzes the XML character coding and the document layer: the input is a file on the
// device; its code points must be real characters, and a document that loads is saved
// and must come back as well-formed UTF-8 that the same coding layer reads again
// without a coding error.
#include "fuzz_device_root.h"
#include "txml.h"
#include "xmlfile.h"
#include "xmlstream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const WCHAR* const kInput = u"\\fuzz.xml";

void check(bool condition)
{
    if (!condition)
        abort();
}

// Reads the whole file through xmlGetChar: every code point a character, and the final
// state tells whether a coding error ended it.
int decodeAll(const WCHAR* path)
{
    tamrix::XmlStream stream;
    stream.prepareForReading();
    if (!stream.file.os_wfopen(path, u"r"))
        return -1;
    int state = TXML_ENCODING_UTF8;
    for (int c; (c = xmlGetChar(&stream, &state)) >= 0;)
        check(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
    check(xmlGetChar(&stream, &state) == -1);
    return state;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_device::root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string host = fuzz_device::root() + "/fs/fuzz.xml";
    std::ofstream(host, std::ios::binary | std::ios::trunc).write((const char*)data, (std::streamsize)size);
    decodeAll(kInput);

    tamrix::IXmlFile* file = nullptr;
    if (!tamrix::XmlFile::create(kInput, FALSE, &file))
        return 0;
    WCHAR name[64];
    DWORD nameSize = 64;
    tamrix::IXmlNode* node = nullptr;
    if (file->getNode(u"*", name, &nameSize, &node)) {
        WCHAR text[64];
        DWORD textSize = 64;
        node->getText(text, &textSize);
        node->Release();
    }
    check(file->close());
    file->Release();
    // What the writer made is UTF-8 without a coding error.
    check(decodeAll(kInput) == TXML_ENCODING_UTF8);
    return 0;
}
