// Per-process records in the run folder. Every change and every read happens under the
// folder's guard lock (run/<folder>/.guard, exclusive), so a reader never sees a record
// half written and never removes a file that a new process (with a reused id) is taking.
#include <wince/run_records.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

#include <wince/debug.h>
#include <wince/device_file.h>
#include <wince/device_root.h>
#include "run_folder_guard.h"

namespace wince::run {

using kernel::RunFolderGuard;

namespace {

std::filesystem::path folderPath(const std::string& folder)
{
    return root::runPath() / folder;
}

// This process's open records: the file stays open (and locked) while the process runs.
struct Own {
    pid_t pid = 0;
    int fd = -1;
};
struct State {
    std::mutex lock;
    std::map<std::string, Own> records;
    bool exitHandler = false;
    bool exited = false; // the exit handler has run: nothing is published any more
};
State& state()
{
    static State* s = new State; // used by the exit handler
    return *s;
}

bool isPidName(const std::string& name)
{
    if (name.empty() || name.size() > 10)
        return false;
    for (char c : name)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Removes the record of `pid` and its companions; under the guard.
void removeAll(const std::filesystem::path& folder, const std::string& pidName)
{
    std::error_code error;
    std::filesystem::remove(folder / pidName, error);
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return;
    const std::string prefix = pidName + ".";
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            std::filesystem::remove(entry.path(), error);
    }
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    while (text.size() < (1u << 20)) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return text;
}

// The record in `file` when its process still runs (it holds the lock); a dead process's
// record is removed. Under the guard.
std::optional<Record> readIfLive(const std::filesystem::path& folder, const std::string& pidName)
{
    // Only a regular file is a record; anything else in its place is left alone.
    int fd = root::openDeviceFile(folder / pidName).fd;
    if (fd < 0)
        return std::nullopt;
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::close(fd); // nobody holds it: its process has ended
        removeAll(folder, pidName);
        return std::nullopt;
    }
    Record record;
    record.pid = static_cast<DWORD>(std::strtoul(pidName.c_str(), nullptr, 10));
    record.text = readAll(fd);
    ::close(fd);
    return record;
}

void removeOwnRecordsAtExit()
{
    State& s = state();
    std::lock_guard guard(s.lock);
    for (auto& [folder, own] : s.records) {
        if (own.pid != getpid())
            continue; // a forked child's copy of its parent's table
        RunFolderGuard folderGuard(folder);
        removeAll(folder, std::to_string(own.pid));
        ::close(own.fd);
        own.fd = -1;
    }
    s.records.clear();
    s.exited = true;
}

} // namespace

bool publish(const std::string& folder, const std::string& text)
{
    const auto path = folderPath(folder);
    State& s = state();
    std::lock_guard guard(s.lock);
    if (s.exited)
        return false;
    RunFolderGuard folderGuard(path);
    if (!folderGuard.held()) {
        debug::append(u"wince: the run folder cannot be used; other processes of the device do not see this one\r\n");
        return false;
    }
    Own& own = s.records[path.string()];
    if (own.fd < 0 || own.pid != getpid()) {
        own.pid = getpid();
        own.fd = ::open((path / std::to_string(own.pid)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (own.fd < 0 || flock(own.fd, LOCK_EX | LOCK_NB) != 0) {
            if (own.fd >= 0)
                ::close(own.fd);
            own.fd = -1;
            debug::append(u"wince: a record in the run folder cannot be made; other processes of the device do not see this one\r\n");
            return false;
        }
        if (!s.exitHandler) {
            s.exitHandler = true;
            std::atexit(removeOwnRecordsAtExit);
        }
    }
    bool written = ::ftruncate(own.fd, 0) == 0;
    size_t done = 0;
    while (written && done < text.size()) {
        ssize_t n = ::pwrite(own.fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        written = n > 0;
        if (written)
            done += static_cast<size_t>(n);
    }
    return written;
}

void withdraw(const std::string& folder)
{
    const auto path = folderPath(folder);
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.records.find(path.string());
    if (it == s.records.end() || it->second.pid != getpid())
        return;
    RunFolderGuard folderGuard(path);
    std::error_code error;
    std::filesystem::remove(path / std::to_string(it->second.pid), error);
    ::close(it->second.fd);
    s.records.erase(it);
}

std::vector<Record> read(const std::string& folder)
{
    const auto path = folderPath(folder);
    std::vector<Record> records;
    RunFolderGuard folderGuard(path);
    if (!folderGuard.held())
        return records;
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (isPidName(name))
            names.push_back(name);
    }
    for (const auto& name : names)
        if (auto record = readIfLive(path, name))
            records.push_back(std::move(*record));
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.pid < b.pid; });
    return records;
}

std::optional<Record> readOne(const std::string& folder, DWORD pid)
{
    const auto path = folderPath(folder);
    RunFolderGuard folderGuard(path);
    if (!folderGuard.held() || pid == 0)
        return std::nullopt;
    return readIfLive(path, std::to_string(pid));
}

std::filesystem::path companion(const std::string& folder, DWORD pid, const std::string& suffix)
{
    return folderPath(folder) / (std::to_string(pid) + "." + suffix);
}

} // namespace wince::run
