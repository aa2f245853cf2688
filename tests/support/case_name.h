// A case's text as the name of a parameterised test, which gtest allows only letters,
// digits and '_' in.
#pragma once

#include <string>
#include <string_view>

// Letters and digits kept, everything else '_'.
inline std::string caseName(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ? c : '_';
    return out;
}

// The same for a UTF-16 text, null and empty told apart ("null", "empty").
inline std::string caseName(const char16_t* text)
{
    if (!text)
        return "null";
    if (!*text)
        return "empty";
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '_';
    return caseName(std::string_view(out));
}
