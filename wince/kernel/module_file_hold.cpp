// Files mapped for loaded modules, counted by host identity: a file may be held twice
// for a moment while a module that stayed mapped is loaded again.
#include "module_file_hold.h"

#include <map>
#include <mutex>

namespace wince::kernel {

namespace {
struct HeldFiles {
    std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, unsigned> holds;
};
HeldFiles& heldFiles()
{
    static HeldFiles* files = new HeldFiles; // modules are freed by exit handlers
    return *files;
}
} // namespace

ModuleFileHold::ModuleFileHold(const struct stat& file)
    : m_device(file.st_dev)
    , m_inode(file.st_ino)
    , m_held(true)
{
    HeldFiles& files = heldFiles();
    std::lock_guard guard(files.lock);
    ++files.holds[{ m_device, m_inode }];
}

ModuleFileHold::ModuleFileHold(ModuleFileHold&& other) noexcept
    : m_device(other.m_device)
    , m_inode(other.m_inode)
    , m_held(other.m_held)
{
    other.m_held = false;
}

ModuleFileHold& ModuleFileHold::operator=(ModuleFileHold&& other) noexcept
{
    if (this != &other) {
        release();
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_held = other.m_held;
        other.m_held = false;
    }
    return *this;
}

ModuleFileHold::~ModuleFileHold()
{
    release();
}

bool ModuleFileHold::isHeld(const struct stat& file)
{
    HeldFiles& files = heldFiles();
    std::lock_guard guard(files.lock);
    return files.holds.count({ file.st_dev, file.st_ino }) != 0;
}

void ModuleFileHold::release()
{
    if (!m_held)
        return;
    HeldFiles& files = heldFiles();
    std::lock_guard guard(files.lock);
    auto it = files.holds.find({ m_device, m_inode });
    if (it != files.holds.end() && --it->second == 0)
        files.holds.erase(it);
    m_held = false;
}

} // namespace wince::kernel
