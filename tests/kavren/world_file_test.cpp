// The world file: the sample device's world reads cleanly; lines the library cannot use
// are skipped and named, the rest still counts.
#include <cstdlib>

#include "kavren_fixture.h"

namespace {

class WorldFile : public kt::KavrenTest {};

TEST_F(WorldFile, SampleDeviceWorldHasAPhoneAndAnAudioDevice)
{
    const char* source = std::getenv("WINCE_SOURCE_DIR");
    if (!source)
        GTEST_SKIP() << "WINCE_SOURCE_DIR names the source tree under CTest";
    std::string path = std::string(source) + "/devices/sample/bluetooth.world";
    command("reset " + path);
    std::string state = kt::control().command("state");
    EXPECT_EQ(state.find("world-problem"), std::string::npos) << state;
    ASSERT_EQ(KAVREN(Init)(), 0);
    const BYTE phone[6] = { 0x02, 0x7C, 0x51, 0xA4, 0x1E, 0x00 };
    const BYTE speaker[6] = { 0x9E, 0x33, 0xA0, 0x18, 0x0D, 0x00 };
    KAVREN_SERVICE_INFO services[8] = {};
    int count = 8;
    ASSERT_EQ(KAVREN(GetRemoteServices)(phone, services, &count), 0);
    EXPECT_EQ(services[0].serviceClass, 0x111F);
    count = 8;
    ASSERT_EQ(KAVREN(GetRemoteServices)(speaker, services, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(services[0].serviceClass, KAVREN_CLS_AUDIO_SOURCE);
}

TEST_F(WorldFile, BadLinesAreSkippedAndNamed)
{
    kt::useWorld("[adapter]\n"
                 "name = Still Here\n"
                 "address = not an address\n"
                 "[device 01:02:03]\n"
                 "name = lost\n"
                 "[device 06:05:04:03:02:01]\n"
                 "name = Kept\n"
                 "services = hf, teleport\n"
                 "dun_country = x | y\n"
                 "file = \\..\\escape.txt | 10\n"
                 "[nowhere]\n"
                 "orphan\n");
    std::string state = kt::control().command("state");
    for (const char* line : { "line 3: bad address", "line 4: a device section needs an address",
             "line 8: unknown service teleport", "line 9: dun_country = id | name", "line 10: bad file path",
             "line 11: unknown section [nowhere]", "line 12: no '=' in the line" })
        EXPECT_NE(state.find(line), std::string::npos) << line << "\n" << state;
    EXPECT_NE(state.find("device 06:05:04:03:02:01 \"Kept\""), std::string::npos);
    EXPECT_EQ(state.find("lost"), std::string::npos);
    WCHAR name[64] = {};
    ASSERT_EQ(KAVREN(GetLocalName)(name, 64), 0);
    EXPECT_EQ(std::u16string(name), u"Still Here");
}

TEST_F(WorldFile, MissingWorldIsAnEmptyWorld)
{
    std::string reply = kt::control().command("reset " + (kt::root() / "none.world").string());
    EXPECT_EQ(reply.rfind("ok no world file", 0), 0u) << reply;
    int count = -1;
    ASSERT_EQ(KAVREN(GetAllShortCuts)(nullptr, &count), 0);
    EXPECT_EQ(count, 0);
}

} // namespace
