/*
 * Maps handle values to shared kernel objects, keeps a registry of names beside that map, and
 * supplies the one mutex and condition that waits share. A handle owns a strong reference while a
 * name holds a weak one, so a name alone never keeps an object alive. The handle functions lock
 * their table themselves; find and add on the names take no lock, so the caller holds
 * NamedObjects::mutex() across both.
 */
#include "kernel_object.h"

#include <unordered_map>

#include "thread_object.h"

namespace wince::kernel {

namespace {
struct Table {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    uintptr_t next = 0x100;
};
Table& table()
{
    static Table* t = new Table; // never destroyed: handles may be closed by exit handlers
    return *t;
}
struct Names {
    std::mutex lock;
    std::map<std::u16string, std::weak_ptr<KernelObject>> objects;
};
Names& names()
{
    static Names* n = new Names;
    return *n;
}
} // namespace

std::mutex& WaitHub::mutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::condition_variable& WaitHub::changed()
{
    static std::condition_variable* c = new std::condition_variable;
    return *c;
}

void WaitHub::notify()
{
    changed().notify_all();
}

HANDLE HandleTable::insert(std::shared_ptr<KernelObject> object)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    uintptr_t value = t.next;
    // Values run 0x100, 0x104, 0x108 and so stay multiples of 4, which keeps them apart from heap
    // handles.
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::lookup(HANDLE handle)
{
    // The pseudo-handle has no table entry, so it is resolved before the search.
    if (handle == GetCurrentThread())
        return currentThreadObject();
    Table& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

bool HandleTable::close(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        Table& t = table();
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        // Moving the reference out lets handleClosed, and the destructor if this was the last
        // owner, run after the lock is released; the mutex is not recursive, so using the table
        // from either would otherwise deadlock.
        object = std::move(it->second);
        t.objects.erase(it);
    }
    object->handleClosed();
    return true;
}

size_t HandleTable::openCount()
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    return t.objects.size();
}

std::mutex& NamedObjects::mutex()
{
    return names().lock;
}

std::shared_ptr<KernelObject> NamedObjects::find(const std::u16string& name)
{
    auto& n = names().objects;
    auto it = n.find(name);
    if (it == n.end())
        return nullptr;
    auto object = it->second.lock();
    // The object died but its name stayed behind; the stale entry is dropped on this lookup.
    if (!object)
        n.erase(it);
    return object;
}

void NamedObjects::add(const std::u16string& name, const std::shared_ptr<KernelObject>& object)
{
    names().objects[name] = object;
}

} // namespace wince::kernel

// CloseHandle: any kernel handle; stale ones fail with ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE hObject)
{
    if (hObject == GetCurrentThread() || hObject == GetCurrentProcess())
        return TRUE; // pseudo-handles close as a no-op, as on Windows
    return wince::kernel::HandleTable::close(hObject) ? TRUE : FALSE;
}
