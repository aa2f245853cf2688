// The device root: the host folder that holds one simulated device.
// For the platform and simulated peers; product code never includes this.
#pragma once

#include <filesystem>
#include <string>

namespace wince::root {
// WINCE_ROOT, else the sample device laid out by the build.
const std::filesystem::path& path();
// The device's file system (root()/fs).
std::filesystem::path fsPath();
// Run folder for objects shared by the processes of one device.
std::filesystem::path runPath();
// A value of device.ini ("[section] key=value"); `fallback` when missing.
std::string setting(const std::string& section, const std::string& key, const std::string& fallback = "");
long settingNumber(const std::string& section, const std::string& key, long fallback);
// Re-reads device.ini (tests that rewrite it).
void reload();
} // namespace wince::root
