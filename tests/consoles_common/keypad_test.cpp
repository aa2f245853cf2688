// The keypad's message-map entries: each key's click reaches the dialog's handler with
// that key's character, whatever order the ids come in; nothing else does. And the check
// that a key table is a whole telephone keypad.
#include <gtest/gtest.h>

#include <string>

#include "Keypad.h"

namespace {

// Ids out of order at "*" and "0", as one of the consoles' templates has them.
constexpr KeypadKeys kSwappedKeys = { {
    { 201, u'1' }, { 202, u'2' }, { 203, u'3' }, { 204, u'4' }, { 205, u'5' }, { 206, u'6' },
    { 207, u'7' }, { 208, u'8' }, { 209, u'9' }, { 211, u'*' }, { 210, u'0' }, { 212, u'#' },
} };

class RecordingKeypad : public CCmdTarget {
public:
    std::u16string m_strTyped;
    int m_nOther = 0;

protected:
    void OnKey(WCHAR key) { m_strTyped += key; }
    void OnOther() { ++m_nOther; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingKeypad, CCmdTarget)
    ON_KEYPAD(kSwappedKeys, OnKey)
    ON_BN_CLICKED(213, OnOther)
END_MESSAGE_MAP()

TEST(Keypad, EachKeyCallsTheHandlerWithItsCharacter)
{
    struct Case {
        UINT id;
        char16_t key;
    };
    const Case cases[] = { { 201, u'1' }, { 205, u'5' }, { 209, u'9' }, { 210, u'0' }, { 211, u'*' }, { 212, u'#' } };
    for (const Case& c : cases) {
        RecordingKeypad pad;
        EXPECT_TRUE(pad.OnCmdMsg(c.id, BN_CLICKED)) << c.id;
        EXPECT_EQ(pad.m_strTyped, std::u16string(1, c.key)) << c.id;
    }
    RecordingKeypad pad;
    for (UINT id = 201; id <= 212; ++id)
        pad.OnCmdMsg(id, BN_CLICKED);
    EXPECT_EQ(pad.m_strTyped, u"1234567890*#");
    EXPECT_EQ(pad.m_nOther, 0);
}

TEST(Keypad, OtherCommandsPassTheKeysBy)
{
    RecordingKeypad pad;
    EXPECT_FALSE(pad.OnCmdMsg(201, BN_SETFOCUS)) << "not a click";
    EXPECT_FALSE(pad.OnCmdMsg(200, BN_CLICKED)) << "not a key";
    EXPECT_TRUE(pad.OnCmdMsg(213, BN_CLICKED));
    EXPECT_EQ(pad.m_strTyped, u"");
    EXPECT_EQ(pad.m_nOther, 1);
}

TEST(Keypad, ATableIsATelephoneKeypadOnlyWithEveryKeyOnceOnButtonsOfTheirOwn)
{
    EXPECT_TRUE(IsTelephoneKeypad(kSwappedKeys));
    KeypadKeys twiceFive = kSwappedKeys;
    twiceFive[3].chKey = u'5';
    EXPECT_FALSE(IsTelephoneKeypad(twiceFive)) << "5 twice, no 4";
    KeypadKeys letter = kSwappedKeys;
    letter[11].chKey = u'A';
    EXPECT_FALSE(IsTelephoneKeypad(letter)) << "no #";
    KeypadKeys sharedButton = kSwappedKeys;
    sharedButton[10].nID = 211;
    EXPECT_FALSE(IsTelephoneKeypad(sharedButton)) << "* and 0 on one button";
}

} // namespace
