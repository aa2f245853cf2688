// DuplicateHandle: a second handle to the same kernel object within this process.
#include <wince/sync.h>

#include <wince/debug.h>

#include "kernel_object.h"

// DuplicateHandle: both processes must be the current one; the new handle names the same
// object (a thread's pseudo-handle gives a real handle to that thread) and is closed on
// its own. Only threads, events and mutexes can be duplicated: closing a handle of the
// other kinds ends operations on the object. DUPLICATE_CLOSE_SOURCE closes the source.
BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     LPHANDLE lpTargetHandle, DWORD, BOOL, DWORD dwOptions)
{
    using wince::kernel::HandleTable;
    if (hSourceProcessHandle != GetCurrentProcess() || hTargetProcessHandle != GetCurrentProcess()) {
        wince::debug::append(u"DuplicateHandle: handles of another process are not supported\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!lpTargetHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = HandleTable::lookup(hSourceHandle);
    if (!object)
        return FALSE;
    std::string_view kind = object->typeName();
    if (kind != "thread" && kind != "event" && kind != "mutex") {
        wince::debug::append(u"DuplicateHandle: only thread, event and mutex handles can be duplicated\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    *lpTargetHandle = HandleTable::insert(object);
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(hSourceHandle);
    return TRUE;
}
