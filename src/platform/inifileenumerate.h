// Walks a whole INI file once: every section name goes to a section handler, and the
// keys of the sections it accepts to a key handler. A window of 2048 bytes moves over
// the file; nothing is copied out of it.
#pragma once

#include "inifile.h"

namespace tamrix {

class CIniFileEnumerate : public CIniFile {
public:
    // TRUE to go on with the walk. A handler that wants the section's keys calls
    // enumerateKeys from inside.
    typedef BOOL (*SectionHandler)(CIniFileEnumerate* enumerator, const char* section);
    // key and value are valid only during the call; the result is not used.
    typedef BOOL (*KeyHandler)(CIniFileEnumerate* enumerator, const char* section, const char* key, const char* value);

    CIniFileEnumerate();
    ~CIniFileEnumerate() override = default;

    // Read mode only.
    BOOL open(const WCHAR* path);
    BOOL enumerate(SectionHandler handler);
    BOOL enumerateKeys(const char* section, KeyHandler handler);

    static constexpr int WINDOW = 2048;
    static constexpr int MAX_SECTION = 127;
    static constexpr int MAX_KEY = 127;

private:
    // Goes to the next byte, moving the window when the last valid byte was handled
    // (or a move was asked for); false at the end of the file.
    bool next();
    // The window then starts at byte `from` and is filled up from the stream.
    void moveWindow(int from);
    // Moves the position to the end of the current line; false at the end of the file.
    bool skipToLineEnd();

    char m_window[WINDOW + 1];
    int m_position;
    int m_length;
    char m_section[MAX_SECTION + 1];
    bool m_moveAsked; // the key walk wants the current byte at the window's front
};

} // namespace tamrix
