// Waiting for the storage card, and the watcher of its mount notifications.
#include "sdcardfuncs.h"

#include "plat_stream.h"
#include "platform.h"
#include "registry.h"

#include <cstring>

std::atomic<bool> g_stopAllThreads { false };

namespace {

constexpr const WCHAR* DEFAULT_CARD_PATH = u"\\Storage Card";
constexpr DWORD NOTIFICATION_QUEUE_MESSAGE_BYTES = 4096;
// Bounds how long an idle watcher takes to notice a stop request, since the flags are looked at
// only between waits.
constexpr DWORD QUEUE_WAIT_MS = 1000;
constexpr DWORD CYCLE_PAUSE_MS = 10;
// DEVDETAIL: class (16 bytes), reserved, fAttached, cbName, then the name.
constexpr DWORD RECORD_HEADER_BYTES = 28;

// Case folding of the device's wide compare: ASCII and Latin-1 letters.
WCHAR fold(WCHAR c)
{
    // Lower and upper case lie 0x20 apart in both ranges: 0x61 becomes 0x41, and 0xE9 becomes
    // 0xC9. 0xF7 is the division sign and would turn into the multiplication sign 0xD7. 0xFF is
    // left out because its capital lies outside Latin-1.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<WCHAR>(c - 0x20);
    return c;
}

// `name` of nameChars characters against the terminated `text`, ignoring case.
bool sameText(const WCHAR* name, size_t nameChars, const WCHAR* text)
{
    size_t i = 0;
    for (; i < nameChars; ++i) {
        // The terminator is tested before the comparison, so a text shorter than the name is never
        // read past its end.
        if (text[i] == 0 || fold(name[i]) != fold(text[i]))
            return false;
    }
    // Rejects a name that is only the beginning of the text: "\Storage" matches the first 8
    // characters of "\Storage Card", but text[8] is a blank.
    return text[i] == 0;
}

} // namespace

BOOL sdcard_wait(const WCHAR* path, int tries, DWORD pauseMs)
{
    // With tries of 0 or less nothing is looked up and the answer is FALSE. The pause also follows
    // the last failed look, so 10 tries of 100 ms take about a second before giving up.
    for (int attempt = 0; attempt < tries; ++attempt) {
        os_finddata found;
        if (os_wfindfirstfilter(path, 0, &found) == 0) {
            // Only a successful search is open and has to be closed; as it is process-wide, it
            // must not stay open after the return.
            os_wfindclose();
            PLAT_LOG(LEVEL_DEBUG, u"sdcard_wait(): %d - SD card found\n", attempt);
            return TRUE;
        }
        PLAT_LOG(LEVEL_DEBUG, u"sdcard_wait(): %d - SD card not found\n", attempt);
        Sleep(pauseMs);
    }
    return FALSE;
}

BOOL sdcard_parseRecord(const BYTE* bytes, DWORD size, SDCardRecord* record)
{
    if (!bytes || !record || size < RECORD_HEADER_BYTES)
        return FALSE;
    std::memcpy(&record->deviceClass, bytes, sizeof(GUID));
    std::memcpy(&record->attached, bytes + 20, sizeof(BOOL));
    std::memcpy(&record->cbName, bytes + 24, sizeof(int));
    // Points into the caller's bytes, so the record is usable only as long as they are.
    record->name = reinterpret_cast<const WCHAR*>(bytes + RECORD_HEADER_BYTES);
    // The name is trusted no further than both its stated length and the bytes that came.
    size_t limit = (size - RECORD_HEADER_BYTES) / sizeof(WCHAR);
    // Negative lengths are caught before the cast, which would turn them into huge values and let
    // the whole remainder pass as the name. For a full 584-byte read the limit starts at (584 -
    // 28) / 2 = 278 characters; a cbName of 26 lowers it to 13.
    if (record->cbName < 0)
        limit = 0;
    else if (static_cast<size_t>(record->cbName) / sizeof(WCHAR) < limit)
        limit = static_cast<size_t>(record->cbName) / sizeof(WCHAR);
    size_t chars = 0;
    while (chars < limit && record->name[chars] != 0)
        ++chars;
    record->nameChars = chars;
    return TRUE;
}

BOOL sdcard_isCardName(const WCHAR* name, size_t nameChars, const WCHAR* cardPath)
{
    if (!cardPath || (!name && nameChars > 0))
        return FALSE;
    if (sameText(name, nameChars, cardPath))
        return TRUE;
    // A record may give "Storage Card" for the path "\Storage Card"; comparing from cardPath + 1
    // matches the two. The check for an empty path keeps that step from going past its terminator.
    const bool rooted = nameChars > 0 && name[0] == u'\\';
    return !rooted && cardPath[0] != 0 && sameText(name, nameChars, cardPath + 1);
}

SDCardThread::SDCardThread(HWND window, UINT message, int priority)
    : SALThread(0, 0, priority)
    , m_window(window)
    , m_message(message)
{
}

SDCardThread::~SDCardThread()
{
    // The body reads this object's fields: it must end before they go.
    stop(TRUE);
}

void SDCardThread::readRecord(HANDLE queue, const WCHAR* cardPath)
{
    // Aligned because the name is read in place as WCHARs.
    alignas(DWORD) BYTE bytes[SDCARD_RECORD_BYTES];
    DWORD read = 0;
    DWORD flags = 0;
    SDCardRecord record {};
    // The timeout is 0 because execute() has already waited. A failed read or a record shorter
    // than its header is dropped without a message.
    if (!ReadMsgQueue(queue, bytes, sizeof(bytes), &read, 0, &flags) || !sdcard_parseRecord(bytes, read, &record))
        return;
    const GUID& guid = record.deviceClass;
    PLAT_LOG(LEVEL_TRACE, u"SDCardThread::execute(): { 0x%x, 0x%x, 0x%x, { 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x } }\n",
        guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
        guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    if (log_isEnabled(LEVEL_DEBUG.number)) {
        // The name in the record has no terminator, so logging needs a copy. At most 278
        // characters come out of the parser, and the array holds 293.
        WCHAR name[SDCARD_RECORD_BYTES / sizeof(WCHAR) + 1];
        std::memcpy(name, record.name, record.nameChars * sizeof(WCHAR));
        name[record.nameChars] = 0;
        PLAT_LOG(LEVEL_DEBUG, u"SDCardThread::execute(): %d %ls\n", record.cbName, name);
    }
    // The queue gets the mounts of other FAT volumes too; the name alone decides whether the
    // window hears of it.
    if (!sdcard_isCardName(record.name, record.nameChars, cardPath))
        return;
    if (record.attached) {
        PLAT_LOG(LEVEL_DEBUG, u"SDCardThread::execute(): Card inserted\n");
        PostMessageW(m_window, m_message, 1, 0);
    } else {
        PLAT_LOG(LEVEL_DEBUG, u"SDCardThread::execute(): Card removed\n");
        PostMessageW(m_window, m_message, 0, 0);
    }
}

void SDCardThread::execute()
{
    WCHAR cardPath[MAX_PATH];
    WCHAR valueName[16];
    os_swprintf(valueName, 16, u"External%d", 1);
    if (!getQVRegistryString(valueName, cardPath, MAX_PATH))
        os_wcsncpy(cardPath, DEFAULT_CARD_PATH, MAX_PATH);

    MSGQUEUEOPTIONS options {};
    options.dwSize = sizeof(MSGQUEUEOPTIONS);
    options.dwFlags = 0;
    // 0 puts no limit on the number of waiting messages.
    options.dwMaxMessages = 0;
    options.cbMaxMessage = NOTIFICATION_QUEUE_MESSAGE_BYTES;
    options.bReadAccess = TRUE;
    HANDLE queue = CreateMsgQueue(nullptr, &options);
    HANDLE notifications = nullptr;
    // TRUE also asks for the volumes present already, which is how a card mounted before the start
    // gets reported.
    if (queue)
        notifications = RequestDeviceNotifications(&FATFS_MOUNT_GUID, queue, TRUE);

    if (!g_stopAllThreads) {
        for (;;) {
            if (stopRequested())
                break;
            Sleep(CYCLE_PAUSE_MS);
            const DWORD outcome = WaitForSingleObject(queue, QUEUE_WAIT_MS);
            if (outcome != WAIT_TIMEOUT) {
                if (outcome != WAIT_OBJECT_0) {
                    // Without a queue this is the first cycle: the watcher ends in order.
                    g_lastError = GetLastError();
                    PLAT_LOG(LEVEL_ERROR, u"SDCardThread::execute(): WaitForSingleObject() failed, error %d\n",
                        static_cast<int>(g_lastError));
                    // Does not leave the loop here: the stopRequested() check of the next cycle
                    // does, so the cleanup after the loop still runs.
                    requestStop();
                }
                readRecord(queue, cardPath);
            }
            if (g_stopAllThreads)
                break;
        }
    }

    // The notifications write into the queue, so they are ended before it is closed.
    if (notifications)
        StopDeviceNotifications(notifications);
    if (queue)
        CloseMsgQueue(queue);
    PLAT_LOG(LEVEL_TRACE, u"SDCardThread::execute()-\n");
}

BOOL sdcard_stopThread(SALThread** holder)
{
    if (holder && *holder) {
        (*holder)->stop(TRUE);
        delete *holder;
        *holder = nullptr;
    }
    return TRUE;
}
