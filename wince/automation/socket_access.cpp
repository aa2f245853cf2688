// Who may reach the automation socket: see socket_access.h.
#include "socket_access.h"

#include "protocol.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace wince::automation {

namespace {

const char kBoundName[] = "socket";

std::string failed(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// The path of what `dir` names, through the process's own descriptor table: short
// whatever the folder's name, and never a different file than the one opened.
std::string throughDescriptor(int dir, const char* name = nullptr)
{
    std::string path = "/proc/self/fd/" + std::to_string(dir);
    return name ? path + "/" + name : path;
}

// Binds, gives the mode and listens inside the private folder `dir`; the socket, or -1.
int bindInside(int dir, int backlog, std::string& error)
{
    sockaddr_un address;
    if (!protocol::fillAddress(throughDescriptor(dir, kBoundName), address)) {
        error = "the private folder's socket path is too long";
        return -1;
    }
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        error = failed("socket");
        return -1;
    }
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        error = failed("bind");
        ::close(listener);
        return -1;
    }
    if (::fchmodat(dir, kBoundName, S_IRUSR | S_IWUSR, 0) != 0 || ::listen(listener, backlog) != 0) {
        error = failed("chmod or listen");
        ::close(listener);
        ::unlinkat(dir, kBoundName, 0);
        return -1;
    }
    return listener;
}

} // namespace

int listenOwnerOnly(const std::string& path, int backlog, std::string& error)
{
    std::string folder = path + ".XXXXXX";
    if (!::mkdtemp(folder.data())) {
        error = failed("cannot make a private folder beside " + path);
        return -1;
    }
    // mkdtemp makes it 0700 less the umask: it is made exactly 0700, so that its owner
    // can bind in it, through a descriptor that is known to name the folder made here.
    int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    int listener = -1;
    if (dir < 0 || ::fstat(dir, &info) != 0) {
        error = failed("cannot open the private folder " + folder);
    } else if (info.st_uid != ::geteuid()) {
        error = "the private folder " + folder + " is not this user's";
    } else if (::chmod(throughDescriptor(dir).c_str(), S_IRWXU) != 0) {
        error = failed("cannot give the private folder its mode");
    } else {
        listener = bindInside(dir, backlog, error);
        if (listener >= 0 && ::renameat(dir, kBoundName, AT_FDCWD, path.c_str()) != 0) {
            error = failed("cannot move the socket to " + path);
            ::close(listener);
            ::unlinkat(dir, kBoundName, 0);
            listener = -1;
        }
    }
    if (dir >= 0)
        ::close(dir);
    ::rmdir(folder.c_str());
    return listener;
}

bool peerIsOwner(int fd)
{
    ucred peer {};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer)
        && peer.uid == ::geteuid();
}

} // namespace wince::automation
