// Paths given in another case than the host's, remembered with the host spelling they
// resolved to, so that opening one again costs a stat of each folder whose listing chose
// a name, instead of a failed open, a walk and a stat per folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folder_listing.h"

namespace wince::kernel {

// A folder whose kept listing chose the host spelling of the component below it.
struct ListingUsed {
    size_t depth; // how many components of the host path lead to the folder: 0 for fs/
    FolderStamp stamp; // the folder as its listing was read
};

class FolderHandle;

// One folder to find unchanged before a respelling is used: fs/ itself through its kept
// descriptor, a folder whose parent is checked too through a descriptor of its own (the
// unchanged parent still names that folder), any other by its path beneath fs/.
struct FolderCheck {
    std::string relative; // beneath fs/, "" for fs/
    FolderStamp stamp;
    std::shared_ptr<const FolderHandle> handle;
};

struct Respelling {
    std::string hostRelative; // beneath fs/, components joined with '/'
    std::vector<FolderCheck> checks;
};

// Remembers that the parsed CE path `ceRelative` named the existing host entry
// `hostRelative` (no link on the way), the listings in `listingsUsed` (by increasing depth,
// all kept) having chosen its names. Names spelled as on the host need no listing: opening
// the host spelling finds them or fails. Thread-safe; bounded in entries and descriptors.
void rememberRespelling(std::string_view ceRelative, const std::string& hostRelative,
    const std::vector<ListingUsed>& listingsUsed);

// What `ceRelative` was found to be, while every folder whose listing chose its names is
// unchanged since that listing was read (a listing is kept only when a later change must
// show in the folder's times); else null. Thread-safe.
std::shared_ptr<const Respelling> knownRespelling(std::string_view ceRelative);

} // namespace wince::kernel
