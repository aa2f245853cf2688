// Names shared by the processes of one device. Within a process named objects live in
// NamedObjects; across processes a name's existence is shared through lock files in the
// device root's run folder (run/names/), so that a second process learns that a name is
// taken (ERROR_ALREADY_EXISTS), and so is a named mutex's ownership (Ownership below).
// The other states (an event's signal, a message queue's messages) stay per process. Used
// for named mutexes (single-instance detection, the memory tuning's "wince_organiseMemory",
// the generator's lock on its description) and named message queues.
#pragma once

#include <memory>
#include <string>

namespace wince::kernel::xproc {

// A process's hold on a name; the name is free again for other processes once every
// hold of every process is gone (a process that ends drops its holds).
class NameHold;

// A named mutex's ownership among the device's processes: the owning process holds an
// exclusive lock on run/names/<name>.owner, so a process that ends lets go with it. While
// a process owns the mutex the file names it; a record found by the next owner tells it
// that its predecessor ended without releasing (WAIT_ABANDONED). Threads of one process
// share its ownership; which thread owns it is the mutex object's own affair.
class Ownership {
public:
    explicit Ownership(int fd) : m_fd(fd) {}
    ~Ownership();
    Ownership(const Ownership&) = delete;
    Ownership& operator=(const Ownership&) = delete;
    // Takes the ownership for this process unless another process has it; true when this
    // process has it now.
    bool tryTake();
    // Once taken: records this process as the owner; true when the last owner ended
    // without giving the ownership back.
    bool recordOwner();
    // Gives the ownership back to the device. `abandoned` keeps the record, so that the
    // next owner learns that this one's thread ended owning the mutex.
    void giveBack(bool abandoned);

private:
    int m_fd;
};

struct Claim {
    std::shared_ptr<NameHold> hold;        // null when the run folder cannot be used
    std::shared_ptr<Ownership> ownership;  // claimMutex only; null when the run folder cannot be used
    bool heldElsewhere = false;            // another process of the device holds the name
    bool owned = false;                    // claimMutex with `own`: the ownership was taken
};

// Takes a hold on `name` for this process and tells whether another process holds it.
Claim claim(const std::u16string& name);
// The same for a named mutex, with its ownership among the device's processes; `own`
// takes the ownership at once when the name is new (CreateMutexW's bInitialOwner), before
// another process could.
Claim claimMutex(const std::u16string& name, bool own);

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
