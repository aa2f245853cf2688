// File transfer with the remote device of the file-transfer link: its folder tree comes
// from the world file and changes with uploads, new folders and deletes (in memory only).
// A transfer runs on the library's file-transfer thread, which reports its progress,
// while the caller waits for the result.
#include <algorithm>
#include <cstring>

#include "entry_points.h"
#include "links.h"

namespace kavren {

namespace {

constexpr size_t kMaxUpload = 16 * 1024 * 1024;

// One component of a remote path: no separators, not "." or "..".
bool validName(const std::u16string& name)
{
    return !name.empty() && name.size() < MAX_PATH && name != u"." && name != u".."
        && name.find_first_of(u"\\/") == std::u16string::npos;
}

RemoteDevice* session(State& state)
{
    auto address = state.linked(Link::FileTransfer);
    return address ? state.device(*address) : nullptr;
}

// The session's current folder; a folder deleted meanwhile sends it back to the root.
RemoteEntry& currentFolder(State& state, RemoteDevice& device)
{
    RemoteEntry* at = &device.files;
    for (const auto& part : state.remoteFolder) {
        RemoteEntry* next = at->child(part);
        if (!next || !next->folder) {
            state.remoteFolder.clear();
            return device.files;
        }
        at = next;
    }
    return *at;
}

std::u16string folderText(const std::vector<std::u16string>& parts)
{
    std::u16string text;
    for (const auto& part : parts)
        text += u"\\" + part;
    return text.empty() ? u"\\" : text;
}

std::u16string joinLocal(const std::u16string& folder, const std::u16string& name)
{
    if (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/'))
        return folder + name;
    return folder + u"\\" + name;
}

// Runs on the file-transfer thread: reports progress and watches for a cancel.
class Transfer {
public:
    Transfer(unsigned long long total, int chunkMs, int chunkBytes, std::optional<unsigned long long> failAfter)
        : m_total(total)
        , m_chunkMs(chunkMs)
        , m_chunkBytes(static_cast<size_t>(chunkBytes > 0 ? chunkBytes : 1))
        , m_failAfter(failAfter)
    {
    }

    size_t chunkBytes() const { return m_chunkBytes; }

    void begin() { sim().deliver(kinds::transferStatus, {}, 1, m_total == 0 ? 1 : 0, 0, static_cast<int>(m_total), 0); }

    // Reports `bytes` more done; false when the transfer was cancelled.
    bool progress(size_t bytes)
    {
        m_done += bytes;
        if (m_chunkMs > 0)
            Sleep(static_cast<DWORD>(m_chunkMs));
        // A transfer made to fail stops once that much is done, without reporting it.
        if (cancelled() || (m_failAfter && m_done >= *m_failAfter))
            return false;
        sim().deliver(kinds::transferStatus, {}, 0, m_done >= m_total ? 1 : 0, 0, static_cast<int>(m_total),
            static_cast<int>(bytes));
        return true;
    }

    // A transfer that stops early still sends a last report.
    void abandon() { sim().deliver(kinds::transferStatus, {}, 0, 1, 0, static_cast<int>(m_total), 0); }

    static bool cancelled()
    {
        std::lock_guard guard(sim().lock());
        return sim().state().transfer.cancel;
    }

private:
    unsigned long long m_total;
    unsigned long long m_done = 0;
    int m_chunkMs;
    size_t m_chunkBytes;
    std::optional<unsigned long long> m_failAfter;
};

// Runs `job` on the file-transfer thread (at once when already there) and waits.
int runTransfer(std::function<int()> job)
{
    {
        std::lock_guard guard(sim().lock());
        State& state = sim().state();
        if (state.transfer.running)
            return KAVREN_ERROR;
        state.transfer = TransferState { true, false };
    }
    int result;
    if (sim().thread(Channel::FileTransfer).isCurrent()) {
        result = job();
    } else {
        auto done = std::make_shared<Completion>();
        sim().thread(Channel::FileTransfer).post([job, done] { done->finish(std::to_string(job())); });
        std::string outcome;
        while (!done->wait(1000, &outcome)) {
        }
        result = static_cast<int>(parseNumber(outcome).value_or(KAVREN_ERROR));
    }
    std::lock_guard guard(sim().lock());
    sim().state().transfer = TransferState {};
    return result;
}

bool writeLocalFile(const std::u16string& path, const std::string& content, Transfer& transfer)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (size_t at = 0; ok && at < content.size();) {
        size_t piece = std::min(transfer.chunkBytes(), content.size() - at);
        DWORD written = 0;
        ok = WriteFile(file, content.data() + at, static_cast<DWORD>(piece), &written, nullptr) && written == piece;
        at += piece;
        ok = ok && transfer.progress(piece);
    }
    CloseHandle(file);
    if (!ok)
        DeleteFileW(path.c_str());
    return ok;
}

bool writeLocalTree(const std::u16string& path, const RemoteEntry& folder, Transfer& transfer)
{
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    for (const auto& entry : folder.children) {
        std::u16string target = joinLocal(path, entry.name);
        bool ok = entry.folder ? writeLocalTree(target, entry, transfer) : writeLocalFile(target, entry.content, transfer);
        if (!ok)
            return false;
    }
    return true;
}

std::optional<std::string> readLocalFile(const std::u16string& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string content;
    char buffer[8192];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0 && content.size() <= kMaxUpload)
        content.append(buffer, got);
    CloseHandle(file);
    if (!ok || content.size() > kMaxUpload)
        return std::nullopt;
    return content;
}

std::optional<RemoteEntry> readLocalTree(const std::u16string& path, const std::u16string& name, int depth = 0)
{
    if (depth > 32)
        return std::nullopt;
    RemoteEntry folder { name, true, {}, {} };
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileW(joinLocal(path, u"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? std::optional(folder) : std::nullopt;
    bool ok = true;
    do {
        std::u16string child = readText(found.cFileName, MAX_PATH);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            auto sub = readLocalTree(joinLocal(path, child), child, depth + 1);
            ok = sub.has_value();
            if (ok)
                folder.add(std::move(*sub));
        } else {
            auto content = readLocalFile(joinLocal(path, child));
            ok = content.has_value();
            if (ok)
                folder.add(RemoteEntry { child, false, std::move(*content), {} });
        }
    } while (ok && FindNextFileW(search, &found));
    FindClose(search);
    if (!ok)
        return std::nullopt;
    return folder;
}

// How many folder levels an entry brings: none for a file. Used on uploaded trees only,
// which readLocalTree keeps shallow.
size_t folderLevels(const RemoteEntry& entry)
{
    size_t levels = 0;
    for (const auto& child : entry.children)
        levels = std::max(levels, folderLevels(child));
    return entry.folder ? levels + 1 : 0;
}

// Reports an upload's progress over its bytes (no file work is left to do).
bool reportUpload(const RemoteEntry& entry, Transfer& transfer)
{
    if (!entry.folder) {
        for (size_t at = 0; at < entry.content.size();) {
            size_t piece = std::min(transfer.chunkBytes(), entry.content.size() - at);
            at += piece;
            if (!transfer.progress(piece))
                return false;
        }
        return true;
    }
    for (const auto& child : entry.children)
        if (!reportUpload(child, transfer))
            return false;
    return true;
}

int download(Call& call, const WCHAR* remote, const WCHAR* local, bool folder)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    std::u16string name = readText(remote, MAX_PATH);
    std::u16string target = readText(local, MAX_PATH);
    if (!remote || !local || !validName(name) || target.empty())
        return call.finish(KAVREN_PARAM_INVALID);
    RemoteEntry entry;
    Timing timing;
    std::optional<unsigned long long> failAfter;
    {
        std::lock_guard guard(sim().lock());
        State& state = sim().state();
        if (state.world.library.scripted)
            return call.finish(KAVREN_SUCCESS);
        RemoteDevice* device = session(state);
        if (!device)
            return call.finish(KAVREN_NO_CONN);
        RemoteEntry* found = currentFolder(state, *device).child(name);
        if (!found || found->folder != folder)
            return call.finish(KAVREN_ERROR);
        entry = *found;
        timing = state.world.timing;
        failAfter = state.transferFailAfter;
    }
    return call.finish(runTransfer([entry, target, timing, failAfter] {
        Transfer transfer(entry.totalSize(), timing.chunkMs, timing.chunkBytes, failAfter);
        transfer.begin();
        bool ok = entry.folder ? writeLocalTree(target, entry, transfer) : writeLocalFile(target, entry.content, transfer);
        if (!ok && entry.totalSize() > 0)
            transfer.abandon();
        return ok ? KAVREN_SUCCESS : KAVREN_ERROR;
    }));
}

int upload(Call& call, const WCHAR* local, const WCHAR* remote, bool folder)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    std::u16string source = readText(local, MAX_PATH);
    std::u16string name = readText(remote, MAX_PATH);
    if (!local || !remote || source.empty() || !validName(name))
        return call.finish(KAVREN_PARAM_INVALID);
    Timing timing;
    std::optional<unsigned long long> failAfter;
    std::optional<Address> device;
    {
        std::lock_guard guard(sim().lock());
        State& state = sim().state();
        if (state.world.library.scripted)
            return call.finish(KAVREN_SUCCESS);
        if (!session(state))
            return call.finish(KAVREN_NO_CONN);
        device = state.linked(Link::FileTransfer);
        timing = state.world.timing;
        failAfter = state.transferFailAfter;
    }
    std::optional<RemoteEntry> entry;
    if (folder) {
        DWORD attributes = GetFileAttributesW(source.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            entry = readLocalTree(source, name);
    } else if (auto content = readLocalFile(source)) {
        entry = RemoteEntry { name, false, std::move(*content), {} };
    }
    if (!entry)
        return call.finish(KAVREN_ERROR);
    return call.finish(runTransfer([entry = std::move(*entry), device, timing, failAfter]() mutable {
        Transfer transfer(entry.totalSize(), timing.chunkMs, timing.chunkBytes, failAfter);
        transfer.begin();
        if (!reportUpload(entry, transfer)) {
            transfer.abandon();
            return KAVREN_ERROR;
        }
        std::lock_guard guard(sim().lock());
        State& state = sim().state();
        RemoteDevice* target = session(state);
        if (!target || state.linked(Link::FileTransfer) != device)
            return KAVREN_NO_CONN;
        RemoteEntry& folderNow = currentFolder(state, *target);
        if (state.remoteFolder.size() + folderLevels(entry) > kMaxFolderDepth)
            return KAVREN_ERROR;
        if (RemoteEntry* existing = folderNow.child(entry.name)) {
            if (existing->folder != entry.folder)
                return KAVREN_ERROR;
            folderNow.remove(entry.name);
        }
        folderNow.add(std::move(entry));
        return KAVREN_SUCCESS;
    }));
}

int removeEntry(Call& call, const WCHAR* name, bool folder)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    std::u16string text = readText(name, MAX_PATH);
    if (!name || !validName(text))
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    RemoteDevice* device = session(state);
    if (!device)
        return call.finish(KAVREN_NO_CONN);
    RemoteEntry& current = currentFolder(state, *device);
    RemoteEntry* found = current.child(text);
    if (!found || found->folder != folder)
        return call.finish(KAVREN_ERROR);
    current.remove(text);
    return call.finish(KAVREN_SUCCESS);
}

KAVREN_FTP_ITEM itemOf(const RemoteEntry& entry, bool unterminated)
{
    KAVREN_FTP_ITEM item {};
    item.dwFileAttributes = entry.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    item.nFileSizeLow = static_cast<DWORD>(entry.content.size());
    writeField(item.cFileName, MAX_PATH, entry.name, unterminated);
    return item;
}

} // namespace

namespace entry {

// Delivers the entries of the listed folder one by one, then a null item.
int FTPGetRemoteFileList(const WCHAR* folder, KAVREN_FTP_LIST_CALLBACK callback, int mode)
{
    Call call("FTPGetRemoteFileList",
        { arg::text("folder", folder, MAX_PATH), arg::callback("callback", callback), arg::num("mode", mode) });
    if (call.scripted())
        return call.finish(*call.scripted());
    if (!callback || mode < KAVREN_FTP_LIST_CURRENT || mode > KAVREN_FTP_LIST_CHILD)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    state.callbacks.listing = callback;
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    RemoteDevice* device = session(state);
    if (!device)
        return call.finish(KAVREN_NO_CONN);
    RemoteEntry* listed = &currentFolder(state, *device);
    if (mode == KAVREN_FTP_LIST_PARENT && !state.remoteFolder.empty()) {
        state.remoteFolder.pop_back();
        listed = &currentFolder(state, *device);
    } else if (mode == KAVREN_FTP_LIST_CHILD) {
        std::u16string name = readText(folder, MAX_PATH);
        RemoteEntry* child = validName(name) ? listed->child(name) : nullptr;
        if (!child || !child->folder)
            return call.finish(KAVREN_PARAM_INVALID);
        state.remoteFolder.push_back(child->name);
        listed = child;
    }
    for (const auto& entry : listed->children) {
        KAVREN_FTP_ITEM item = itemOf(entry, call.unterminated());
        sim().deliver(kinds::listing, { .handedIn = callback }, &item);
    }
    sim().deliver(kinds::listing, { .handedIn = callback }, nullptr);
    call.output("entries=" + std::to_string(listed->children.size()) + ", folder=" + quote(wince::toUtf8(folderText(state.remoteFolder))));
    return call.finish(KAVREN_SUCCESS);
}

int FTPDownLoadFile(const WCHAR* remote, const WCHAR* local)
{
    Call call("FTPDownLoadFile", { arg::text("remote", remote, MAX_PATH), arg::text("local", local, MAX_PATH) });
    return download(call, remote, local, false);
}

int FTPDownLoadDir(const WCHAR* remote, const WCHAR* local)
{
    Call call("FTPDownLoadDir", { arg::text("remote", remote, MAX_PATH), arg::text("local", local, MAX_PATH) });
    return download(call, remote, local, true);
}

int FTPPutFile(const WCHAR* local, const WCHAR* remote)
{
    Call call("FTPPutFile", { arg::text("local", local, MAX_PATH), arg::text("remote", remote, MAX_PATH) });
    return upload(call, local, remote, false);
}

int FTPPutDir(const WCHAR* local, const WCHAR* remote)
{
    Call call("FTPPutDir", { arg::text("local", local, MAX_PATH), arg::text("remote", remote, MAX_PATH) });
    return upload(call, local, remote, true);
}

int FTPNewFolder(const WCHAR* name)
{
    Call call("FTPNewFolder", { arg::text("name", name, MAX_PATH) });
    if (call.scripted())
        return call.finish(*call.scripted());
    std::u16string text = readText(name, MAX_PATH);
    if (!name || !validName(text))
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    RemoteDevice* device = session(state);
    if (!device)
        return call.finish(KAVREN_NO_CONN);
    RemoteEntry& current = currentFolder(state, *device);
    if (current.child(text) || state.remoteFolder.size() >= kMaxFolderDepth)
        return call.finish(KAVREN_ERROR);
    current.add(RemoteEntry { text, true, {}, {} });
    return call.finish(KAVREN_SUCCESS);
}

int FTPDeleteFile(const WCHAR* name)
{
    Call call("FTPDeleteFile", { arg::text("name", name, MAX_PATH) });
    return removeEntry(call, name, false);
}

int FTPDeleteDir(const WCHAR* name)
{
    Call call("FTPDeleteDir", { arg::text("name", name, MAX_PATH) });
    return removeEntry(call, name, true);
}

// "\" for the root, "\A\B" from the root, else relative to the current folder; ".." goes up.
int FTPSetRmtDir(const WCHAR* folder)
{
    Call call("FTPSetRmtDir", { arg::text("folder", folder, MAX_PATH) });
    if (call.scripted())
        return call.finish(*call.scripted());
    std::u16string text = readText(folder, MAX_PATH);
    if (!folder || text.empty())
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    RemoteDevice* device = session(state);
    if (!device)
        return call.finish(KAVREN_NO_CONN);
    currentFolder(state, *device);
    std::vector<std::u16string> parts = (text[0] == u'\\' || text[0] == u'/') ? std::vector<std::u16string> {}
                                                                              : state.remoteFolder;
    std::u16string part;
    text += u'\\';
    for (char16_t c : text) {
        if (c != u'\\' && c != u'/') {
            part += c;
            continue;
        }
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        part.clear();
    }
    RemoteEntry* at = &device->files;
    for (auto& p : parts) {
        at = at->child(p);
        if (!at || !at->folder)
            return call.finish(KAVREN_ERROR);
        p = at->name;
    }
    state.remoteFolder = parts;
    return call.finish(KAVREN_SUCCESS);
}

int FTPGetRmtDir(WCHAR* folder, int chars)
{
    Call call("FTPGetRmtDir", { arg::ptr("folder", folder), arg::num("chars", chars) });
    if (!folder || chars <= 0)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::u16string text;
    int result = KAVREN_SUCCESS;
    if (auto scripted = call.scriptedOutput()) {
        text = wince::fromUtf8(*scripted);
    } else {
        std::lock_guard guard(sim().lock());
        State& state = sim().state();
        if (RemoteDevice* device = session(state)) {
            currentFolder(state, *device);
            text = folderText(state.remoteFolder);
        } else {
            result = KAVREN_NO_CONN;
        }
    }
    writeField(folder, static_cast<size_t>(chars), text, call.unterminated());
    call.output("folder=" + quote(wince::toUtf8(text)));
    return call.finish(call.scripted().value_or(result));
}

int FTPCancelTransfer()
{
    Call call("FTPCancelTransfer", {});
    if (call.scripted())
        return call.finish(*call.scripted());
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (!state.transfer.running)
        return call.finish(KAVREN_ERROR);
    state.transfer.cancel = true;
    return call.finish(KAVREN_SUCCESS);
}

int FTPRegisterStatusCallback(KAVREN_FTP_STATUS_CALLBACK callback)
{
    Call call("FTPRegisterStatusCallback", { arg::callback("callback", callback) });
    std::lock_guard guard(sim().lock());
    sim().state().callbacks.transferStatus = callback;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int FTPRegisterDealReceiveFileCB(KAVREN_FTP_RECEIVE_CALLBACK callback)
{
    Call call("FTPRegisterDealReceiveFileCB", { arg::callback("callback", callback) });
    std::lock_guard guard(sim().lock());
    sim().state().callbacks.fileReceived = callback;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

// The local folder downloads go to, up to 255 characters.
int SetDefaultPath(const WCHAR* folder)
{
    Call call("SetDefaultPath", { arg::text("folder", folder, KAVREN_PATH_CHARS) });
    if (call.scripted())
        return call.finish(*call.scripted());
    std::u16string text = readText(folder, KAVREN_PATH_CHARS);
    if (!folder || text.empty() || text.size() >= KAVREN_PATH_CHARS)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    sim().state().defaultPath = text;
    return call.finish(KAVREN_SUCCESS);
}

namespace {
int writePath(Call& call, WCHAR* folder, size_t chars)
{
    std::u16string text;
    if (auto scripted = call.scriptedOutput()) {
        text = wince::fromUtf8(*scripted);
    } else {
        std::lock_guard guard(sim().lock());
        text = sim().state().defaultPath;
    }
    writeField(folder, chars, text, call.unterminated());
    call.output("folder=" + quote(wince::toUtf8(text)));
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}
} // namespace

int GetDefaultPath(WCHAR* folder)
{
    Call call("GetDefaultPath", { arg::ptr("folder", folder) });
    if (!folder)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    return writePath(call, folder, KAVREN_PATH_CHARS);
}

int GetSavePath(WCHAR* folder, int chars)
{
    Call call("GetSavePath", { arg::ptr("folder", folder), arg::num("chars", chars) });
    if (!folder || chars <= 0)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    return writePath(call, folder, static_cast<size_t>(chars));
}

namespace {
int lastDevice(Call& call, BYTE* addr, std::optional<Address> State::*which)
{
    if (!addr)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::optional<Address> address;
    if (auto scripted = call.scriptedOutput()) {
        address = Address::parse(*scripted);
    } else {
        std::lock_guard guard(sim().lock());
        address = sim().state().*which;
    }
    if (!address)
        return call.finish(call.scripted().value_or(KAVREN_ERROR));
    address->copyTo(addr);
    call.output("addr=" + address->text());
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}
} // namespace

int GetLastConnectedHFDevice(BYTE* addr)
{
    Call call("GetLastConnectedHFDevice", { arg::ptr("addr", addr) });
    return lastDevice(call, addr, &State::lastHandsFree);
}

int GetLastConnectedAVDevice(BYTE* addr)
{
    Call call("GetLastConnectedAVDevice", { arg::ptr("addr", addr) });
    return lastDevice(call, addr, &State::lastAudio);
}

} // namespace entry
} // namespace kavren
