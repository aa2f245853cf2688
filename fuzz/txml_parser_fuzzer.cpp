// Fuzzes the XML engine's parser and writer. Bytes become code points: below 0xF0 a
// byte is its own code point; 0xF0 to 0xFF with the next two bytes make one up to
// 0x10FFFF (surrogate values included, which real sources never deliver). Whatever
// parses is written twice, and once more in runs; all must agree and hold only what
// XML 1.0 can.
#include "fuzz_device_root.h"
#include "txml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Source {
    const uint8_t* cursor;
    const uint8_t* end;
};

int nextCodePoint(void* context, int* /*state*/)
{
    auto* source = static_cast<Source*>(context);
    if (source->cursor >= source->end)
        return -1;
    const int lead = *source->cursor++;
    if (lead < 0xF0 || source->end - source->cursor < 2)
        return lead;
    const int value = ((lead & 0x0F) << 16) | (source->cursor[0] << 8) | source->cursor[1];
    source->cursor += 2;
    return value > 0x10FFFF ? 0x10FFFF : value;
}

int collect(int c, void* context)
{
    static_cast<std::u16string*>(context)->push_back((char16_t)c);
    return 0;
}

int collectRun(const WCHAR* units, int count, void* context)
{
    static_cast<std::u16string*>(context)->append(units, count);
    return 0;
}

void ignore(const WCHAR*) { }

void check(bool condition)
{
    if (!condition)
        abort();
}

// No C0 control but tab, line feed and carriage return; surrogates only in pairs.
void checkWritable(const std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        check(u >= 0x20 || u == 0x09 || u == 0x0A || u == 0x0D);
        if (u >= 0xD800 && u <= 0xDBFF) {
            check(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF);
            ++i;
        } else {
            check(u < 0xDC00 || u > 0xDFFF);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_device::root();
    g_txmlErrorHandler = ignore;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Source source { data, data + size };
    TxmlNode* top = txmlLoadData(&source, nextCodePoint);
    if (!top)
        return 0;
    check(top->parent == nullptr && top->next == nullptr);
    std::u16string first;
    std::u16string second;
    const int column = txmlWriteTree(top, &first, 0, collect);
    check(column >= 0);
    check(txmlWriteTree(top, &second, 0, collect) == column);
    check(first == second);
    // Handed over in runs, the output is the same.
    std::u16string runs;
    check(txmlWriteTreeRuns(top, &runs, 0, collectRun) == column);
    check(runs == first);
    checkWritable(first);
    txmlDestroyNode(top);
    return 0;
}
