#include "platform_test_support.h"

#include <platform.h>

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wince/cstream.h>

namespace platform_test {

std::string rootPath()
{
    const char* root = std::getenv("WINCE_ROOT");
    return root ? root : "";
}

std::string logMemory()
{
    WCHAR text[LOG_MEMORY_CHARS + 1];
    log_testing::readMemory(text, LOG_MEMORY_CHARS + 1);
    return narrow(text);
}

void resetLog()
{
    if (g_logSettings.logFile)
        fclose(g_logSettings.logFile);
    g_logSettings = LogSettings {};
    g_logLevel = 2;
    g_logModuleMask = LOG_MODULE_MASK_ALL;
    g_lastError = 0;
    log_testing::resetMemory();
}

std::string narrow(const WCHAR* text)
{
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

std::u16string wide(const std::string& text)
{
    std::u16string out;
    for (unsigned char c : text)
        out += static_cast<char16_t>(c);
    return out;
}

void writeDeviceFile(const std::u16string& cePath, const std::string& bytes)
{
    HANDLE file = CreateFileW(cePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string readDeviceFile(const std::u16string& cePath)
{
    HANDLE file = CreateFileW(cePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

} // namespace platform_test
