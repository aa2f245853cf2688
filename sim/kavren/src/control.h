// The control channel's command interpreter.
#pragma once

#include <string>
#include <vector>

namespace kavren {

// Runs one command line (or its words); the reply starts with "ok" or "error".
std::string runCommand(const std::string& line);
std::string runCommand(const std::vector<std::string>& words);

} // namespace kavren
