// Fuzzes the consoles' readers of what the Bluetooth library hands them: a hands-free
// event's parameter as the callback copies it and as the dialogs convert it, and the
// text fields of the library's records. Every read stays inside its record or buffer
// (records are allocated at their exact size), every text comes out terminated and no
// longer than its buffer, and a number is converted whole or not at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <kavren/KAVREN.h>

#include "HfEventNumber.h"
#include "KavrenText.h"
#include "LibraryEvents.h"

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

template <typename Record> std::unique_ptr<Record> recordOf(const uint8_t* data, size_t size)
{
    auto record = std::make_unique<Record>();
    std::memcpy(record.get(), data, size < sizeof(Record) ? size : sizeof(Record));
    return record;
}

void field(const WCHAR* text, int chars)
{
    CString read = FieldText(text, chars);
    check(read.GetLength() <= chars);
}

void eventText(const std::string& text)
{
    for (UINT event : { KAVREN_HFP_EV_NUMBER_A_IND, KAVREN_HFP_EV_TEXT_IND, KAVREN_HFP_EV_SIGNAL_IND }) {
        std::unique_ptr<HFEVENT_PARAM, decltype(&std::free)> copy(
            CopyHfEventParam(event, reinterpret_cast<LPARAM>(text.c_str())), &std::free);
        check(copy != nullptr);
        if (event == KAVREN_HFP_EV_SIGNAL_IND) {
            check(copy->text[0] == text[0]);
            continue;
        }
        size_t length = strnlen(copy->text, HFEVENT_TEXT_BYTES);
        check(length < HFEVENT_TEXT_BYTES);
        check(std::strncmp(copy->text, text.c_str(), length) == 0);
        check(copy->bCut == (std::strlen(text.c_str()) >= HFEVENT_TEXT_BYTES));

        // The hands-free dialog's number: 255 units with the terminator, or nothing.
        WCHAR number[255];
        std::memset(number, 0x5A, sizeof(number));
        if (Utf8ToWholeText(copy->text, number, 255)) {
            size_t units = 0;
            while (units < 255 && number[units])
                ++units;
            check(units < 255);
        } else {
            for (WCHAR unit : number)
                check(unit == 0);
        }
        // The phone pages' number: the same, whole or empty.
        if (event == KAVREN_HFP_EV_NUMBER_A_IND) {
            CString shown = HfEventNumber(copy.get());
            check(shown.GetLength() <= 254);
            check(shown.IsEmpty() || copy->bCut == FALSE);
        }
        // The main dialog's line: at most 49 units, never half a surrogate pair.
        WCHAR line[50];
        int written = Utf8ToBoundedText(copy->text, line, 50);
        check(written >= 0 && written <= 49 && line[written] == 0);
        check(written == 0 || line[written - 1] < 0xD800 || line[written - 1] > 0xDBFF);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    eventText(std::string(reinterpret_cast<const char*>(data), size));

    auto contact = recordOf<KAVREN_CONTACT>(data, size);
    field(contact->name, 32);
    field(contact->homeNumber, 41);
    field(contact->workNumber, 41);
    field(contact->cellNumber, 41);
    auto entry = recordOf<KAVREN_CALLLOG_ITEM>(data, size);
    field(entry->name, 32);
    field(entry->number, 41);
    auto phone = recordOf<KAVREN_PHONE_INFO>(data, size);
    field(phone->name, KAVREN_NAME_CHARS);
    field(phone->entryName, KAVREN_NAME_CHARS);
    auto device = recordOf<KAVREN_DEVICE_INFO>(data, size);
    field(device->name, KAVREN_NAME_CHARS);
    auto pushed = recordOf<KAVREN_OPP_CONTACT>(data, size);
    for (const auto& text : pushed->fields)
        field(text, KAVREN_OPP_FIELD_CHARS);
    return 0;
}
