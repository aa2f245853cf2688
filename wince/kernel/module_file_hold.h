// The hold a loaded module keeps on its file for as long as the host loader maps it.
#pragma once

#include <sys/stat.h>

namespace wince::kernel {

// Windows refuses to write to, cut short, delete or replace the file of a loaded module;
// on the host a mapping cut short would kill the process. The file is known by host
// device and inode, so that every name of it (a link, another spelling) is held.
class ModuleFileHold {
public:
    ModuleFileHold() = default;
    explicit ModuleFileHold(const struct stat& file);
    ModuleFileHold(ModuleFileHold&& other) noexcept;
    ModuleFileHold& operator=(ModuleFileHold&& other) noexcept;
    ModuleFileHold(const ModuleFileHold&) = delete;
    ModuleFileHold& operator=(const ModuleFileHold&) = delete;
    ~ModuleFileHold();

    // Is the file mapped for a module (loaded, or freed but still mapped by the host loader)?
    static bool isHeld(const struct stat& file);

private:
    void release();
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_held = false;
};

} // namespace wince::kernel
