// Received serial blocks as lines of text.
#include "ReceivedText.h"

#include <cstring>

namespace {

// The bytes a sequence that starts with `lead` takes (1 for a byte that starts none).
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    return 1;
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Where an unfinished sequence at the end of `text` starts, or text.size() when it ends whole.
size_t UnfinishedTail(const std::string& text)
{
    size_t end = text.size();
    // A sequence is at most 4 bytes: its lead is among the last 3 when it is unfinished.
    for (size_t back = 1; back <= 3 && back <= end; ++back) {
        auto byte = static_cast<unsigned char>(text[end - back]);
        if (IsContinuation(byte))
            continue;
        return SequenceLength(byte) > back ? end - back : end;
    }
    return end;
}

std::u16string Decode(const std::string& text)
{
    if (text.empty())
        return {};
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0)
        return {};
    std::u16string wide(static_cast<size_t>(units), u'\0');
    units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    wide.resize(units > 0 ? static_cast<size_t>(units) : 0);
    return wide;
}

} // namespace

std::vector<std::u16string> CReceivedText::Take(const BYTE* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t textBytes = data ? strnlen(bytes, size) : 0;
    bool hadHeld = !m_held.empty();
    std::string text = std::move(m_held) + std::string(bytes ? bytes : "", textBytes);
    m_held.clear();
    // A NUL ends the text, so nothing after it can finish a sequence.
    if (textBytes == size) {
        size_t tail = UnfinishedTail(text);
        m_held = text.substr(tail);
        text.resize(tail);
    }
    std::vector<std::u16string> lines;
    if (text.empty()) {
        if (textBytes == 0 && !hadHeld)
            lines.emplace_back();
        return lines;
    }
    std::u16string wide = Decode(text);
    for (size_t at = 0; at < wide.size() || lines.empty();) {
        size_t take = std::min(kLineUnits, wide.size() - at);
        // A surrogate pair stays on one line.
        if (take == kLineUnits && at + take < wide.size() && wide[at + take - 1] >= 0xD800 && wide[at + take - 1] <= 0xDBFF)
            --take;
        lines.push_back(wide.substr(at, take));
        at += take;
    }
    return lines;
}
