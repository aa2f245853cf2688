// The file where a program that served the automation socket leaves its exit code.
#pragma once

#include <string>

namespace wince::automation {

// Writes "<status>\n" to `file` whole or not at all: into a new file of a name no one
// can foresee, made 0600 without following links, then renamed over `file`. A link
// planted beside the socket is replaced, never written through. False on failure.
bool writeExitFile(const std::string& file, int status);

} // namespace wince::automation
