// How the callbacks' arguments are journaled and made for the call.
#include "callback_kinds.h"

#include <algorithm>

#include "simulator.h"

namespace kavren {

std::string AddressArgument::show(const char* name) const
{
    return std::string(name) + "=" + (address ? address->text() : "null");
}

AddressArgument::Live AddressArgument::live() const
{
    Live live;
    if (address) {
        address->copyTo(live.bytes.data());
        live.set = true;
    }
    return live;
}

std::string DeviceArgument::show(const char*) const
{
    return arg::addr("addr", info.addr) + ", " + arg::text("name", info.name, KAVREN_NAME_CHARS);
}

std::string OperationArgument::show(const char* name) const
{
    return std::string(name) + "=" + hex(static_cast<unsigned>(operation), 2);
}

std::string HandsFreeArgument::show(const char* name) const
{
    switch (parameter.kind) {
    case HandsFreeParameter::Kind::Text:
        return std::string(name) + "=" + quote(parameter.text);
    case HandsFreeParameter::Kind::Byte:
        return std::string(name) + "=byte " + std::to_string(parameter.byte);
    case HandsFreeParameter::Kind::None:
        return std::string(name) + "=none";
    case HandsFreeParameter::Kind::Raw:
        break;
    }
    return std::string(name) + "=" + std::to_string(parameter.raw);
}

HandsFreeArgument::Live HandsFreeArgument::live() const
{
    Live live;
    live.raw = parameter.raw;
    if (parameter.kind == HandsFreeParameter::Kind::Text) {
        live.block = std::make_unique<char[]>(parameter.text.size() + 1);
        std::copy(parameter.text.begin(), parameter.text.end(), live.block.get());
        live.block[parameter.text.size()] = 0;
    } else if (parameter.kind == HandsFreeParameter::Kind::Byte) {
        live.block = std::make_unique<char[]>(1);
        live.block[0] = static_cast<char>(parameter.byte);
    }
    return live;
}

void HandsFreeArgument::Live::settle()
{
    if (!block)
        return;
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    // With the switch on, the block dies with this call.
    if (state.world.library.hfParameterDies)
        return;
    state.handsFreeParameters.push_back(std::move(block));
    while (state.handsFreeParameters.size() > 256)
        state.handsFreeParameters.pop_front();
}

std::string ListingItemArgument::show(const char*) const
{
    if (!item)
        return "item=null";
    return arg::num("attributes", item->dwFileAttributes) + ", " + arg::text("name", item->cFileName, MAX_PATH);
}

ListingItemArgument::Live ListingItemArgument::live() const
{
    Live live;
    if (item) {
        live.block.reset(static_cast<KAVREN_FTP_ITEM*>(std::calloc(1, sizeof(KAVREN_FTP_ITEM))));
        if (live.block)
            *live.block = *item;
        else
            live.failed = true;
    }
    return live;
}

std::string PathArgument::show(const char* name) const
{
    return std::string(name) + "=" + quote(wince::toUtf8(path));
}

} // namespace kavren
