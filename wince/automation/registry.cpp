// Handlers of the `peer` and `system` commands, registered by name.
#include "server_internal.h"

#include <mutex>

namespace wince::automation {
namespace {
// One lock guards both tables, which are separate: the same name can stand in each.
struct Registry {
    std::mutex lock;
    std::map<std::string, Handler> peers;
    std::map<std::string, Handler> system;
};
Registry& registry()
{
    static Registry* r = new Registry; // libraries may unregister during exit
    return *r;
}
} // namespace

void registerPeer(const std::string& name, Handler handler)
{
    std::lock_guard guard(registry().lock);
    // A second registration under the same name replaces the first handler.
    registry().peers[name] = std::move(handler);
}

void unregisterPeer(const std::string& name)
{
    std::lock_guard guard(registry().lock);
    registry().peers.erase(name);
}

void registerSystem(const std::string& name, Handler handler)
{
    std::lock_guard guard(registry().lock);
    registry().system[name] = std::move(handler);
}

void unregisterSystem(const std::string& name)
{
    std::lock_guard guard(registry().lock);
    registry().system.erase(name);
}

namespace {
// Returns a copy, so the caller can run the handler after the lock is released; an unknown name
// gives an empty Handler.
Handler findHandler(bool peer, const std::string& name)
{
    std::lock_guard guard(registry().lock);
    auto& table = peer ? registry().peers : registry().system;
    auto it = table.find(name);
    return it != table.end() ? it->second : Handler();
}
} // namespace

Reply callHandler(bool peer, const std::string& name, const std::vector<std::string>& args)
{
    Handler handler = findHandler(peer, name);
    // The lock must not be held here: the library registers its peer while it loads, on this
    // thread, and taking the mutex twice would deadlock. The second lookup picks up what it
    // registered.
    if (!handler && peer && loadPeerLibrary(name))
        handler = findHandler(peer, name);
    if (!handler)
        return Reply::failure(std::string(peer ? "no peer" : "no system service") + " is registered as '" + name + "'");
    return handler(args);
}

} // namespace wince::automation
