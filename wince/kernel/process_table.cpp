// Processes of one device: OpenProcess reaches the caller and every process that has
// announced itself in the run folder's process table.
#include "process_table.h"

#include <mutex>

#include <wince/debug.h>
#include <wince/process.h>
#include <wince/run_records.h>

#include "kernel_object.h"

namespace wince::kernel {

namespace {

constexpr const char* kFolder = "processes";

class ProcessObject : public KernelObject {
public:
    ProcessObject(DWORD pid, std::u16string path) : m_pid(pid), m_path(std::move(path)) {}
    const char* typeName() const override { return "process"; }
    DWORD pid() const { return m_pid; }
    const std::u16string& path() const { return m_path; }

private:
    DWORD m_pid;
    std::u16string m_path;
};

} // namespace

bool processPathOf(HANDLE handle, std::u16string& path)
{
    if (handle == GetCurrentProcess()) {
        path = process::programCePath();
        return true;
    }
    DWORD error = GetLastError(); // a handle that is no process leaves the caller's error as it was
    auto object = std::dynamic_pointer_cast<ProcessObject>(HandleTable::lookup(handle));
    SetLastError(error);
    if (!object)
        return false;
    path = object->path();
    return true;
}

} // namespace wince::kernel

namespace wince::process {

void announce()
{
    static DWORD announced = 0; // the id this process announced under (a forked child has its own)
    static std::mutex lock;
    std::lock_guard guard(lock);
    DWORD self = GetCurrentProcessId();
    if (announced == self)
        return;
    if (run::publish(kernel::kFolder, kernel::processRecordText(programCePath())))
        announced = self;
}

} // namespace wince::process

// OpenProcess: the calling process, or a process of the device that has announced itself
// (every process that owns top-level windows does). As on Windows CE, the access mask is
// not checked and handles are not inherited (bInheritHandle must be FALSE). Another id
// fails with ERROR_INVALID_PARAMETER, as Windows answers for an id that names no process.
// Deviation: the handle serves GetModuleFileNameW and CloseHandle only; waits on it fail.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId)
{
    (void)dwDesiredAccess;
    if (bInheritHandle) {
        wince::debug::append(u"OpenProcess: handles are not inherited on Windows CE\r\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string path;
    if (dwProcessId == GetCurrentProcessId()) {
        path = wince::process::programCePath();
    } else {
        auto record = wince::run::readOne(wince::kernel::kFolder, dwProcessId);
        auto parsed = record ? wince::kernel::parseProcessRecord(record->text) : std::nullopt;
        if (!parsed) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        path = std::move(*parsed);
    }
    return wince::kernel::HandleTable::insert(std::make_shared<wince::kernel::ProcessObject>(dwProcessId, path));
}
