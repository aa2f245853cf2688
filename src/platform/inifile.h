// INI files of the platform: narrow text read by scanning a window of the file for a
// section header and then a key, and written by appending section after section.
#pragma once

#include <windows.h>

#include <cstdio>

namespace tamrix {

class CIniFile {
public:
    enum Mode {
        MODE_READ = 0, // "rb"
        MODE_WRITE = 1, // "w+b": created or truncated
    };

    CIniFile();
    virtual ~CIniFile();

    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Stores the path converted to the ANSI code page, cut to 259 bytes; the conversion's count.
    int setPath(const WCHAR* path);
    BOOL open(const WCHAR* path, int mode);
    // Opens the stored path.
    BOOL open(int mode);
    void close();

    // On TRUE the stream stands right behind the header's "]".
    BOOL findSection(const char* name);
    // The first line of the section that holds key, read from the stream's position.
    // out always holds a terminated text of at most size - 1 bytes.
    BOOL readValue(const char* key, char* out, int size);

    BOOL getString(const char* section, const char* key, char* out, int size);
    // value is left unchanged when the key is missing.
    BOOL getInt(const char* section, const char* key, int* value);
    // value is set in every case: TRUE exactly when the text read is "TRUE".
    BOOL getBool(const char* section, const char* key, BOOL* value);

    // Writing appends at the end of the file.
    BOOL createSection(const char* name);
    BOOL writeValue(const char* key, const char* value);
    BOOL setString(const char* section, const char* key, const char* value);
    BOOL setInt(const char* section, const char* key, int value);

    // Moves the stream back to the start of the file; FALSE when it is closed.
    BOOL rewind();

    static int parseNumber(const char* text);
    static BOOL isTrue(const char* text);
    static BOOL isComment(const char* text);

    bool isOpen() const { return m_stream != nullptr; }
    const char* path() const { return m_path; }

    // The longest section name findSection can match: its header must fit the scan window.
    static constexpr int MAX_SECTION_NAME = 254;

protected:
    char m_path[MAX_PATH];
    FILE* m_stream;
    int m_mode;
};

} // namespace tamrix
