// Respellings remembered per process, each checked on every use against the stamps of the
// folders whose listings decided it. Folders are checked through descriptors where the
// chain from fs/ allows it: a stat of a descriptor costs less than a path walk.
#include "respelling_cache.h"

#include "path_map.h"

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace wince::kernel {

// A folder opened O_PATH, closed when the last check that uses it is gone.
class FolderHandle {
public:
    FolderHandle(int fd, const struct stat& info)
        : m_fd(fd)
        , m_device(info.st_dev)
        , m_inode(info.st_ino)
    {
    }
    ~FolderHandle() { close(m_fd); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return m_fd; }
    bool isFolderOf(const FolderStamp& stamp) const { return stamp.device == m_device && stamp.inode == m_inode; }

private:
    int m_fd;
    dev_t m_device;
    ino_t m_inode;
};

namespace {

std::string_view leadingComponents(std::string_view path, size_t count)
{
    size_t end = 0;
    for (size_t i = 0; i < count; ++i) {
        end = path.find('/', i == 0 ? 0 : end + 1);
        if (end == std::string_view::npos)
            return path;
    }
    return path.substr(0, end);
}

bool unchanged(const FolderCheck& check, int root)
{
    struct stat info;
    int result;
    if (check.handle)
        result = fstat(check.handle->fd(), &info);
    else if (check.relative.empty())
        result = fstat(root, &info);
    else
        result = fstatat(root, check.relative.c_str(), &info, 0);
    return result == 0 && FolderStamp::of(info) == check.stamp;
}

class RespellingCache {
public:
    void remember(std::string_view ceRelative, const std::string& hostRelative, const std::vector<ListingUsed>& listingsUsed)
    {
        auto respelling = std::make_shared<Respelling>();
        respelling->hostRelative = hostRelative;
        const ListingUsed* parent = nullptr;
        for (const ListingUsed& used : listingsUsed) {
            FolderCheck check { std::string(leadingComponents(hostRelative, used.depth)), used.stamp, nullptr };
            if (used.depth > 0 && parent && parent->depth + 1 == used.depth) {
                check.handle = handleFor(check.relative, used.stamp);
                if (!check.handle)
                    return; // changed since it was listed
            }
            respelling->checks.push_back(std::move(check));
            parent = &used;
        }
        std::lock_guard lock(m_mutex);
        if (m_respellings.size() >= kCapacity)
            m_respellings.clear(); // rare: a program that opens very many paths in another case
        m_respellings.insert_or_assign(std::string(ceRelative), std::move(respelling));
    }

    std::shared_ptr<const Respelling> find(std::string_view ceRelative)
    {
        std::shared_ptr<const Respelling> respelling;
        {
            std::lock_guard lock(m_mutex);
            if (m_respellings.empty())
                return nullptr;
            auto it = m_respellings.find(ceRelative);
            if (it == m_respellings.end())
                return nullptr;
            respelling = it->second;
        }
        const int root = fsRootDescriptor();
        for (const FolderCheck& check : respelling->checks) {
            if (root < 0 || !unchanged(check, root)) {
                forget(ceRelative, respelling);
                return nullptr;
            }
        }
        return respelling;
    }

private:
    static constexpr size_t kCapacity = 256;
    static constexpr size_t kHandles = 32;

    void forget(std::string_view ceRelative, const std::shared_ptr<const Respelling>& stale)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_respellings.find(ceRelative);
        if (it != m_respellings.end() && it->second == stale)
            m_respellings.erase(it);
    }

    // A descriptor of the folder at `relative` that `stamp` describes; null when the
    // folder is no longer that.
    std::shared_ptr<const FolderHandle> handleFor(const std::string& relative, const FolderStamp& stamp)
    {
        {
            std::lock_guard lock(m_mutex);
            auto it = m_handles.find(relative);
            if (it != m_handles.end() && it->second->isFolderOf(stamp))
                return it->second;
        }
        const int fd = openBeneath(relative, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0);
        if (fd < 0)
            return nullptr;
        struct stat info;
        if (fstat(fd, &info) != 0 || !(FolderStamp::of(info) == stamp)) {
            close(fd);
            return nullptr;
        }
        auto handle = std::make_shared<const FolderHandle>(fd, info);
        std::lock_guard lock(m_mutex);
        auto it = m_handles.find(relative);
        if (it != m_handles.end() && it->second->isFolderOf(stamp))
            return it->second; // another thread opened it meanwhile
        if (it != m_handles.end() || m_handles.size() >= kHandles) {
            // A folder replaced, or very many folders: start again, so that descriptors
            // are only held for what is remembered now.
            m_handles.clear();
            m_respellings.clear();
        }
        m_handles.emplace(relative, handle);
        return handle;
    }

    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<const Respelling>, StringHash, std::equal_to<>> m_respellings;
    std::unordered_map<std::string, std::shared_ptr<const FolderHandle>> m_handles; // by folder beneath fs/
};

RespellingCache& respellingCache()
{
    static RespellingCache cache;
    return cache;
}

} // namespace

void rememberRespelling(std::string_view ceRelative, const std::string& hostRelative, const std::vector<ListingUsed>& listingsUsed)
{
    respellingCache().remember(ceRelative, hostRelative, listingsUsed);
}

std::shared_ptr<const Respelling> knownRespelling(std::string_view ceRelative)
{
    return respellingCache().find(ceRelative);
}

} // namespace wince::kernel
