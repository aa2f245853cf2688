// The calling conventions every console relies on: two-call arrays that never write past
// the caller's count, results and their codes, null arguments answered with failures,
// text encodings and address byte order.
#include <cstring>

#include "kavren_fixture.h"

namespace {

const BYTE kPhone[6] = { 1, 2, 3, 4, 5, 6 }; // 06:05:04:03:02:01
// Reads 0A:0B:0C:0D:0E:0F. This device is known but not paired, and does not offer hands-free.
const BYTE kSpeaker[6] = { 0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A };
// An address that no simulated device has, for the cases where the lookup must fail.
const BYTE kNobody[6] = { 0x99, 0x99, 0x99, 0x99, 0x99, 0x99 };

// The field size goes along because a name that fills its field may leave no room for a
// terminator.
std::string narrowField(const WCHAR* field, size_t chars)
{
    return kt::narrow(field, chars);
}

// ---- Two-call arrays ----------------------------------------------------------------

struct ArrayCase {
    // One array function in a form that a single test can drive: the records are passed as raw
    // bytes, and recordSize tells the test where one ends and the next begins.
    const char* name;
    const char* setup; // control command run first ("" for none)
    size_t recordSize;
    int expectedCount;
    // With a null buffer it asks for the number of records; with a buffer, *count holds the room
    // on entry and the number written on return.
    int (*fetch)(void* buffer, int* count);
    // Joins the telling fields of a record into one text, so that a wrong field offset or size
    // shows as a readable difference.
    std::string (*first)(const void* record); // the first record, shown
    const char* expectedFirst;
};

void PrintTo(const ArrayCase& c, std::ostream* os)
{
    *os << c.name;
}

const ArrayCase kArrays[] = {
    { "GetAllShortCuts", "", sizeof(KAVREN_DEVICE_INFO), 1,
        [](void* b, int* c) { return KAVREN(GetAllShortCuts)(static_cast<KAVREN_DEVICE_INFO*>(b), c); },
        [](const void* r) {
            // Address and name together show that the byte order and the field after the address
            // are both right.
            auto d = static_cast<const KAVREN_DEVICE_INFO*>(r);
            return kt::addressText(d->addr) + " " + narrowField(d->name, 64);
        },
        "06:05:04:03:02:01 Phone One" },
    { "GetRemoteServices", "", sizeof(KAVREN_SERVICE_INFO), 6,
        [](void* b, int* c) {
            // The test fetches four times, so Init() runs four times as well. Its result is not
            // looked at; what counts is that the stack is running when the services are asked for.
            KAVREN(Init)();
            return KAVREN(GetRemoteServices)(kPhone, static_cast<KAVREN_SERVICE_INFO*>(b), c);
        },
        [](const void* r) {
            auto s = static_cast<const KAVREN_SERVICE_INFO*>(r);
            // 4383 is 0x111F, the standard Bluetooth service class for a hands-free audio gateway.
            return std::to_string(s->serviceClass) + " " + narrowField(s->name, 80);
        },
        "4383 Hands-Free Audio Gateway" },
    { "DUNGetCountry", "", sizeof(KAVREN_DUN_ITEM), 3,
        [](void* b, int* c) { return KAVREN(DUNGetCountry)(static_cast<KAVREN_DUN_ITEM*>(b), c); },
        [](const void* r) {
            auto d = static_cast<const KAVREN_DUN_ITEM*>(r);
            return std::to_string(d->id) + " " + narrowField(d->name, 64);
        },
        "44 United Kingdom" },
    { "DUNGetProvider", "", sizeof(KAVREN_DUN_ITEM), 2,
        [](void* b, int* c) { return KAVREN(DUNGetProvider)(44, static_cast<KAVREN_DUN_ITEM*>(b), c); },
        [](const void* r) {
            // The provider belongs to country 44 from the row before. Its id, 4401, is the one
            // later handed to DUNGetParams.
            auto d = static_cast<const KAVREN_DUN_ITEM*>(r);
            return std::to_string(d->id) + " " + narrowField(d->name, 64);
        },
        "4401 Example Mobile" },
    { "PIMGetContacts", "mode scripted", sizeof(KAVREN_CONTACT), 3,
        [](void* b, int* c) { return KAVREN(PIMGetContacts)(static_cast<KAVREN_CONTACT*>(b), c); },
        [](const void* r) {
            auto k = static_cast<const KAVREN_CONTACT*>(r);
            // Three different numbers, so that swapped number fields are noticed.
            return narrowField(k->name, 32) + "|" + narrowField(k->homeNumber, 41) + "|"
                + narrowField(k->workNumber, 41) + "|" + narrowField(k->cellNumber, 41);
        },
        "Ann|111|222|333" },
    { "PIMGetCalllogs", "mode scripted", sizeof(KAVREN_CALLLOG_ITEM), 3,
        [](void* b, int* c) { return KAVREN(PIMGetCalllogs)(static_cast<KAVREN_CALLLOG_ITEM*>(b), c); },
        [](const void* r) {
            auto k = static_cast<const KAVREN_CALLLOG_ITEM*>(r);
            return narrowField(k->name, 32) + "|" + narrowField(k->number, 41);
        },
        "Ann|333" },
    { "GetPhoneList", "mode scripted", sizeof(KAVREN_PHONE_INFO), 2,
        [](void* b, int* c) { return KAVREN(GetPhoneList)(static_cast<KAVREN_PHONE_INFO*>(b), c); },
        [](const void* r) {
            auto p = static_cast<const KAVREN_PHONE_INFO*>(r);
            // Nothing after the bar: the first phone has an empty entry name.
            return narrowField(p->name, 64) + "|" + narrowField(p->entryName, 64);
        },
        "Phone One|" },
    { "PIMGetOppContacts", "mode scripted", sizeof(KAVREN_OPP_CONTACT), 1,
        [](void* b, int* c) { return KAVREN(PIMGetOppContacts)(static_cast<KAVREN_OPP_CONTACT*>(b), c); },
        [](const void* r) {
            auto o = static_cast<const KAVREN_OPP_CONTACT*>(r);
            // Fields 7 and 8 are neighbours, one filled and one empty, so text running over from
            // one field into the next would show.
            return narrowField(o->fields[0], 255) + "|" + narrowField(o->fields[7], 255) + "|"
                + narrowField(o->fields[8], 255);
        },
        "Cleo|s7|" },
};

class TwoCall : public kt::KavrenTest, public ::testing::WithParamInterface<ArrayCase> {};

TEST_P(TwoCall, CountThenRecordsNeverMoreThanAskedFor)
{
    const ArrayCase& c = GetParam();
    // Contacts, call logs, phones and received cards need scripted mode first; the other rows work
    // on the library as the fixture leaves it.
    if (*c.setup)
        command(c.setup);
    // A count no function would report, so an untouched variable cannot pass for an answer.
    int count = -7;
    ASSERT_EQ(c.fetch(nullptr, &count), 0);
    ASSERT_EQ(count, c.expectedCount);

    // Room for all records and one more, whose bytes must stay as they were.
    std::vector<BYTE> buffer((static_cast<size_t>(count) + 1) * c.recordSize, 0xA5);
    // The part to be filled starts as zeros, which leaves the pattern in the guard record alone.
    std::memset(buffer.data(), 0, static_cast<size_t>(count) * c.recordSize);
    // A separate variable, because the call writes to it and count is still needed for the offsets
    // below.
    int asked = count;
    ASSERT_EQ(c.fetch(buffer.data(), &asked), 0);
    EXPECT_EQ(asked, c.expectedCount);
    EXPECT_EQ(c.first(buffer.data()), c.expectedFirst);
    // ASSERT stops at the first damaged byte; an overwritten record would otherwise give a message
    // for each of its bytes.
    for (size_t i = static_cast<size_t>(count) * c.recordSize; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xA5) << "byte " << i << " past the records was written";

    // A smaller count gets that many records and the count says so.
    std::vector<BYTE> small(c.recordSize * 2, 0xA5);
    std::memset(small.data(), 0, c.recordSize);
    // For the six services this asks for one of six: the call must succeed with the first record
    // instead of failing for lack of room or reporting the total. Where there is just one record,
    // it is the same as asking for all.
    int one = 1;
    ASSERT_EQ(c.fetch(small.data(), &one), 0);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(c.first(small.data()), c.expectedFirst);
    for (size_t i = c.recordSize; i < small.size(); ++i)
        ASSERT_EQ(small[i], 0xA5);

    // A count of zero writes nothing.
    int zero = 0;
    // The buffer is not null, so this is no question for the count: the answer stays 0 and not the
    // total. It points at the second record, which still holds the pattern.
    ASSERT_EQ(c.fetch(small.data() + c.recordSize, &zero), 0);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(small[c.recordSize], 0xA5);
}

INSTANTIATE_TEST_SUITE_P(Arrays, TwoCall, ::testing::ValuesIn(kArrays),
    [](const ::testing::TestParamInfo<ArrayCase>& info) { return std::string(info.param.name); });

// ---- Null and out-of-range arguments ---------------------------------------------------

struct BadCall {
    // One call that must be refused and the code it must give. The name becomes part of the test's
    // name, so it may hold letters, digits and underscores.
    const char* name;
    // A plain function pointer, so the rows below can use globals or their own locals but capture
    // nothing.
    int (*call)();
    int expected;
};

void PrintTo(const BadCall& c, std::ostream* os)
{
    *os << c.name;
}

// Valid targets for the arguments that are not the point of a row, global because the lambdas
// cannot capture. The library may write to them, and no test looks at what they hold.
WCHAR g_text[300];
char g_bytes[300];
int g_count = 5;

// No row starts the stack, which is why Connect with good arguments ends in KAVREN_ERROR. The
// questions IsPairDevice and IsConnected answer null with a plain 0, meaning no, instead of an
// error code. DUNGetParams without any output strings is the one row that succeeds: each of the
// five may be left out.
const BadCall kBadCalls[] = {
    { "SetIntegrateTL_3", [] { return KAVREN(SetIntegrateTL)(3); }, KAVREN_PARAM_INVALID },
    { "GetSofewareVersion_null", [] { return KAVREN(GetSofewareVersion)(nullptr); }, KAVREN_PARAM_INVALID },
    { "GetDefaultPinCode_null_pin", [] { return KAVREN(GetDefaultPinCode)(nullptr, &g_count); }, KAVREN_PARAM_INVALID },
    { "GetDefaultPinCode_null_size", [] { return KAVREN(GetDefaultPinCode)(g_bytes, nullptr); }, KAVREN_PARAM_INVALID },
    { "GetDefaultPinCode_zero_size",
        [] {
            // A local zero, because g_count is shared and other rows pass it as a usable count.
            int zero = 0;
            return KAVREN(GetDefaultPinCode)(g_bytes, &zero);
        },
        KAVREN_PARAM_INVALID },
    { "SetDefaultPinCode_null", [] { return KAVREN(SetDefaultPinCode)(nullptr, 260); }, KAVREN_PARAM_INVALID },
    { "SetDefaultPinCode_empty", [] { return KAVREN(SetDefaultPinCode)("", 260); }, KAVREN_PARAM_INVALID },
    { "SetDefaultPinCode_17_bytes", [] { return KAVREN(SetDefaultPinCode)("12345678901234567", 260); },
        KAVREN_PARAM_INVALID },
    { "GetLocalName_null", [] { return KAVREN(GetLocalName)(nullptr, 64); }, KAVREN_PARAM_INVALID },
    { "GetLocalName_no_room", [] { return KAVREN(GetLocalName)(g_text, 0); }, KAVREN_PARAM_INVALID },
    { "SetLocalName_null", [] { return KAVREN(SetLocalName)(nullptr); }, KAVREN_PARAM_INVALID },
    { "SetLocalName_empty", [] { return KAVREN(SetLocalName)(u""); }, KAVREN_PARAM_INVALID },
    { "GetLocalBTAddr_null", [] { return KAVREN(GetLocalBTAddr)(nullptr); }, KAVREN_PARAM_INVALID },
    { "DeviceDiscovery_null", [] { return KAVREN(DeviceDiscovery)(nullptr); }, KAVREN_PARAM_INVALID },
    { "PairDevice_null", [] { return KAVREN(PairDevice)(nullptr); }, KAVREN_PARAM_INVALID },
    { "IsPairDevice_null", [] { return KAVREN(IsPairDevice)(nullptr); }, 0 },
    { "UnPairDevice_null", [] { return KAVREN(UnPairDevice)(nullptr); }, KAVREN_PARAM_INVALID },
    { "UnPairDevice_unknown", [] { return KAVREN(UnPairDevice)(kNobody); }, KAVREN_ERROR },
    { "GetRemoteName_null_address", [] { return KAVREN(GetRemoteName)(nullptr, g_text); }, KAVREN_PARAM_INVALID },
    { "GetRemoteName_null_buffer", [] { return KAVREN(GetRemoteName)(kPhone, nullptr); }, KAVREN_PARAM_INVALID },
    { "GetRemoteName_unknown", [] { return KAVREN(GetRemoteName)(kNobody, g_text); }, KAVREN_ERROR },
    { "GetRemoteServices_null_count", [] { return KAVREN(GetRemoteServices)(kPhone, nullptr, nullptr); },
        KAVREN_PARAM_INVALID },
    { "GetRemoteServices_null_address", [] { return KAVREN(GetRemoteServices)(nullptr, nullptr, &g_count); },
        KAVREN_PARAM_INVALID },
    { "Connect_null", [] { return KAVREN(Connect)(nullptr, KAVREN_SVC_HF); }, KAVREN_PARAM_INVALID },
    { "Connect_unknown_service", [] { return KAVREN(Connect)(kPhone, 0x77); }, KAVREN_PARAM_INVALID },
    { "Connect_stack_stopped", [] { return KAVREN(Connect)(kPhone, KAVREN_SVC_HF); }, KAVREN_ERROR },
    { "Disconnect_null", [] { return KAVREN(Disconnect)(nullptr, KAVREN_SVC_HF); }, KAVREN_PARAM_INVALID },
    { "Disconnect_not_connected", [] { return KAVREN(Disconnect)(kPhone, KAVREN_SVC_HF); }, KAVREN_NO_CONN },
    { "IsConnected_null", [] { return KAVREN(IsConnected)(nullptr, KAVREN_SVC_HF); }, 0 },
    { "GetAllShortCuts_null_count", [] { return KAVREN(GetAllShortCuts)(nullptr, nullptr); }, KAVREN_PARAM_INVALID },
    { "GetModuleString_null", [] { return KAVREN(GetModuleString)(nullptr, 10); }, KAVREN_PARAM_INVALID },
    { "HFAP_Dial_null", [] { return KAVREN(HFAP_Dial)(nullptr, 5); }, KAVREN_PARAM_INVALID },
    { "HFAP_Dial_zero_length", [] { return KAVREN(HFAP_Dial)("123", 0); }, KAVREN_PARAM_INVALID },
    { "HFAP_Dial_negative_length", [] { return KAVREN(HFAP_Dial)("123", -1); }, KAVREN_PARAM_INVALID },
    { "HFAP_Dial_no_link", [] { return KAVREN(HFAP_Dial)("123", 3); }, KAVREN_NO_CONN },
    { "HFAP_TransmitDTMFCode_letter", [] { return KAVREN(HFAP_TransmitDTMFCode)('x'); }, KAVREN_PARAM_INVALID },
    { "HFAP_AnswerCall_no_link", [] { return KAVREN(HFAP_AnswerCall)(); }, KAVREN_NO_CONN },
    { "GetSignalBattch_null", [] { return KAVREN(GetSignalBattch)(nullptr, nullptr); }, KAVREN_PARAM_INVALID },
    { "GetCurrentPhoneID_null", [] { return KAVREN(GetCurrentPhoneID)(nullptr); }, KAVREN_PARAM_INVALID },
    { "PIMGetContacts_null_count", [] { return KAVREN(PIMGetContacts)(nullptr, nullptr); }, KAVREN_PARAM_INVALID },
    { "PIMGetContacts_nothing_downloaded", [] { return KAVREN(PIMGetContacts)(nullptr, &g_count); }, KAVREN_ERROR },
    { "PIMGetCalllogs_null_count", [] { return KAVREN(PIMGetCalllogs)(nullptr, nullptr); }, KAVREN_PARAM_INVALID },
    { "GetPhoneList_null_count", [] { return KAVREN(GetPhoneList)(nullptr, nullptr); }, KAVREN_PARAM_INVALID },
    { "PIMGetOppContacts_null_count", [] { return KAVREN(PIMGetOppContacts)(nullptr, nullptr); },
        KAVREN_PARAM_INVALID },
    { "PIMStartUpdateCalllogEx_kind_3", [] { return KAVREN(PIMStartUpdateCalllogEx)(3); }, KAVREN_PARAM_INVALID },
    { "PIMGetContactName_null", [] { return KAVREN(PIMGetContactName)(nullptr, nullptr, 0); }, KAVREN_PARAM_INVALID },
    { "DUNGetCountry_null_count", [] { return KAVREN(DUNGetCountry)(nullptr, nullptr); }, KAVREN_PARAM_INVALID },
    { "DUNGetProvider_unknown_country", [] { return KAVREN(DUNGetProvider)(0xFFFFFFFFu, nullptr, &g_count); },
        KAVREN_PARAM_INVALID },
    { "DUNGetParams_unknown_provider",
        [] { return KAVREN(DUNGetParams)(0xFFFFFFFFu, g_text, g_text, g_text, g_text, g_text); },
        KAVREN_PARAM_INVALID },
    { "DUNGetParams_null_strings",
        [] { return KAVREN(DUNGetParams)(4401, nullptr, nullptr, nullptr, nullptr, nullptr); }, KAVREN_SUCCESS },
    { "DUNConnect_null", [] { return KAVREN(DUNConnect)(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
        KAVREN_PARAM_INVALID },
    { "DUNConnect_no_number", [] { return KAVREN(DUNConnect)(kPhone, u"", u"", u"", u"", u""); },
        KAVREN_PARAM_INVALID },
    { "FTPGetRemoteFileList_null_callback", [] { return KAVREN(FTPGetRemoteFileList)(nullptr, nullptr, 0); },
        KAVREN_PARAM_INVALID },
    { "FTPGetRemoteFileList_bad_mode", [] { return KAVREN(FTPGetRemoteFileList)(nullptr, kt::recordListing, 9); },
        KAVREN_PARAM_INVALID },
    { "FTPGetRemoteFileList_no_link", [] { return KAVREN(FTPGetRemoteFileList)(nullptr, kt::recordListing, 0); },
        KAVREN_NO_CONN },
    { "FTPDownLoadFile_null", [] { return KAVREN(FTPDownLoadFile)(nullptr, nullptr); }, KAVREN_PARAM_INVALID },
    { "FTPDownLoadFile_climbing_name", [] { return KAVREN(FTPDownLoadFile)(u"..\\a.txt", u"\\a.txt"); },
        KAVREN_PARAM_INVALID },
    { "FTPPutFile_null", [] { return KAVREN(FTPPutFile)(nullptr, nullptr); }, KAVREN_PARAM_INVALID },
    { "FTPNewFolder_null", [] { return KAVREN(FTPNewFolder)(nullptr); }, KAVREN_PARAM_INVALID },
    { "FTPNewFolder_dotdot", [] { return KAVREN(FTPNewFolder)(u".."); }, KAVREN_PARAM_INVALID },
    { "FTPDeleteFile_null", [] { return KAVREN(FTPDeleteFile)(nullptr); }, KAVREN_PARAM_INVALID },
    { "FTPCancelTransfer_idle", [] { return KAVREN(FTPCancelTransfer)(); }, KAVREN_ERROR },
    { "SetDefaultPath_null", [] { return KAVREN(SetDefaultPath)(nullptr); }, KAVREN_PARAM_INVALID },
    { "GetDefaultPath_null", [] { return KAVREN(GetDefaultPath)(nullptr); }, KAVREN_PARAM_INVALID },
    { "GetSavePath_null", [] { return KAVREN(GetSavePath)(nullptr, 10); }, KAVREN_PARAM_INVALID },
    { "OPPPushContact_null", [] { return KAVREN(OPPPushContact)(nullptr, nullptr); }, KAVREN_PARAM_INVALID },
    { "SendDataToHostController_null", [] { return KAVREN(SendDataToHostController)(4, nullptr); },
        KAVREN_PARAM_INVALID },
    { "SendDataToHostController_short",
        [] {
            // Three bytes end before the length byte, which is the fourth in the packets below.
            static const BYTE packet[] = { 0x01, 0x03, 0x0C };
            return KAVREN(SendDataToHostController)(3, packet);
        },
        KAVREN_PARAM_INVALID },
    { "SendDataToHostController_length_mismatch",
        [] {
            // The fourth byte announces 2 bytes of parameters, so the packet should have 4 + 2 = 6
            // bytes; 5 are given.
            static const BYTE packet[] = { 0x01, 0x1A, 0x0C, 0x02, 0x03 };
            return KAVREN(SendDataToHostController)(5, packet);
        },
        KAVREN_PARAM_INVALID },
    { "VendorCommand_null", [] { return KAVREN(VendorCommand)(2, nullptr, nullptr); }, KAVREN_PARAM_INVALID },
    { "VendorCommand_unknown_kind",
        [] {
            // The first eight bytes are those of the request accepted in
            // VendorRequestIsAnsweredInTheResponseOnly, and the rest are zero. What is refused
            // here is the kind, 5.
            static const BYTE request[22] = { 0, 0, 0x13, 0xC2, 2, 0, 9, 0 };
            return KAVREN(VendorCommand)(5, request, nullptr);
        },
        KAVREN_PARAM_INVALID },
    { "ExcuteCmd_null", [] { return KAVREN(ExcuteCmd)(nullptr); }, KAVREN_PARAM_INVALID },
    { "ExcuteCmd_unsupported", [] { return KAVREN(ExcuteCmd)(u"reboot"); }, KAVREN_ERROR },
};

// Each row is a test of its own, so one wrong code does not hide the others.
class BadArguments : public kt::KavrenTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(BadArguments, AnsweredWithTheContractsFailure)
{
    // The call is made once, as the journal check below looks at the newest entry.
    EXPECT_EQ(GetParam().call(), GetParam().expected);
    // The journal has the call, whole, with its result.
    auto journal = kt::control().journal();
    // back() on an empty journal would be undefined, so the test has to stop here in that case.
    ASSERT_FALSE(journal.empty());
    // The journal writes the result after " = ", so even a refused call must be entered with its
    // code, such as " = 0" for IsPairDevice with null.
    EXPECT_NE(journal.back().text.find(" = " + std::to_string(GetParam().expected)), std::string::npos)
        << journal.back().text;
}

INSTANTIATE_TEST_SUITE_P(Calls, BadArguments, ::testing::ValuesIn(kBadCalls),
    [](const ::testing::TestParamInfo<BadCall>& info) { return std::string(info.param.name); });

// ---- Results with a meaning of their own ------------------------------------------------

class Results : public kt::KavrenTest {};

TEST_F(Results, ConnectAnswersFiveWhenTheServiceIsUp)
{
    // Without a running stack the same Connect gives KAVREN_ERROR, as the table above shows.
    ASSERT_EQ(KAVREN(Init)(), 0);
    EXPECT_EQ(KAVREN(Connect)(kPhone, KAVREN_SVC_HF), 0);
    // The second call is identical to the first. A caller that takes any nonzero result for a
    // failure would misread this one, since the service is up.
    EXPECT_EQ(KAVREN(Connect)(kPhone, KAVREN_SVC_HF), KAVREN_ALREADY_CONNECTED);
    // A service the device does not offer, and a device that is not there.
    EXPECT_EQ(KAVREN(Connect)(kSpeaker, KAVREN_SVC_HF), KAVREN_ERROR);
    EXPECT_EQ(KAVREN(Connect)(kNobody, KAVREN_SVC_HF), KAVREN_ERROR);
}

TEST_F(Results, PairDeviceAnswersThirteenWhenAlreadyPaired)
{
    ASSERT_EQ(KAVREN(Init)(), 0);
    // The phone is paired from the start, so no pairing has to be made first. The speaker below is
    // the counterpart that is not.
    EXPECT_EQ(KAVREN(PairDevice)(kPhone), KAVREN_ALREADY_PAIRED);
    EXPECT_EQ(KAVREN(IsPairDevice)(kPhone), 1);
    EXPECT_EQ(KAVREN(IsPairDevice)(kSpeaker), 0);
}

TEST_F(Results, UnInitFailsWhenTheStackIsNotRunning)
{
    EXPECT_EQ(KAVREN(UnInit)(), KAVREN_ERROR);
    EXPECT_EQ(KAVREN(Init)(), 0);
    EXPECT_EQ(KAVREN(UnInit)(), 0);
    // One UnInit() undoes one Init() completely, so a second one finds nothing running and fails
    // just like the first call above.
    EXPECT_EQ(KAVREN(UnInit)(), KAVREN_ERROR);
}

TEST_F(Results, ClientPortOnlyWhileTheSerialLinkIsUp)
{
    ASSERT_EQ(KAVREN(Init)(), 0);
    // 0 stands for no port. It is checked before the link and after it, so a port number that
    // stays behind after Disconnect is noticed.
    EXPECT_EQ(KAVREN(GetClientPort)(), 0);
    ASSERT_EQ(KAVREN(Connect)(kPhone, KAVREN_SVC_SPP), 0);
    EXPECT_EQ(KAVREN(GetClientPort)(), 7);
    ASSERT_EQ(KAVREN(Disconnect)(kPhone, KAVREN_SVC_SPP), 0);
    EXPECT_EQ(KAVREN(GetClientPort)(), 0);
}

// ---- Encodings and byte order ------------------------------------------------------------

class Encodings : public kt::KavrenTest {};

TEST_F(Encodings, PinGoesInAsAnsiAndComesBackAsUtf8)
{
    char pin[260] = {};
    // In and out: the size of the buffer on entry, the length of the text without its terminator
    // on return.
    int capacity = sizeof pin;
    ASSERT_EQ(KAVREN(GetDefaultPinCode)(pin, &capacity), 0);
    EXPECT_STREQ(pin, "0000");
    EXPECT_EQ(capacity, 4);

    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // "\xE912" would be one oversized character.
    char ansi[260] = "\xE9" "12"; // é in code page 1252
    // 260 is the size of the buffer, not the length of the PIN, so the library has to find the end
    // at the terminator.
    ASSERT_EQ(KAVREN(SetDefaultPinCode)(ansi, 260), 0);
    std::memset(pin, 0, sizeof pin);
    // The first call left 4 here. The new PIN is 4 bytes long as UTF-8 and needs a fifth for the
    // terminator, so it would come back cut.
    capacity = sizeof pin;
    ASSERT_EQ(KAVREN(GetDefaultPinCode)(pin, &capacity), 0);
    // Three characters went in and four bytes come out: 0xE9 becomes 0xC3 0xA9, and the digits
    // stay as they are.
    EXPECT_STREQ(pin, "\xC3\xA9" "12");
}

TEST_F(Encodings, PinIsCutToTheCallersBufferWithATerminator)
{
    char pin[3];
    // Without this fill, a terminator the library forgot to write could be there by chance.
    std::memset(pin, 'x', sizeof pin);
    int capacity = 3;
    ASSERT_EQ(KAVREN(GetDefaultPinCode)(pin, &capacity), 0);
    // A buffer of 3 takes two digits and the terminator. The length is given to both strings
    // because the zero at the end is part of the comparison.
    EXPECT_EQ(std::string(pin, 3), std::string("00\0", 3));
}

TEST_F(Encodings, NamesAreUtf16AndCutToTheirField)
{
    // Seven characters, three of them outside ASCII and two outside code page 1252, so a detour
    // through the ANSI code page would lose some.
    const WCHAR name[] = u"Caf\u00e9 \u6771\u4eac";
    ASSERT_EQ(KAVREN(SetLocalName)(name), 0);
    WCHAR out[64] = {};
    ASSERT_EQ(KAVREN(GetLocalName)(out, 64), 0);
    EXPECT_EQ(std::u16string(out), std::u16string(name));

    WCHAR small[4];
    std::fill(std::begin(small), std::end(small), u'x');
    ASSERT_EQ(KAVREN(GetLocalName)(small, 4), 0);
    // Room for 4 gives three characters and the terminator, and the name ends before its first
    // accented letter.
    EXPECT_EQ(std::u16string(small, 4), std::u16string(u"Caf\0", 4));

    // A name longer than the field is accepted, not refused. It comes back as 63 characters, which
    // with the terminator fill the 64.
    std::u16string longName(100, u'n');
    ASSERT_EQ(KAVREN(SetLocalName)(longName.c_str()), 0);
    ASSERT_EQ(KAVREN(GetLocalName)(out, 64), 0);
    EXPECT_EQ(std::u16string(out).size(), 63u);
}

TEST_F(Encodings, AddressByteZeroIsTheLeastSignificant)
{
    BYTE addr[6] = {};
    ASSERT_EQ(KAVREN(GetLocalBTAddr)(addr), 0);
    // Read from the last byte to the first, this is 00:11:22:33:44:55.
    const BYTE expected[6] = { 0x55, 0x44, 0x33, 0x22, 0x11, 0x00 };
    EXPECT_EQ(std::memcmp(addr, expected, 6), 0);
    WCHAR name[64] = {};
    // The lookup works with kPhone's bytes in the same order, so addresses passed in follow the
    // rule as well as those passed out.
    ASSERT_EQ(KAVREN(GetRemoteName)(kPhone, name), 0);
    EXPECT_EQ(std::u16string(name), u"Phone One");
}

TEST_F(Encodings, UnknownDeviceGetsAnEmptyName)
{
    WCHAR name[64];
    // The buffer starts full of 'x', so the empty name has to come from the call. A console that
    // shows the name without looking at the result then shows nothing instead of stale text.
    std::fill(std::begin(name), std::end(name), u'x');
    EXPECT_EQ(KAVREN(GetRemoteName)(kNobody, name), KAVREN_ERROR);
    EXPECT_EQ(name[0], 0);
}

TEST_F(Encodings, DialUpParametersFillTheFiveStrings)
{
    WCHAR texts[5][KAVREN_DUN_TEXT_CHARS] = {};
    // 4401 is the id that DUNGetProvider lists for country 44. The five outputs carry no sizes, so
    // each buffer must have the full KAVREN_DUN_TEXT_CHARS.
    ASSERT_EQ(KAVREN(DUNGetParams)(4401, texts[0], texts[1], texts[2], texts[3], texts[4]), 0);
    EXPECT_EQ(std::u16string(texts[0]), u"*99#");
    EXPECT_EQ(std::u16string(texts[1]), u"web");
    EXPECT_EQ(std::u16string(texts[2]), u"secret");
    EXPECT_EQ(std::u16string(texts[3]), u"");
    EXPECT_EQ(std::u16string(texts[4]), u"+CGDCONT=1,\"IP\",\"internet\"");
}

// ---- The radio test page's packets -------------------------------------------------------

class Controller : public kt::KavrenTest {};

TEST_F(Controller, TxTestPacketIsAcceptedAndSetsTheFrequency)
{
    // The fourth byte, 0x13, announces 19 more, and 4 + 19 gives the 23 passed to the call.
    const BYTE packet[23] = { 0x01, 0x00, 0xFC, 0x13, 0xC2, 0x02, 0x00, 0x09, 0x00, 0x04, 0x00, 0x04, 0x50, 0x00,
        0x00, 0x01, 0x00, 0x89, 0x09, 0x3F, 0xFF, 0x00, 0x00 };
    EXPECT_EQ(KAVREN(SendDataToHostController)(23, packet), 0);
    // The frequency is in the packet with its low byte first: 0x89, 0x09 is 0x0989, which is 2441.
    EXPECT_NE(kt::control().command("state").find("tx-frequency=2441"), std::string::npos);
    auto journal = kt::control().journal();
    // The packet is still the newest entry although a control command came in between, so control
    // commands do not go into the journal. The bytes are expected in full, none left out.
    EXPECT_NE(journal.back().text.find("packet=01 00 FC 13 C2 02 00 09 00 04 00 04 50 00 00 01 00 89 09 3F FF 00 00"),
        std::string::npos)
        << journal.back().text;
}

TEST_F(Controller, VendorRequestIsAnsweredInTheResponseOnly)
{
    const BYTE request[22] = { 0x00, 0x00, 0x13, 0xC2, 0x02, 0x00, 0x09, 0x00, 0x00, 0x00, 0x03, 0x70, 0x00, 0x00,
        0xF6, 0x01, 0x01, 0x00, 0x00, 0x00, 0x1D, 0x00 };
    // Two leading bytes, the 0x13 bytes of the answer, and four more as a guard: 25 in all.
    BYTE response[2 + 0x13 + 4];
    std::memset(response, 0xEE, sizeof response);
    // A value unlike the fill, so that a write to byte 0 shows whichever of the two it resembles.
    response[0] = 0x77;
    ASSERT_EQ(KAVREN(VendorCommand)(KAVREN_VENDOR_REQUEST, request, response), 0);
    EXPECT_EQ(response[0], 0x77); // not the library's
    EXPECT_EQ(response[1], 0x13);
    EXPECT_EQ(response[2], BCCMD_GETRESP);
    // The answer starts at response[2], so these two are its bytes 6 and 7. They repeat
    // request[10] and request[11], 0x03 and 0x70.
    EXPECT_EQ(response[2 + 6], 0x03); // the variable id comes back
    EXPECT_EQ(response[2 + 7], 0x70);
    // Bytes 21 to 24 are the guard: an answer longer than the length it states would change them.
    for (size_t i = 2 + 0x13; i < sizeof response; ++i)
        EXPECT_EQ(response[i], 0xEE) << "byte " << i;
    // The request also changed the state: 0xF6, 0x01 in it is the key 0x01F6, low byte first, and
    // 0x1D is the value 29.
    EXPECT_NE(kt::control().command("state").find("ps0x01F6=29"), std::string::npos);

    const BYTE reset[22] = { 0x00, 0x00, 0x13, 0xC2, 0x02, 0x00, 0x09, 0x00, 0x01, 0x00, 0x02, 0x40 };
    // A warm reset is accepted without a response buffer, so null is not an error for this kind.
    // That it was carried out shows in the counter.
    EXPECT_EQ(KAVREN(VendorCommand)(KAVREN_VENDOR_WARM_RESET, reset, nullptr), 0);
    EXPECT_NE(kt::control().command("state").find("warm-resets=1"), std::string::npos);
}

} // namespace
