// Folder listings kept for case-insensitive lookups. A kept listing is used only while
// the folder's identity and times are those it was read with; and it is kept only when
// those times were already old enough at the read that any later change of the folder
// must give it a different time (timestamps have a granularity, so a change in the same
// tick as the read could otherwise go unseen).
#include "folder_listing.h"

#include "path_map.h"

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>

namespace wince::kernel {

namespace {

std::u16string foldedName(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded)
        c = foldCase(c);
    return folded;
}

int64_t nanoseconds(const timespec& time)
{
    return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// How far behind the clock a folder's times must be for the listing to be kept: a few
// clock ticks on the file systems that stamp with the kernel's clock to the nanosecond,
// more than FAT's two seconds on any other (and where the times carry no fraction, which
// is what a one-second granularity looks like).
int64_t stampMargin(const std::filesystem::path& folder, const struct stat& info)
{
    constexpr int64_t kFine = 50'000'000;
    constexpr int64_t kCoarse = 3'000'000'000;
    if (info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0)
        return kCoarse;
    struct statfs fs;
    if (statfs(folder.c_str(), &fs) != 0)
        return kCoarse;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4 share it
    case TMPFS_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
        return kFine;
    default:
        return kCoarse;
    }
}

std::atomic<int64_t (*)()> g_listingClock { nullptr }; // set by tests only

int64_t listingNow()
{
    if (auto now = g_listingClock.load())
        return now();
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

class ListingCache {
public:
    std::shared_ptr<const FolderListing> kept(const std::filesystem::path& folder, FolderStamp* stampOut)
    {
        struct stat info;
        if (stat(folder.c_str(), &info) != 0)
            return nullptr;
        const FolderStamp stamp = FolderStamp::of(info);
        if (stampOut)
            *stampOut = stamp;
        std::lock_guard lock(m_mutex);
        auto it = m_listings.find(folder.native());
        if (it == m_listings.end())
            return nullptr;
        if (!(it->second.stamp == stamp)) {
            m_listings.erase(it);
            return nullptr;
        }
        return it->second.listing;
    }

    std::shared_ptr<const FolderListing> readAndKeep(const std::filesystem::path& folder, bool* kept, FolderStamp* stamp)
    {
        if (kept)
            *kept = false;
        // The clock before the folder's times: a change after this moment gets a later time.
        const int64_t now = listingNow();
        struct stat info;
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return nullptr;
        if (stamp)
            *stamp = FolderStamp::of(info);
        std::shared_ptr<const FolderListing> listing = FolderListing::read(folder);
        if (!listing)
            return nullptr;
        const int64_t latest = std::max(nanoseconds(info.st_mtim), nanoseconds(info.st_ctim));
        if (latest + stampMargin(folder, info) <= now) {
            std::lock_guard lock(m_mutex);
            if (m_listings.size() >= kCapacity)
                m_listings.clear(); // rare: a program that looks into very many folders
            m_listings.insert_or_assign(folder.native(), Kept { FolderStamp::of(info), listing });
            if (kept)
                *kept = true;
        }
        return listing;
    }

private:
    static constexpr size_t kCapacity = 256;
    struct Kept {
        FolderStamp stamp;
        std::shared_ptr<const FolderListing> listing;
    };
    std::mutex m_mutex;
    std::unordered_map<std::string, Kept> m_listings; // by host folder path
};

ListingCache& listingCache()
{
    static ListingCache cache;
    return cache;
}

} // namespace

EntryKind entryKindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISLNK(mode))
        return EntryKind::Link;
    return EntryKind::Other;
}

std::shared_ptr<FolderListing> FolderListing::read(const std::filesystem::path& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return nullptr;
    auto listing = std::make_shared<FolderListing>();
    while (dirent* entry = readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        EntryKind kind;
        switch (entry->d_type) {
        case DT_REG:
            kind = EntryKind::File;
            break;
        case DT_DIR:
            kind = EntryKind::Folder;
            break;
        case DT_LNK:
            kind = EntryKind::Link;
            break;
        case DT_UNKNOWN: {
            struct stat info;
            if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            kind = entryKindOf(info.st_mode);
            break;
        }
        default:
            kind = EntryKind::Other;
            break;
        }
        listing->m_entries.push_back({ std::string(name), kind });
    }
    closedir(dir);
    const auto& entries = listing->m_entries;
    listing->m_byName.reserve(entries.size());
    listing->m_byFoldedName.reserve(entries.size());
    for (size_t index = 0; index < entries.size(); ++index) {
        listing->m_byName.emplace(entries[index].hostName, index);
        auto [it, added] = listing->m_byFoldedName.emplace(foldedName(ceNameOf(entries[index].hostName)), index);
        if (!added && entries[index].hostName < entries[it->second].hostName)
            it->second = index;
    }
    return listing;
}

const FolderListing::Entry* FolderListing::find(std::string_view hostName, std::u16string_view ceName) const
{
    if (auto exact = m_byName.find(hostName); exact != m_byName.end())
        return &m_entries[exact->second];
    if (auto other = m_byFoldedName.find(foldedName(ceName)); other != m_byFoldedName.end())
        return &m_entries[other->second];
    return nullptr;
}

bool FolderStamp::operator==(const FolderStamp& other) const
{
    return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec
        && modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec
        && changed.tv_nsec == other.changed.tv_nsec;
}

std::shared_ptr<const FolderListing> keptListing(const std::filesystem::path& folder, FolderStamp* stamp)
{
    return listingCache().kept(folder, stamp);
}

std::shared_ptr<const FolderListing> readAndKeepListing(const std::filesystem::path& folder, bool* kept, FolderStamp* stamp)
{
    return listingCache().readAndKeep(folder, kept, stamp);
}

void setListingClock(int64_t (*now)())
{
    g_listingClock = now;
}

int64_t listingStampMargin(const std::filesystem::path& folder)
{
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
        return 0;
    return stampMargin(folder, info);
}

} // namespace wince::kernel
