// registry.reg: the registry as REGEDIT4 text in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "registry_tree.h"

namespace wince::kernel::reg {

struct ParseError {
    size_t line = 0; // 1-based; 0 when the text parsed
    std::string message;
};

// Reads REGEDIT4 text into `tree` (merged into what it holds, as regedit imports).
// False with `error` naming the first bad line; `tree` is then partly filled.
bool parseRegistryText(std::string_view text, Tree& tree, ParseError& error);

// The whole tree as REGEDIT4 text. Strings whose raw bytes are a terminated UTF-16
// text are written readable ("name"="text"); every other raw form as hex(N): bytes.
std::string formatRegistryText(const Tree& tree);

} // namespace wince::kernel::reg
