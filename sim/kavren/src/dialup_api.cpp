// Dial-up networking: the provider database comes from the phone that offers it.
#include "entry_points.h"
#include "links.h"

namespace kavren {

namespace {

// The dial-up database: of a linked device that has one, else the first in the world.
RemoteDevice* dialUpSource(State& state)
{
    for (const auto& [address, link] : state.links) {
        RemoteDevice* device = state.device(address);
        if (device && device->hasDialUpData())
            return device;
    }
    for (auto& device : state.world.devices)
        if (device.hasDialUpData())
            return &device;
    return nullptr;
}

KAVREN_DUN_ITEM item(DWORD id, std::u16string_view name, bool unterminated)
{
    KAVREN_DUN_ITEM record {};
    record.id = id;
    writeField(record.name, KAVREN_NAME_CHARS, name, unterminated);
    return record;
}

std::vector<KAVREN_DUN_ITEM> scriptedItems(const std::vector<std::string>& records, bool unterminated)
{
    std::vector<KAVREN_DUN_ITEM> items;
    for (const auto& record : records) {
        auto fields = recordFields(record, 2);
        items.push_back(item(static_cast<DWORD>(parseNumber(fields[0]).value_or(0)), wince::fromUtf8(fields[1]), unterminated));
    }
    return items;
}

} // namespace

namespace entry {

int DUNGetCountry(KAVREN_DUN_ITEM* items, int* count)
{
    Call call("DUNGetCountry", { arg::ptr("items", items), arg::count("count", count) });
    if (!count)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::vector<KAVREN_DUN_ITEM> records;
    if (auto scripted = sim().script().records(call.entry())) {
        records = scriptedItems(*scripted, call.unterminated());
    } else {
        std::lock_guard guard(sim().lock());
        if (RemoteDevice* source = dialUpSource(sim().state()))
            for (const auto& country : source->dunCountries)
                records.push_back(item(country.id, country.name, call.unterminated()));
    }
    fillArray(call, records, items, count);
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int DUNGetProvider(DWORD country, KAVREN_DUN_ITEM* items, int* count)
{
    Call call("DUNGetProvider", { arg::num("country", country), arg::ptr("items", items), arg::count("count", count) });
    if (!count)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::vector<KAVREN_DUN_ITEM> records;
    int result = KAVREN_SUCCESS;
    if (auto scripted = sim().script().records(call.entry())) {
        records = scriptedItems(*scripted, call.unterminated());
    } else {
        std::lock_guard guard(sim().lock());
        RemoteDevice* source = dialUpSource(sim().state());
        bool known = false;
        for (const auto& c : source ? source->dunCountries : std::vector<DunCountry> {})
            known = known || c.id == country;
        if (!known)
            result = KAVREN_PARAM_INVALID;
        for (const auto& provider : source ? source->dunProviders : std::vector<DunProvider> {})
            if (provider.country == country)
                records.push_back(item(provider.id, provider.name, call.unterminated()));
    }
    fillArray(call, records, items, count);
    return call.finish(call.scripted().value_or(result));
}

// Fills each string that is given (260 characters); an unknown provider writes nothing.
int DUNGetParams(DWORD provider, WCHAR* dialNumber, WCHAR* userName, WCHAR* password, WCHAR* reserved,
    WCHAR* initCommand)
{
    Call call("DUNGetParams",
        { arg::num("provider", provider), arg::ptr("dialNumber", dialNumber), arg::ptr("userName", userName),
            arg::ptr("password", password), arg::ptr("reserved", reserved), arg::ptr("initCommand", initCommand) });
    std::optional<std::array<std::u16string, 5>> texts;
    if (auto scripted = call.scriptedOutput()) {
        auto fields = recordFields(*scripted, 5);
        texts.emplace();
        for (size_t i = 0; i < 5; ++i)
            (*texts)[i] = wince::fromUtf8(fields[i]);
    } else {
        std::lock_guard guard(sim().lock());
        if (RemoteDevice* source = dialUpSource(sim().state()))
            for (const auto& settings : source->dunSettings)
                if (settings.provider == provider && !texts)
                    texts = settings.texts;
    }
    if (!texts)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    WCHAR* outputs[5] = { dialNumber, userName, password, reserved, initCommand };
    for (size_t i = 0; i < 5; ++i)
        writeField(outputs[i], KAVREN_DUN_TEXT_CHARS, (*texts)[i], call.unterminated());
    call.output("dialNumber=" + quote(wince::toUtf8((*texts)[0])) + ", initCommand=" + quote(wince::toUtf8((*texts)[4])));
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int DUNConnect(const BYTE* addr, const WCHAR* dialNumber, const WCHAR* userName, const WCHAR* password,
    const WCHAR* reserved, const WCHAR* initCommand)
{
    Call call("DUNConnect",
        { arg::addr("addr", addr), arg::text("dialNumber", dialNumber, KAVREN_DUN_TEXT_CHARS),
            arg::text("userName", userName, KAVREN_DUN_TEXT_CHARS), arg::ptr("password", password),
            arg::text("reserved", reserved, KAVREN_DUN_TEXT_CHARS),
            arg::text("initCommand", initCommand, KAVREN_DUN_TEXT_CHARS) });
    if (call.scripted())
        return call.finish(*call.scripted());
    auto address = Address::from(addr);
    if (!address || readText(dialNumber, KAVREN_DUN_TEXT_CHARS).empty())
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (!state.running)
        return call.finish(KAVREN_ERROR);
    if (state.connected(*address, Link::DialUp))
        return call.finish(KAVREN_ALREADY_CONNECTED);
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    RemoteDevice* device = state.device(*address);
    if (!device || !device->offers(ServiceDialUp))
        return call.finish(KAVREN_ERROR);
    sim().raiseLink(state, *address, Link::DialUp);
    return call.finish(KAVREN_SUCCESS);
}

} // namespace entry
} // namespace kavren
