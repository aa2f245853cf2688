// The temporary device root of the file tests and helpers to arrange files on it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace files_test {

// The device root laid out by main() before any platform call.
const std::filesystem::path& deviceRoot();
inline std::filesystem::path fsRoot() { return deviceRoot() / "fs"; }

// Host file contents as bytes, or "<missing>".
std::string hostRead(const std::filesystem::path& path);
void hostWrite(const std::filesystem::path& path, const std::string& content);

inline DWORD lastError() { return GetLastError(); }

inline constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

// For test messages: ASCII as is, anything else as '?'.
inline std::string narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Every test works in a fresh folder "\My Flash Disk\<test name>".
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The CE path of `name` inside the test's folder.
    std::u16string ce(std::u16string_view name = u"") const;
    // The host path of `name` inside the test's folder.
    std::filesystem::path host(const std::string& name = "") const;
    HANDLE open(std::u16string_view name, DWORD access, DWORD share, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) const;

    std::string m_folder;
};

} // namespace files_test
