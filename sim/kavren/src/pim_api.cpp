// Phone book, call logs, phone list and object push. A download asks the phone of the
// hands-free link; its data becomes readable when its status is delivered. In scripted
// mode the data is the phone's (or scripted records) at once and no status is sent.
#include "entry_points.h"
#include "links.h"
#include "pim.h"

namespace kavren {

namespace {

bool hasPimData(const RemoteDevice& d)
{
    return !d.contacts.empty() || !d.callLogs.empty() || !d.phoneBooks.empty() || !d.oppContacts.empty();
}

// The phone a download goes to: the hands-free link's, else any linked phone with data.
RemoteDevice* linkedPhone(State& state)
{
    if (auto address = state.linked(Link::HandsFree))
        return state.device(*address);
    for (const auto& [address, link] : state.links) {
        RemoteDevice* device = state.device(address);
        if (device && hasPimData(*device))
            return device;
    }
    return nullptr;
}

// In scripted mode the data of the linked phone, else of the first phone of the world.
RemoteDevice* dataPhone(State& state)
{
    if (RemoteDevice* phone = linkedPhone(state))
        return phone;
    for (auto& device : state.world.devices)
        if (hasPimData(device))
            return &device;
    return nullptr;
}

KAVREN_CONTACT contactRecord(const Contact& c, bool unterminated)
{
    KAVREN_CONTACT record {};
    writeField(record.name, 32, c.name, unterminated);
    writeField(record.homeNumber, 41, c.home, unterminated);
    writeField(record.workNumber, 41, c.work, unterminated);
    writeField(record.cellNumber, 41, c.cell, unterminated);
    return record;
}

KAVREN_CALLLOG_ITEM callLogRecord(const CallLogEntry& e, bool unterminated)
{
    KAVREN_CALLLOG_ITEM record {};
    record.kind = static_cast<DWORD>(e.kind);
    writeField(record.name, 32, e.name, unterminated);
    writeField(record.number, 41, e.number, unterminated);
    writeField(record.time, 41, e.time, unterminated);
    return record;
}

KAVREN_PHONE_INFO phoneRecord(const PhoneBookEntry& e, bool unterminated)
{
    KAVREN_PHONE_INFO record {};
    writeField(record.name, KAVREN_NAME_CHARS, e.phone, unterminated);
    writeField(record.entryName, KAVREN_NAME_CHARS, e.entry, unterminated);
    return record;
}

KAVREN_OPP_CONTACT oppRecord(const std::array<std::u16string, KAVREN_OPP_FIELDS>& fields, bool unterminated)
{
    KAVREN_OPP_CONTACT record {};
    for (size_t i = 0; i < KAVREN_OPP_FIELDS; ++i)
        writeField(record.fields[i], KAVREN_OPP_FIELD_CHARS, fields[i], unterminated);
    return record;
}

int kindOf(const std::string& text)
{
    std::string word = lower(text);
    if (word == "outgoing")
        return KAVREN_CALLLOG_OUTGOING;
    if (word == "missed")
        return KAVREN_CALLLOG_MISSED;
    if (word == "incoming")
        return KAVREN_CALLLOG_INCOMING;
    return static_cast<int>(parseNumber(text).value_or(0));
}

// A download that fails at once still reports its status through the callback.
int refuse(State& state, int status)
{
    sim().deliver(kinds::pim, {}, status);
    (void)state;
    return status;
}

int startContacts(Call& call, const WCHAR* phoneName)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    std::u16string wanted = readText(phoneName, KAVREN_NAME_CHARS);
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    RemoteDevice* phone = linkedPhone(state);
    if (!phone)
        return call.finish(refuse(state, KAVREN_NO_CONN));
    if (phoneName) {
        bool known = sameName(wanted, phone->name);
        for (const auto& book : phone->phoneBooks)
            known = known || sameName(wanted, book.phone);
        if (!known)
            return call.finish(refuse(state, KAVREN_PARAM_INVALID));
    }
    if (state.pimTag)
        return call.finish(KAVREN_ERROR);
    state.pimTag = sim().newTag();
    DWORD delay = static_cast<DWORD>(state.world.timing.pimMs);
    int tag = state.pimTag;
    auto finished = [tag](State& s) {
        if (s.pimTag == tag)
            s.pimTag = 0;
    };
    if (phone->pimOutcome != KAVREN_PIM_CONTACTS_READY) {
        sim().deliver(kinds::pim, { .delayMs = delay, .tag = tag, .before = finished }, phone->pimOutcome);
        return call.finish(KAVREN_SUCCESS);
    }
    if (!phoneName && !phone->phoneBooks.empty()) {
        auto books = phone->phoneBooks;
        sim().deliver(kinds::pim, { .delayMs = delay / 2, .tag = tag, .before = [books](State& s) { s.phoneBooks = books; } },
            KAVREN_PIM_PHONELIST_READY);
    }
    auto contacts = phone->contacts;
    auto ready = [contacts, finished](State& s) {
        s.contacts = contacts;
        finished(s);
    };
    sim().deliver(kinds::pim, { .delayMs = delay, .tag = tag, .before = ready }, KAVREN_PIM_CONTACTS_READY);
    return call.finish(KAVREN_SUCCESS);
}

int startCallLogs(Call& call, std::optional<int> kind)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (kind && (*kind < KAVREN_CALLLOG_INCOMING || *kind > KAVREN_CALLLOG_MISSED))
        return call.finish(state.world.library.scripted ? KAVREN_PARAM_INVALID : refuse(state, KAVREN_PARAM_INVALID));
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    RemoteDevice* phone = linkedPhone(state);
    if (!phone)
        return call.finish(refuse(state, KAVREN_NO_CONN));
    if (state.pimTag)
        return call.finish(KAVREN_ERROR);
    state.pimTag = sim().newTag();
    int tag = state.pimTag;
    DWORD delay = static_cast<DWORD>(state.world.timing.pimMs);
    if (phone->pimOutcome != KAVREN_PIM_CONTACTS_READY) {
        auto finished = [tag](State& s) {
            if (s.pimTag == tag)
                s.pimTag = 0;
        };
        sim().deliver(kinds::pim, { .delayMs = delay, .tag = tag, .before = finished }, phone->pimOutcome);
        return call.finish(KAVREN_SUCCESS);
    }
    std::vector<CallLogEntry> entries;
    for (const auto& entry : phone->callLogs)
        if (!kind || entry.kind == *kind)
            entries.push_back(entry);
    auto ready = [entries, tag](State& s) {
        s.callLogs = entries;
        if (s.pimTag == tag)
            s.pimTag = 0;
    };
    sim().deliver(kinds::pim, { .delayMs = delay, .tag = tag, .before = ready }, KAVREN_PIM_CALLLOG_READY);
    return call.finish(KAVREN_SUCCESS);
}

// Shared shape of the four fetches: scripted records, else the downloaded data (world)
// or the phone's data (scripted mode). Nothing downloaded yet: count 0 and a failure.
template <typename Record, typename Item>
int fetch(Call& call, Record* buffer, int* count, size_t fields,
    std::function<Record(const std::vector<std::string>&, bool)> fromFields,
    std::function<Record(const Item&, bool)> fromItem, std::function<const std::vector<Item>*(State&)> downloaded,
    std::function<const std::vector<Item>*(RemoteDevice&)> ofPhone)
{
    if (!count)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    bool unterminated = call.unterminated();
    std::vector<Record> records;
    int result = KAVREN_SUCCESS;
    if (auto scripted = sim().script().records(call.entry())) {
        for (const auto& record : *scripted)
            records.push_back(fromFields(recordFields(record, fields), unterminated));
    } else {
        std::lock_guard guard(sim().lock());
        State& state = sim().state();
        const std::vector<Item>* items = nullptr;
        if (state.world.library.scripted) {
            if (RemoteDevice* phone = dataPhone(state))
                items = ofPhone(*phone);
        } else {
            items = downloaded(state);
            if (!items)
                result = KAVREN_ERROR;
        }
        if (items)
            for (const auto& item : *items)
                records.push_back(fromItem(item, unterminated));
    }
    fillArray(call, records, buffer, count);
    return call.finish(call.scripted().value_or(result));
}

} // namespace

std::string receiveObjectPush()
{
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    RemoteDevice* phone = linkedPhone(state);
    if (!phone)
        return "error no linked phone";
    auto contacts = phone->oppContacts;
    auto ready = [contacts](State& s) { s.oppContacts = contacts; };
    sim().deliver(kinds::pim, { .delayMs = static_cast<DWORD>(state.world.timing.pimMs), .before = ready },
        KAVREN_PIM_OPP_READY);
    return "ok " + std::to_string(contacts.size()) + " contacts pushed";
}

namespace entry {

int PIMStartUpdateContacts(const WCHAR* phone)
{
    Call call("PIMStartUpdateContacts", { arg::text("phone", phone, KAVREN_NAME_CHARS) });
    return startContacts(call, phone);
}

int PIMStartUpdateContactsEx(const WCHAR* phone, int flags)
{
    Call call("PIMStartUpdateContactsEx", { arg::text("phone", phone, KAVREN_NAME_CHARS), arg::num("flags", flags) });
    return startContacts(call, phone);
}

int PIMRegisterCallback(KAVREN_PIM_CALLBACK callback)
{
    Call call("PIMRegisterCallback", { arg::callback("callback", callback) });
    std::lock_guard guard(sim().lock());
    sim().state().callbacks.pim = callback;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int PIMRegisterCallbackEx(KAVREN_PIM_CALLBACK callback)
{
    Call call("PIMRegisterCallbackEx", { arg::callback("callback", callback) });
    std::lock_guard guard(sim().lock());
    sim().state().callbacks.pim = callback;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int PIMGetContacts(KAVREN_CONTACT* contacts, int* count)
{
    Call call("PIMGetContacts", { arg::ptr("contacts", contacts), arg::count("count", count) });
    return fetch<KAVREN_CONTACT, Contact>(
        call, contacts, count, 4,
        [](const std::vector<std::string>& f, bool u) {
            return contactRecord({ wince::fromUtf8(f[0]), wince::fromUtf8(f[1]), wince::fromUtf8(f[2]), wince::fromUtf8(f[3]) }, u);
        },
        contactRecord, [](State& s) { return s.contacts ? &*s.contacts : nullptr; },
        [](RemoteDevice& d) { return &d.contacts; });
}

int PIMStartUpdateCalllog()
{
    Call call("PIMStartUpdateCalllog", {});
    return startCallLogs(call, std::nullopt);
}

int PIMStartUpdateCalllogEx(int kind)
{
    Call call("PIMStartUpdateCalllogEx", { arg::num("kind", kind) });
    return startCallLogs(call, kind);
}

// Stops a running download; it then reports nothing.
int PIMStopUpdate()
{
    Call call("PIMStopUpdate", {});
    if (call.scripted())
        return call.finish(*call.scripted());
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (!state.pimTag)
        return call.finish(KAVREN_ERROR);
    sim().thread(Channel::Pim).cancel(state.pimTag);
    state.pimTag = 0;
    return call.finish(KAVREN_SUCCESS);
}

int PIMGetCalllogs(KAVREN_CALLLOG_ITEM* items, int* count)
{
    Call call("PIMGetCalllogs", { arg::ptr("items", items), arg::count("count", count) });
    return fetch<KAVREN_CALLLOG_ITEM, CallLogEntry>(
        call, items, count, 4,
        [](const std::vector<std::string>& f, bool u) {
            return callLogRecord({ kindOf(f[0]), wince::fromUtf8(f[1]), wince::fromUtf8(f[2]), wince::fromUtf8(f[3]) }, u);
        },
        callLogRecord, [](State& s) { return s.callLogs ? &*s.callLogs : nullptr; },
        [](RemoteDevice& d) { return &d.callLogs; });
}

int GetPhoneList(KAVREN_PHONE_INFO* phones, int* count)
{
    Call call("GetPhoneList", { arg::ptr("phones", phones), arg::count("count", count) });
    return fetch<KAVREN_PHONE_INFO, PhoneBookEntry>(
        call, phones, count, 2,
        [](const std::vector<std::string>& f, bool u) { return phoneRecord({ wince::fromUtf8(f[0]), wince::fromUtf8(f[1]) }, u); },
        phoneRecord, [](State& s) { return s.phoneBooks ? &*s.phoneBooks : nullptr; },
        [](RemoteDevice& d) { return &d.phoneBooks; });
}

int PIMGetOppContacts(KAVREN_OPP_CONTACT* contacts, int* count)
{
    using Fields = std::array<std::u16string, KAVREN_OPP_FIELDS>;
    Call call("PIMGetOppContacts", { arg::ptr("contacts", contacts), arg::count("count", count) });
    return fetch<KAVREN_OPP_CONTACT, Fields>(
        call, contacts, count, KAVREN_OPP_FIELDS,
        [](const std::vector<std::string>& f, bool u) {
            Fields fields;
            for (size_t i = 0; i < KAVREN_OPP_FIELDS; ++i)
                fields[i] = wince::fromUtf8(f[i]);
            return oppRecord(fields, u);
        },
        oppRecord, [](State& s) { return s.oppContacts ? &*s.oppContacts : nullptr; },
        [](RemoteDevice& d) { return &d.oppContacts; });
}

// The name of the contact with `number` among the downloaded contacts.
int PIMGetContactName(const WCHAR* number, WCHAR* name, int chars)
{
    Call call("PIMGetContactName", { arg::text("number", number, 41), arg::ptr("name", name), arg::num("chars", chars) });
    if (!number || !name || chars <= 0)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::u16string wanted = readText(number, 41);
    std::u16string found;
    int result = KAVREN_ERROR;
    if (auto scripted = call.scriptedOutput()) {
        found = wince::fromUtf8(*scripted);
        result = KAVREN_SUCCESS;
    } else {
        std::lock_guard guard(sim().lock());
        State& state = sim().state();
        const std::vector<Contact>* contacts = nullptr;
        if (state.world.library.scripted) {
            if (RemoteDevice* phone = dataPhone(state))
                contacts = &phone->contacts;
        } else if (state.contacts) {
            contacts = &*state.contacts;
        }
        for (size_t i = 0; contacts && i < contacts->size() && result != KAVREN_SUCCESS; ++i) {
            const Contact& c = (*contacts)[i];
            if (!wanted.empty() && (c.home == wanted || c.work == wanted || c.cell == wanted)) {
                found = c.name;
                result = KAVREN_SUCCESS;
            }
        }
    }
    writeField(name, static_cast<size_t>(chars), found, call.unterminated());
    call.output("name=" + quote(wince::toUtf8(found)));
    return call.finish(call.scripted().value_or(result));
}

int PIMRegPhoneSurpportOrNotCB(KAVREN_PHONE_SUPPORT_CALLBACK callback)
{
    Call call("PIMRegPhoneSurpportOrNotCB", { arg::callback("callback", callback) });
    std::lock_guard guard(sim().lock());
    sim().state().callbacks.phoneSupport = callback;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int OPPPushContact(const BYTE* addr, const WCHAR* file)
{
    Call call("OPPPushContact", { arg::addr("addr", addr), arg::text("file", file, MAX_PATH) });
    if (call.scripted())
        return call.finish(*call.scripted());
    auto address = Address::from(addr);
    if (!address || !file)
        return call.finish(KAVREN_PARAM_INVALID);
    std::u16string path = readText(file, MAX_PATH);
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (!state.running)
        return call.finish(KAVREN_ERROR);
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    RemoteDevice* device = state.device(*address);
    if (!device || !device->offers(ServiceObjectPush))
        return call.finish(KAVREN_ERROR);
    return call.finish(KAVREN_SUCCESS);
}

} // namespace entry
} // namespace kavren
