// The serial-port page's received blocks: UTF-8 bytes from the remote device, cut into
// reads anywhere, shown as lines. The input is cut at its 0xFF bytes into blocks.
#include "ReceivedText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
void check(bool condition)
{
    if (!condition)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CReceivedText text;
    size_t start = 0;
    for (size_t at = 0; at <= size; ++at) {
        if (at < size && data[at] != 0xFF)
            continue;
        std::vector<BYTE> block(data + start, data + at);
        for (const auto& line : text.Take(block.data(), block.size())) {
            check(line.size() <= CReceivedText::kLineUnits);
            check(line.find(u'\0') == std::u16string::npos);
        }
        start = at + 1;
    }
    return 0;
}
