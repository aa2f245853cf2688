// UTF-16 <-> UTF-8 for the platform's own channels (sockets, JSON); invalid sequences
// become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace wince::user {

std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

} // namespace wince::user
