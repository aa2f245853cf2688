// The simulated device library, loaded as the generator loads it: by name, through
// LoadLibraryW and GetProcAddressW, answering from the device root.
#include <string>

#include <gtest/gtest.h>
#include <root_environment.h>

#include <windows.h>

namespace {

// Set by the second callback that main hands to runTests. answers() dereferences it unchecked, so
// that callback has to run before any test body does.
test_root::DeviceRoot* g_root = nullptr;

// These signatures are the tests' own statement of the library's interface. entry() casts to them
// unchecked, so neither the compiler nor the loader notices one that differs from the export.
typedef void (*LogCallback)(const char*, int, int, const WCHAR*);
typedef BOOL (*ConstructFn)(LogCallback);
typedef BOOL (*TextFn)(WCHAR*, DWORD);
typedef BOOL (*SerialFn)(BYTE*, DWORD*);
typedef BOOL (*SkuFn)(WCHAR*, DWORD, WCHAR*, DWORD, WCHAR*, DWORD, WCHAR*, DWORD);
typedef BOOL (*FeatureFn)(DWORD, BOOL*);
typedef BOOL (*DwordFn)(DWORD*);
typedef BOOL (*TimeFn)(FILETIME*);

const char* const kAllNames[] = { "construct", "getDeviceSerialNumber", "getExternalSerialNumber", "getDeviceName",
    "getDeviceDisplayName", "getHardwareVersion", "getHardwareVersionString", "getSKUID", "setSKUID", "getSKUSettings",
    "isHWFeatureEnabled", "getHWFeatureSetting", "isSWFeatureEnabled", "getSWFeatureSetting", "setBrightness",
    "getBrightness", "setContrast", "getContrast", "setScreenBacklight", "getScreenBacklight", "setTouchScreenLock",
    "getTouchScreenLock", "setScreenLock", "getScreenLock", "getTemperature", "writeTSCalibrationStore",
    "readTSCalibrationStore", "writeLastValidTimeStore", "readLastValidTimeStore", "writeFirstUseTimeStore",
    "readFirstUseTimeStore", "setUSB", "getLCID", "getRegionVersion", "getUSBBitmapsSettings", "getUSBBitmapsData",
    "getGPSType", "getBufferSignature", "verifyBufferSignature", "upgradeFirmware", "updateFirmware" };

// Nothing sets this back to zero, so it adds up over the tests of a run. Tests can ask whether it
// is above zero, not for an exact number.
int g_logged = 0;
void countLog(const char*, int, int, const WCHAR*) { ++g_logged; }

// Loads the library anew for each test and gives it back afterwards. A test first calls answers()
// with its ini text, then calls exports through entry().
class DeviceLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = LoadLibraryW(u"\\Windows\\device.dll");
        ASSERT_NE(m_module, nullptr) << GetLastError();
    }
    void TearDown() override { FreeLibrary(m_module); }

    // Gives null for a name the library does not export. EXPECT and ASSERT lines that call the
    // result directly rely on the name being there, which ExportsAllFortyOneNames checks.
    template <typename T> T entry(const char* name) { return reinterpret_cast<T>(GetProcAddress(m_module, name)); }

    // Writes the library's answers and lets it read them again.
    void answers(const std::string& ini)
    {
        // The file has to be written before construct is called, because construct is what makes
        // the library read it. Swapped, a test would see the answers written before its own.
        g_root->setLibraryAnswers(ini);
        ASSERT_NE(entry<ConstructFn>("construct"), nullptr);
        entry<ConstructFn>("construct")(countLog);
    }

    HMODULE m_module = nullptr;
};

TEST_F(DeviceLibrary, ExportsAllFortyOneNames)
{
    // The count guards the list itself: without it, a name dropped from kAllNames would simply go
    // unchecked. The loop uses EXPECT, so one run reports every missing name.
    ASSERT_EQ(std::size(kAllNames), 41u);
    for (const char* name : kAllNames)
        EXPECT_NE(GetProcAddress(m_module, name), nullptr) << name;
}

TEST_F(DeviceLibrary, IdentityTextsFollowTheBufferSize)
{
    answers("[identity]\nname=FARLIN_A6110\ndisplay_name=Caf\xC3\xA9 \xE2\x82\xAC\n");
    WCHAR buffer[260];
    ASSERT_TRUE(entry<TextFn>("getDeviceName")(buffer, 260));
    EXPECT_EQ(std::u16string(buffer), u"FARLIN_A6110");
    // The size is counted in characters, not bytes: FARLIN_A6110 has 12, and the terminator makes
    // 13.
    ASSERT_TRUE(entry<TextFn>("getDeviceName")(buffer, 13)); // exactly fits with its terminator
    EXPECT_FALSE(entry<TextFn>("getDeviceName")(buffer, 12));
    // The buffer still held the name from the call before, so a zero here shows that the refused
    // call emptied it.
    EXPECT_EQ(buffer[0], 0);
    ASSERT_TRUE(entry<TextFn>("getDeviceDisplayName")(buffer, 260));
    EXPECT_EQ(std::u16string(buffer), u"Café €");
    EXPECT_FALSE(entry<TextFn>("getHardwareVersionString")(buffer, 260)); // absent
    EXPECT_GT(g_logged, 0);
}

TEST_F(DeviceLibrary, TextAnswersAreUtf8AsThePlatformReadsIt)
{
    struct Case {
        const char* utf8;
        const char16_t* answer;
    };
    // A sequence cut short counts as one error, however many of its bytes were there: E2 82 at the
    // end gives one U+FFFD. C0 can start no valid sequence and AF is then a stray continuation, so
    // that pair gives two.
    const Case cases[] = {
        { "Caf\xC3\xA9", u"Caf\u00E9" },
        { "\xE2\x82\xAC 5", u"\u20AC 5" },
        { "\xF0\x9F\x93\xB1", u"\U0001F4F1" }, // a surrogate pair in the answer
        // Broken sequences: one U+FFFD each, and the bytes after them kept.
        { "\xC3(x", u"\uFFFD(x" },
        { "a\xE2\x28\xA1", u"a\uFFFD(\uFFFD" },
        { "\xFFok", u"\uFFFDok" },
        { "end\xE2\x82", u"end\uFFFD" },
        { "\xC0\xAF", u"\uFFFD\uFFFD" }, // overlong '/'
    };
    for (const Case& c : cases) {
        answers(std::string("[identity]\nname=") + c.utf8 + "\n");
        WCHAR buffer[32];
        ASSERT_TRUE(entry<TextFn>("getDeviceName")(buffer, 32)) << c.utf8;
        EXPECT_EQ(std::u16string(buffer), c.answer) << c.utf8;
    }
}

TEST_F(DeviceLibrary, CommentsEndAtTheLineEnd)
{
    // Covers a comment on a line of its own, after a section header and after a value, with and
    // without a space behind the semicolon. The blanks before it must not become part of the name,
    // and an indented header or blanks around the equals sign must be accepted.
    answers("; answers\n[identity]   ; getDeviceName\nname=FARLIN_A6110     ; the name\n"
            "  [region]\nlcid = 0x409 ;decimal or hex\n");
    WCHAR buffer[64];
    ASSERT_TRUE(entry<TextFn>("getDeviceName")(buffer, 64));
    EXPECT_EQ(std::u16string(buffer), u"FARLIN_A6110");
    DWORD value = 0;
    ASSERT_TRUE(entry<DwordFn>("getLCID")(&value));
    EXPECT_EQ(value, 0x409u);
}

TEST_F(DeviceLibrary, SerialNumberHonoursTheCapacity)
{
    // 32 hexadecimal digits make 16 bytes.
    answers("[identity]\nserial=00112233445566778899aabbccddeeff\n");
    struct Case {
        DWORD capacity;
        BOOL result;
        DWORD length;
    };
    // The length goes in as the capacity and comes out as the serial's size, also when the call is
    // refused: 15 fails and reports 16. A capacity of 0 is not a refusal but still writes all 16
    // bytes, so the buffer must really have room for them.
    for (Case c : { Case { 0, TRUE, 16 }, Case { 260, TRUE, 16 }, Case { 16, TRUE, 16 }, Case { 15, FALSE, 16 } }) {
        BYTE buffer[260] = {};
        DWORD length = c.capacity;
        EXPECT_EQ(entry<SerialFn>("getDeviceSerialNumber")(buffer, &length), c.result) << c.capacity;
        EXPECT_EQ(length, c.length) << c.capacity;
        if (c.result) {
            EXPECT_EQ(buffer[0], 0x00);
            EXPECT_EQ(buffer[15], 0xff);
        }
    }
}

TEST_F(DeviceLibrary, SkuFeaturesRegionTimeAndFailures)
{
    answers("[sku]\nproject_code=PX6110\nsku_id=EU\n[features]\nhw3=1\nsw18=0\n[region]\nlcid=0x409\n"
            "[time]\nfirst_use=2014-03-05 07:08:09\n[gps]\ntype=6\n[fail]\nnames=getRegionVersion\n");
    WCHAR project[260], sku[10];
    // The last two texts are not wanted: a null buffer with size 0 is accepted and does not fail
    // the call.
    ASSERT_TRUE(entry<SkuFn>("getSKUSettings")(project, 260, sku, 10, nullptr, 0, nullptr, 0));
    EXPECT_EQ(std::u16string(project), u"PX6110");
    EXPECT_EQ(std::u16string(sku), u"EU");

    // Neither TRUE nor FALSE, so a call that succeeds without writing its answer fails the first
    // check.
    BOOL enabled = -1;
    ASSERT_TRUE(entry<FeatureFn>("isHWFeatureEnabled")(3, &enabled));
    EXPECT_EQ(enabled, TRUE);
    // Feature 2 is not in the ini text. That is an answer of FALSE from a call that succeeds,
    // unlike a missing text, for which the call itself fails.
    ASSERT_TRUE(entry<FeatureFn>("isHWFeatureEnabled")(2, &enabled));
    EXPECT_EQ(enabled, FALSE);
    ASSERT_TRUE(entry<FeatureFn>("isSWFeatureEnabled")(18, &enabled));
    EXPECT_EQ(enabled, FALSE);

    DWORD value = 0;
    ASSERT_TRUE(entry<DwordFn>("getLCID")(&value));
    EXPECT_EQ(value, 0x409u);
    EXPECT_FALSE(entry<DwordFn>("getRegionVersion")(&value)); // told to fail
    ASSERT_TRUE(entry<DwordFn>("getGPSType")(&value));
    EXPECT_EQ(value, 6u);

    FILETIME ft {};
    ASSERT_TRUE(entry<TimeFn>("readFirstUseTimeStore")(&ft));
    SYSTEMTIME st {};
    // FileTimeToSystemTime applies no time zone, so the hour 7 of the ini text has to come back as
    // 7.
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, 2014);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 5);
    EXPECT_EQ(st.wHour, 7);
    EXPECT_EQ(st.wMinute, 8);
    EXPECT_EQ(st.wSecond, 9);
}

TEST_F(DeviceLibrary, NullArgumentsAnswerFalse)
{
    // Name, serial and lcid are given, so those calls cannot fail for want of an answer, only for
    // the null pointer. The length of 0 is no reason either, as SerialNumberHonoursTheCapacity
    // shows.
    answers("[identity]\nname=X\nserial=00\n[region]\nlcid=1\n");
    DWORD length = 0;
    EXPECT_FALSE(entry<TextFn>("getDeviceName")(nullptr, 10));
    EXPECT_FALSE(entry<SerialFn>("getDeviceSerialNumber")(nullptr, &length));
    EXPECT_FALSE(entry<DwordFn>("getLCID")(nullptr));
    EXPECT_FALSE(entry<TimeFn>("readFirstUseTimeStore")(nullptr));
    EXPECT_FALSE(entry<FeatureFn>("isHWFeatureEnabled")(1, nullptr));
}

} // namespace

int main(int argc, char** argv)
{
    // A copy of the sample device with the library in \Windows; each test writes its answers.
    return test_root::runTests(argc, argv, [] {
        test_root::DeviceRoot made = test_root::DeviceRoot::sample("wince-devlib");
        // Has to be the path that SetUp loads.
        made.install(test_root::Installed::DeviceLibrary, u"\\Windows\\device.dll");
        return made;
    }, [](test_root::DeviceRoot& root) { g_root = &root; });
}
