// Library loading for the device-library access.
#include "loaddll.h"

#include "plat_stream.h"
#include "platform.h"

namespace tamrix {

namespace {

WCHAR upperAscii(WCHAR c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - u'a' + u'A') : c;
}

// CE paths compare without regard to case.
bool samePath(const WCHAR* a, const WCHAR* b)
{
    for (; *a && *b; ++a, ++b) {
        if (upperAscii(*a) != upperAscii(*b))
            return false;
    }
    return *a == *b;
}

} // namespace

CLoadDll::~CLoadDll()
{
    unload();
}

BOOL CLoadDll::loadLibrary(const WCHAR* path)
{
    WCHAR wanted[MAX_PATH];
    os_wcsncpy(wanted, path, MAX_PATH);
    if (m_module) {
        PLAT_LOG(LEVEL_ERROR, u"CLoadDll::loadLibrary(%ls): %ls already loaded", path, m_path);
        // The library held stays when it is asked for again; another one takes its place
        // only after it has been freed, so no copy is left loaded behind the object's back.
        if (samePath(wanted, m_path))
            return TRUE;
        unload();
    }
    os_wcsncpy(m_path, wanted, MAX_PATH);
    m_module = LoadLibraryW(m_path);
    if (m_module)
        return TRUE;
    g_lastError = GetLastError();
    PLAT_LOG(LEVEL_ERROR, u"CLoadDll::loadLibrary(%ls): LoadLibrary() failed, error %d", m_path, g_lastError);
    return FALSE;
}

FARPROC CLoadDll::getProcAddress(const WCHAR* name)
{
    if (!m_module)
        return nullptr;
    FARPROC entry = GetProcAddressW(m_module, name);
    if (!entry) {
        g_lastError = GetLastError();
        PLAT_LOG(LEVEL_ERROR, u"CLoadDll::getProcAddress(%ls): GetProcAddress() failed, error 0x%x\n", name, g_lastError);
    }
    return entry;
}

void CLoadDll::unload()
{
    if (!m_module)
        return;
    FreeLibrary(m_module);
    m_module = nullptr;
}

} // namespace tamrix
