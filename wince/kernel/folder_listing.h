// Listings of host folders for case-insensitive name lookups, kept while a folder is
// unchanged so that a name in another case costs a lookup, not a folder read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace wince::kernel {

// What a folder entry is, as the listing saw it (links are not followed).
enum class EntryKind : unsigned char { File, Folder, Link, Other };
EntryKind entryKindOf(mode_t mode);

class FolderListing {
public:
    struct Entry {
        std::string hostName;
        EntryKind kind;
    };

    // Reads `folder` now; null when it cannot be listed.
    static std::shared_ptr<FolderListing> read(const std::filesystem::path& folder);

    // The entry spelled exactly `hostName`, else the smallest name equal to `ceName`
    // case-insensitively (so that the answer does not depend on the listing's order);
    // null when there is none.
    const Entry* find(std::string_view hostName, std::u16string_view ceName) const;

private:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t, StringHash, std::equal_to<>> m_byName;
    std::unordered_map<std::u16string, size_t> m_byFoldedName; // the smallest spelling's index
};

// What a folder was when it was listed: while a stat of it gives the same, its entries
// are those of the listing.
struct FolderStamp {
    dev_t device;
    ino_t inode;
    timespec modified;
    timespec changed;

    static FolderStamp of(const struct stat& info) { return { info.st_dev, info.st_ino, info.st_mtim, info.st_ctim }; }
    bool operator==(const FolderStamp& other) const;
};

// The listing of `folder` if one is kept and the folder has not changed since it was read
// (same device, inode, modification and change times); else null. *stamp gets the
// folder's stamp. Thread-safe.
std::shared_ptr<const FolderListing> keptListing(const std::filesystem::path& folder, FolderStamp* stamp = nullptr);

// Reads `folder` and keeps the listing when its times are old enough for a later change
// to show in them (*kept tells which, *stamp gets the folder's stamp); null when it cannot
// be listed. Thread-safe.
std::shared_ptr<const FolderListing> readAndKeepListing(
    const std::filesystem::path& folder, bool* kept = nullptr, FolderStamp* stamp = nullptr);

// Test-only: the clock a folder's times are judged old enough by, in nanoseconds of
// CLOCK_REALTIME; null puts the real clock back. How far behind it they must be for
// `folder`'s listing to be kept.
void setListingClock(int64_t (*now)());
int64_t listingStampMargin(const std::filesystem::path& folder);

} // namespace wince::kernel
