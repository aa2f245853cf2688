// Names shared by the processes of one device. Within a process named objects live in
// NamedObjects; across processes only a name's existence is shared, through lock files
// in the device root's run folder (run/names/), so that a second process learns that a
// name is taken (ERROR_ALREADY_EXISTS). The objects' states (a mutex's owner, an event's
// signal, a message queue's messages) stay per process. Used for named mutexes
// (single-instance detection, the memory tuning's "wince_organiseMemory") and named
// message queues.
#pragma once

#include <memory>
#include <string>

namespace wince::kernel::xproc {

// A process's hold on a name; the name is free again for other processes once every
// hold of every process is gone (a process that ends drops its holds).
class NameHold;

struct Claim {
    std::shared_ptr<NameHold> hold; // null when the run folder cannot be used
    bool heldElsewhere = false;     // another process of the device holds the name
};

// Takes a hold on `name` for this process and tells whether another process holds it.
Claim claim(const std::u16string& name);

// `object` with `hold` tied to its lifetime: the hold ends with the object's last owner.
template <typename T> std::shared_ptr<T> holding(std::shared_ptr<T> object, std::shared_ptr<NameHold> hold)
{
    if (!hold)
        return object;
    struct Both {
        std::shared_ptr<T> object;
        std::shared_ptr<NameHold> hold;
    };
    auto both = std::make_shared<Both>(Both { object, std::move(hold) });
    return std::shared_ptr<T>(both, object.get());
}

} // namespace wince::kernel::xproc
