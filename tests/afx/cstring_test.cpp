// CString: formatting with the Windows rules, search, concatenation and buffers.
#include <afxwin.h>

#include <gtest/gtest.h>

namespace {

TEST(CString, FormatFollowsTheWindowsRules)
{
    struct Case {
        CString got;
        const char16_t* expected;
    };
    CString name(u"Bob");
    CString a, b, c, d;
    a.Format(u"Connect  with %s And service is SPP(%d)", static_cast<LPCWSTR>(name), 3);
    b.Format(u"%02X:%02X", 0xAB, 0x5);
    // The first dash comes from the format, the second is the sign of -5.
    c.Format(u"%hs-%ld", "narrow", -5L);
    d.Format(u"Sngl(%d)", 4);
    const Case cases[] = {
        { a, u"Connect  with Bob And service is SPP(3)" },
        { b, u"AB:05" },
        { c, u"narrow--5" },
        { d, u"Sngl(4)" },
    };
    for (const auto& x : cases)
        EXPECT_EQ(x.got.str(), x.expected);
    CString long1;
    // 3000 + 1 = 3001 characters: a result this long has to come through uncut.
    long1.Format(u"%s%s", std::u16string(3000, u'x').c_str(), u"!");
    EXPECT_EQ(long1.GetLength(), 3001);
    CString more(u"a");
    more.AppendFormat(u"%d", 12);
    EXPECT_EQ(more.str(), u"a12");
}

TEST(CString, FindConcatenateAndCompare)
{
    CString text(u"New Folder (2)");
    EXPECT_EQ(text.Find(u'('), 11);
    EXPECT_EQ(text.Find(u"Folder"), 4);
    // The only match starts at 4, so a search from 5 fails; a start past the end, as with 99
    // below, gives -1 too.
    EXPECT_EQ(text.Find(u"Folder", 5), -1);
    EXPECT_EQ(text.Find(u'x'), -1);
    EXPECT_EQ(text.Find(u'N', 99), -1);
    EXPECT_EQ(text.ReverseFind(u' '), 10);
    CString joined = CString(u"New") + u" " + CString(u"Folder");
    joined += u'!';
    joined += CString(u"?");
    EXPECT_EQ(joined.str(), u"New Folder!?");
    EXPECT_TRUE(joined == u"New Folder!?");
    EXPECT_EQ(CString(u"abc").CompareNoCase(u"ABC"), 0);
    EXPECT_LT(CString(u"abc").Compare(u"abd"), 0);
    EXPECT_EQ(text.Left(3).str(), u"New");
    EXPECT_EQ(text.Mid(4, 6).str(), u"Folder");
    EXPECT_EQ(text.Right(3).str(), u"(2)");
    // The text has 14 characters; starting past them gives an empty string.
    EXPECT_EQ(text.Mid(20).str(), u"");
    text.Empty();
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.GetLength(), 0);
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(text)), u"");
}

TEST(CString, BuffersKeepTheTextAndTakeTheWrittenLength)
{
    CString path(u"\\Temp");
    LPWSTR buffer = path.GetBuffer(256);
    EXPECT_EQ(std::u16string(buffer), u"\\Temp");
    buffer[5] = u'\\';
    buffer[6] = u'a';
    // ReleaseBuffer without a count takes the length up to this terminator: 5 + 2 = 7 characters.
    buffer[7] = 0;
    path.ReleaseBuffer();
    EXPECT_EQ(path.str(), u"\\Temp\\a");
    EXPECT_EQ(path.GetLength(), 7);
    LPWSTR fixed = path.GetBufferSetLength(2);
    fixed[0] = u'o';
    // With a count the length is taken as given, so the second character is cut off.
    path.ReleaseBuffer(1);
    EXPECT_EQ(path.str(), u"o");
}

} // namespace
