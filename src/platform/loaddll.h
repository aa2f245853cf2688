// One dynamic library loaded at run time, with its entry points looked up by wide name.
#pragma once

#include <windows.h>

namespace tamrix {

class CLoadDll {
public:
    constexpr CLoadDll() = default;
    virtual ~CLoadDll();

    CLoadDll(const CLoadDll&) = delete;
    CLoadDll& operator=(const CLoadDll&) = delete;

    // A library already held is kept when the path names it again, and freed first when
    // another path is loaded. The path is cut to 259 characters.
    BOOL loadLibrary(const WCHAR* path);
    // Null without a loaded library (silently) or when the name is missing (logged).
    FARPROC getProcAddress(const WCHAR* name);
    void unload();

    HMODULE module() const { return m_module; }
    const WCHAR* path() const { return m_path; }

private:
    WCHAR m_path[MAX_PATH] {};
    HMODULE m_module { nullptr };
};

} // namespace tamrix
