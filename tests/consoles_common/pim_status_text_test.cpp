// The PIM statuses' texts, with each page's wording: the full edition's contacts and
// call-log dialogs and the device-maker edition's pages.
#include <gtest/gtest.h>

#include <string>

#include <kavren/KAVREN.h>

#include "PimStatusText.h"

namespace {

const PIM_STATUS_WORDING kFullContacts = { u"KAVREN_PIM_FAIL", FALSE };
const PIM_STATUS_WORDING kFullCalllog = { u" NO Item Value", FALSE };
const PIM_STATUS_WORDING kMakerPages = { u" Not Support ", TRUE };

// Null when no text shows.
std::u16string shown(LPCWSTR text)
{
    return text ? std::u16string(text) : u"(none)";
}

struct PimCase {
    int status;
    const char16_t* fullContacts;
    const char16_t* fullCalllog;
    const char16_t* makerPages;
};

TEST(PimStatusText, EachPageGetsItsOwnWording)
{
    const PimCase cases[] = {
        { KAVREN_PIM_FAIL, u"KAVREN_PIM_FAIL", u" NO Item Value", u" Not Support " },
        { KAVREN_PIM_NEEDPATCH, u"(none)", u"(none)", u"KAVREN_PIM_NEEDPATCH" },
        { KAVREN_PARAM_INVALID, u"KAVREN_PARAM_INVALID", u"KAVREN_PARAM_INVALID", u"KAVREN_PARAM_INVALID" },
        { KAVREN_NO_CONN, u"KAVREN_NO_CONN", u"KAVREN_NO_CONN", u"KAVREN_NO_CONN" },
        { KAVREN_CALL_ALREADYEXIST, u"KAVREN_CALL_ALREADYEXIST", u"KAVREN_CALL_ALREADYEXIST",
          u"KAVREN_CALL_ALREADYEXIST" },
        // The ready statuses and unknown ones show no text.
        { KAVREN_PIM_CONTACTS_READY, u"(none)", u"(none)", u"(none)" },
        { KAVREN_PIM_PHONELIST_READY, u"(none)", u"(none)", u"(none)" },
        { KAVREN_PIM_CALLLOG_READY, u"(none)", u"(none)", u"(none)" },
        { KAVREN_PIM_OPP_READY, u"(none)", u"(none)", u"(none)" },
        { 0, u"(none)", u"(none)", u"(none)" },
        { 7, u"(none)", u"(none)", u"(none)" },
        { 13, u"(none)", u"(none)", u"(none)" },
        { -2, u"(none)", u"(none)", u"(none)" },
    };
    for (const PimCase& c : cases) {
        EXPECT_EQ(shown(PimStatusText(c.status, kFullContacts)), c.fullContacts) << c.status;
        EXPECT_EQ(shown(PimStatusText(c.status, kFullCalllog)), c.fullCalllog) << c.status;
        EXPECT_EQ(shown(PimStatusText(c.status, kMakerPages)), c.makerPages) << c.status;
    }
}

} // namespace
