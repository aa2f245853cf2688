// Runs the control commands of device_command.h against the simulator's state.
#pragma once

#include <string>
#include <vector>

namespace kavren {

// `serial ...`, `transfer ...`, `controller ...`: the reply, "ok ..." or "error ...".
std::string runSerialCommand(const std::vector<std::string>& words);
std::string runTransferCommand(const std::vector<std::string>& words);
std::string runControllerCommand(const std::vector<std::string>& words);

} // namespace kavren
