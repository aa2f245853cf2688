// The callbacks the library makes, one row each: the callback's type and its arguments,
// the library thread it runs on, where its registration is kept, and its name in the
// journal and on the control channel. Simulator::deliver makes every callback from its
// row; a new callback is a new row (and a line of the control channel's fire table).
#pragma once

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "text.h"

namespace kavren {

enum class Channel { Stack, HandsFree, Pim, Media, FileTransfer };

// The registered callbacks, in the order the control channel's state lists them.
struct Callbacks {
    KAVREN_CONNECT_CALLBACK connect = nullptr;
    KAVREN_PAIR_CALLBACK pair = nullptr;
    KAVREN_HFAP_CALLBACK handsFree = nullptr;
    KAVREN_PIM_CALLBACK pim = nullptr;
    KAVREN_PASSTHR_CALLBACK passThrough = nullptr;
    KAVREN_FTP_STATUS_CALLBACK transferStatus = nullptr;
    KAVREN_FTP_RECEIVE_CALLBACK fileReceived = nullptr;
    KAVREN_MUTE_CALLBACK mute = nullptr;
    KAVREN_PHONE_SUPPORT_CALLBACK phoneSupport = nullptr;
    // The callbacks last passed as arguments, for scripted firing.
    KAVREN_DISCOVERY_CALLBACK discovery = nullptr;
    KAVREN_FTP_LIST_CALLBACK listing = nullptr;
};

// The parameter of a hands-free event as it will be handed to the callback.
struct HandsFreeParameter {
    enum class Kind { None, Text, Byte, Raw };
    Kind kind = Kind::None;
    std::string text; // UTF-8
    BYTE byte = 0;
    LPARAM raw = 0;
};

// ---- Arguments ----------------------------------------------------------------------------
//
// A delivery carries each argument from where the event arises to the library thread. A
// number travels as it is and is journaled as name=value. The types below carry what a
// call needs and make the argument itself only when the call is made (their Live form),
// so that its storage lasts exactly as long as the call: `show` gives the journal's
// text, Live::get the callback's argument; a Live may also report a `problem` (the call
// is not made) and `settle` after the call.

// A device's address, or null.
struct AddressArgument {
    std::optional<Address> address;
    AddressArgument(std::optional<Address> a) : address(a) {}
    AddressArgument(const Address& a) : address(a) {}
    std::string show(const char* name) const;
    struct Live {
        std::array<BYTE, 6> bytes {};
        bool set = false;
        BYTE* get() { return set ? bytes.data() : nullptr; }
    };
    Live live() const;
};

// A found device's record, passed by value; journaled as its address and name.
struct DeviceArgument {
    KAVREN_DEVICE_INFO info;
    DeviceArgument(const KAVREN_DEVICE_INFO& i) : info(i) {}
    std::string show(const char* name) const;
    struct Live {
        KAVREN_DEVICE_INFO info;
        KAVREN_DEVICE_INFO get() const { return info; }
    };
    Live live() const { return { info }; }
};

// A pass-through operation id, journaled in hex.
struct OperationArgument {
    int operation;
    OperationArgument(int o) : operation(o) {}
    std::string show(const char* name) const;
    struct Live {
        int operation;
        int get() const { return operation; }
    };
    Live live() const { return { operation }; }
};

// A hands-free event's parameter: text or a byte in a heap block of its own (so that a
// reader after its lifetime is caught by the address sanitizer), kept alive after the
// call unless the world's "hf-param die" switch is on.
struct HandsFreeArgument {
    HandsFreeParameter parameter;
    HandsFreeArgument(HandsFreeParameter p) : parameter(std::move(p)) {}
    std::string show(const char* name) const;
    struct Live {
        std::unique_ptr<char[]> block;
        LPARAM raw = 0;
        LPARAM get() const { return block ? reinterpret_cast<LPARAM>(block.get()) : raw; }
        void settle();
    };
    Live live() const;
};

// A remote folder entry, or null for the listing's end. The callback owns the entry's
// heap block (malloc) and frees it.
struct ListingItemArgument {
    std::optional<KAVREN_FTP_ITEM> item;
    ListingItemArgument(const KAVREN_FTP_ITEM* i) : item(i ? std::optional<KAVREN_FTP_ITEM>(*i) : std::nullopt) {}
    std::string show(const char* name) const;
    struct FreeBlock {
        void operator()(void* block) const { std::free(block); }
    };
    struct Live {
        std::unique_ptr<KAVREN_FTP_ITEM, FreeBlock> block;
        bool failed = false;
        KAVREN_FTP_ITEM* get() { return block.release(); }
        const char* problem() const { return failed ? "out of memory" : nullptr; }
    };
    Live live() const;
};

// A path the library saved a received file to.
struct PathArgument {
    std::u16string path;
    PathArgument(std::u16string p) : path(std::move(p)) {}
    std::string show(const char* name) const;
    struct Live {
        std::u16string path;
        const WCHAR* get() const { return path.c_str(); }
    };
    Live live() const { return { path }; }
};

// ---- Rows ---------------------------------------------------------------------------------

// One kind of callback. F is its type, Arguments what a delivery carries for it, in the
// callback's order.
template <typename F, typename... Arguments> struct CallbackKind {
    using Callback = F;
    const char* name;
    Channel channel;
    // Where its registration is kept (for the two handed in with a call: the last one).
    F Callbacks::*slot;
    // Each delivery carries the callback handed to the call that caused it.
    bool handedIn = false;
    // A delivery made on its own thread runs at once, in step with the work there.
    bool atOnceOnItsThread = false;
    std::array<const char*, sizeof...(Arguments)> arguments {};
};

namespace kinds {

inline constexpr CallbackKind<KAVREN_CONNECT_CALLBACK, BOOL, AddressArgument, short> connect { .name = "connect",
    .channel = Channel::Stack, .slot = &Callbacks::connect, .arguments = { "connected", "addr", "code" } };
inline constexpr CallbackKind<KAVREN_PAIR_CALLBACK, BOOL, AddressArgument> pair { .name = "pair",
    .channel = Channel::Stack, .slot = &Callbacks::pair, .arguments = { "succeeded", "addr" } };
inline constexpr CallbackKind<KAVREN_DISCOVERY_CALLBACK, BOOL, DeviceArgument> discovery { .name = "discovery",
    .channel = Channel::Stack, .slot = &Callbacks::discovery, .handedIn = true, .arguments = { "finished", "info" } };
inline constexpr CallbackKind<KAVREN_HFAP_CALLBACK, UINT, HandsFreeArgument> handsFree { .name = "hf",
    .channel = Channel::HandsFree, .slot = &Callbacks::handsFree, .arguments = { "event", "param" } };
inline constexpr CallbackKind<KAVREN_PIM_CALLBACK, int> pim { .name = "pim", .channel = Channel::Pim,
    .slot = &Callbacks::pim, .arguments = { "status" } };
inline constexpr CallbackKind<KAVREN_PASSTHR_CALLBACK, OperationArgument, int> passThrough { .name = "passthrough",
    .channel = Channel::Media, .slot = &Callbacks::passThrough, .arguments = { "operation", "state" } };
inline constexpr CallbackKind<KAVREN_FTP_STATUS_CALLBACK, int, int, int, int, int> transferStatus {
    .name = "transfer", .channel = Channel::FileTransfer, .slot = &Callbacks::transferStatus,
    .atOnceOnItsThread = true, .arguments = { "first", "last", "reserved", "total", "chunk" } };
inline constexpr CallbackKind<KAVREN_FTP_LIST_CALLBACK, ListingItemArgument> listing { .name = "listing",
    .channel = Channel::FileTransfer, .slot = &Callbacks::listing, .handedIn = true, .arguments = { "item" } };
inline constexpr CallbackKind<KAVREN_FTP_RECEIVE_CALLBACK, PathArgument> fileReceived { .name = "received",
    .channel = Channel::FileTransfer, .slot = &Callbacks::fileReceived, .arguments = { "path" } };
inline constexpr CallbackKind<KAVREN_MUTE_CALLBACK, BOOL> mute { .name = "mute", .channel = Channel::HandsFree,
    .slot = &Callbacks::mute, .arguments = { "mute" } };
inline constexpr CallbackKind<KAVREN_PHONE_SUPPORT_CALLBACK, BOOL> phoneSupport { .name = "phone-support",
    .channel = Channel::Pim, .slot = &Callbacks::phoneSupport, .arguments = { "supported" } };

} // namespace kinds

} // namespace kavren
