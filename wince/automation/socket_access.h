// Who may reach the automation socket: the user the program runs as, alone. Another
// user could otherwise act on the program's windows and have it write files where that
// user chooses (screenshot), with the program's rights.
#pragma once

#include <string>

namespace wince::automation {

// A listening Unix socket at `path` that only this user can connect to: mode 0600
// whatever the umask. It is bound inside a private folder beside `path`, given its mode
// there, then renamed into place, so it is never reachable with a wider mode (the umask
// is the whole process's, and other threads may be making files). -1 on failure, with
// `error` saying why.
int listenOwnerOnly(const std::string& path, int backlog, std::string& error);

// True when the peer of a connected Unix socket runs as this process's effective user.
bool peerIsOwner(int fd);

} // namespace wince::automation
