// The lock of one folder of the device's run folder: every process of the device that
// changes the folder's files holds it, so that a look and a change together are one step.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace wince::kernel {

class RunFolderGuard {
public:
    // Makes the folder when it is missing; waits for the lock of its ".guard" file.
    explicit RunFolderGuard(const std::filesystem::path& folder)
    {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        m_fd = ::open((folder / ".guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~RunFolderGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    RunFolderGuard(const RunFolderGuard&) = delete;
    RunFolderGuard& operator=(const RunFolderGuard&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace wince::kernel
