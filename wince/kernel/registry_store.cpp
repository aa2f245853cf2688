#include "registry_store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <wince/codepage.h>
#include <wince/debug.h>
#include <wince/device_file.h>
#include <wince/device_root.h>
#include <wince/errors.h>
#include <wince/registry.h>

#include "registry_file.h"

namespace wince::kernel::reg {

namespace {

std::filesystem::path registryFile()
{
    return root::path() / "registry.reg";
}

void report(const std::string& line)
{
    std::u16string text;
    codepage::toWide(CP_UTF8, "wince: " + line + "\r\n", text);
    debug::append(text);
}

constexpr uintptr_t kFirstRoot = 0x80000000u;

} // namespace

Store& Store::instance()
{
    static Store* store = new Store; // outlives exit handlers that still read the registry
    return *store;
}

LONG Store::ensureLoaded()
{
    if (m_loaded)
        return m_bad ? ERROR_BADDB : ERROR_SUCCESS;
    m_loaded = true;
    m_bad = false;
    m_tree = Tree();
    root::DeviceFileText file = root::readDeviceFile(registryFile());
    if (file.state == root::FileState::Missing) {
        report("registry.reg not found in the device root; the registry starts empty");
        return ERROR_SUCCESS;
    }
    if (file.state == root::FileState::Unreadable) {
        m_bad = true;
        report("registry.reg cannot be read (" + file.problem + "); registry calls fail with ERROR_BADDB");
        return ERROR_BADDB;
    }
    ParseError error;
    if (!parseRegistryText(file.text, m_tree, error)) {
        m_bad = true;
        m_tree = Tree();
        report("registry.reg line " + std::to_string(error.line) + ": " + error.message
               + "; registry calls fail with ERROR_BADDB");
        return ERROR_BADDB;
    }
    return ERROR_SUCCESS;
}

LONG Store::resolve(HKEY handle, std::shared_ptr<Key>& key) const
{
    auto value = reinterpret_cast<uintptr_t>(handle);
    if (value >= kFirstRoot && value < kFirstRoot + m_tree.roots.size()) {
        key = m_tree.roots[value - kFirstRoot];
        return ERROR_SUCCESS;
    }
    auto it = m_handles.find(value);
    if (it == m_handles.end())
        return ERROR_INVALID_HANDLE;
    if (it->second->deleted())
        return ERROR_KEY_DELETED;
    key = it->second;
    return ERROR_SUCCESS;
}

HKEY Store::open(std::shared_ptr<Key> key)
{
    uintptr_t value = m_nextHandle;
    m_nextHandle += 4;
    m_handles.emplace(value, std::move(key));
    return reinterpret_cast<HKEY>(value);
}

LONG Store::close(HKEY handle)
{
    auto value = reinterpret_cast<uintptr_t>(handle);
    if (value >= kFirstRoot && value < kFirstRoot + m_tree.roots.size())
        return ERROR_SUCCESS;
    return m_handles.erase(value) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

bool Store::writeFile(const std::string& text, std::string& problem) const
{
    std::filesystem::path file = registryFile();
    std::filesystem::path temp = file;
    temp += ".tmp" + std::to_string(getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            problem = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // On disk before the rename, so a crash leaves the old file or the new one, whole.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        problem = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        problem = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

LONG Store::commit(const std::function<void()>& undo)
{
    std::string problem;
    if (writeFile(formatRegistryText(m_tree), problem))
        return ERROR_SUCCESS;
    undo();
    report("registry.reg could not be written (" + problem + "); the change is undone");
    return ERROR_CANTWRITE;
}

void Store::reload()
{
    for (auto& root : m_tree.roots)
        root->markDeleted(true);
    m_handles.clear();
    m_loaded = false;
    m_bad = false;
}

} // namespace wince::kernel::reg

void wince::registry::reload()
{
    auto& store = wince::kernel::reg::Store::instance();
    std::lock_guard guard(store.lock());
    store.reload();
}
