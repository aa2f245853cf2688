// The library's events reaching Sorvane's main page, fired on the library's own threads:
// each shows its box from the page's thread, owned by the page, and changes nothing else.
#include <gtest/gtest.h>

#include "page_helpers.h"

namespace {

using sts::kPhone;
using sts::Sorvane;

// One event and the box it should bring up. The fire text is the kind of event, 1 or 0 for up or
// down (for pairing, success or failure), the device address and, for connections, a service code.
struct EventCase {
    const char* what;
    std::string fire; // after "fire "
    std::string box;  // empty: none
};

// GoogleTest finds this overload by the parameter's type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneEvents : public ::testing::TestWithParam<EventCase> {};

// The speaker is made the current device first, while the events that carry a known address name
// Phone One. An event that wrongly took over the current device or rebuilt the list would
// therefore show in the last checks.
TEST_P(SorvaneEvents, ShowTheirTextInABoxOfThePage)
{
    Sorvane app;
    sts::start(app);
    sts::record(app);
    app.select(1);
    app.click(1001);
    // The page's thread is noted before the event fires, to compare with the box's thread: the
    // event arrives on a library thread, but the box must come from the page's own.
    long long pageThread = -1;
    for (const auto& w : app.windows())
        if (w["hwnd"].asString() == app.mainDialog())
            pageThread = w["thread"].asInt();
    app.simOk("fire " + GetParam().fire + " wait");
    // The page needs time to handle what the event handed over; without this wait, the cases that
    // expect no box could pass before one appeared.
    app.idle();
    std::vector<sts::Json> boxes = app.boxes();
    if (GetParam().box.empty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]["text"].asString(), GetParam().box);
        EXPECT_EQ(boxes[0]["caption"].asString(), "Sorvane");
        EXPECT_EQ(boxes[0]["owner"].asString(), app.mainDialog());
        EXPECT_EQ(boxes[0]["thread"].asInt(), pageThread);
        app.answerBox();
    }
    // The list and the current device stay as they were.
    EXPECT_EQ(app.lineTexts(), (std::vector<std::string> { "Phone One", "Speaker" }));
    EXPECT_EQ(sts::currentDevice(app), sts::kSpeaker);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// Macros and not constants, because the tables join them to neighbouring string literals, as in
// "connect 1 " PHONE " 1".
#define PHONE "06:05:04:03:02:01"
#define NAMELESS "11:11:11:11:11:11"
// Codes 1 to 5 name a service in the text, while 6 has its own streaming texts without a device
// name. Codes 7, 9 and -1 bring up no box. A device without a name, or a null address, leaves the
// name empty, hence the two spaces in "with  And".
INSTANTIATE_TEST_SUITE_P(Connection, SorvaneEvents,
    ::testing::Values(EventCase { "HandsFreeUp", "connect 1 " PHONE " 1", "Connect  with Phone One And service is HF" },
        EventCase { "HandsFreeDown", "connect 0 " PHONE " 1", "Disconnect  with Phone One And service is HF" },
        EventCase { "AudioUp", "connect 1 " PHONE " 2", "Connect  with Phone One And service is A2DP" },
        EventCase { "AudioDown", "connect 0 " PHONE " 2", "Disconnect  with Phone One And service is A2DP" },
        EventCase { "InternetUp", "connect 1 " PHONE " 3", "Connect  with Phone One And service is Internet" },
        EventCase { "InternetDown", "connect 0 " PHONE " 3", "Disconnect  with Phone One And service is Internet" },
        EventCase { "FtpUp", "connect 1 " PHONE " 4", "Connect  with Phone One And service is Ftp" },
        EventCase { "FtpDown", "connect 0 " PHONE " 4", "Disconnect  with Phone One And service is Ftp" },
        EventCase { "SerialUp", "connect 1 " PHONE " 5", "Connect  with Phone One And service is SPP" },
        EventCase { "SerialDown", "connect 0 " PHONE " 5", "Disconnect  with Phone One And service is SPP" },
        EventCase { "StreamingStarts", "connect 1 " PHONE " 6", "A2DP streaming Start" },
        EventCase { "StreamingStops", "connect 0 " PHONE " 6", "A2DP streaming Over" },
        EventCase { "NamelessDevice", "connect 1 " NAMELESS " 1", "Connect  with  And service is HF" },
        EventCase { "NoAddress", "connect 1 null 5", "Connect  with  And service is SPP" },
        EventCase { "NfcShowsNothing", "connect 1 " PHONE " 7", "" },
        EventCase { "UnknownCodeShowsNothing", "connect 1 " PHONE " 9", "" },
        EventCase { "NegativeCodeShowsNothing", "connect 0 " PHONE " -1", "" }),
    [](const auto& info) { return std::string(info.param.what); });

// The success text ends in a space after the name, so a nameless device gives two spaces at the
// end. The failure text names no device.
INSTANTIATE_TEST_SUITE_P(Pairing, SorvaneEvents,
    ::testing::Values(EventCase { "Paired", "pair 1 " PHONE, "Paired with Phone One " },
        EventCase { "PairedNameless", "pair 1 " NAMELESS, "Paired with  " },
        EventCase { "PairFailed", "pair 0 " PHONE, "Pair Error!" }),
    [](const auto& info) { return std::string(info.param.what); });

// The pairing event is fired first, and neither box is answered until both are up, so the second
// event has to open its box while the first is still open.
TEST(SorvaneEventOrder, BoxesOfSeveralEventsStackInTheirOrder)
{
    Sorvane app;
    sts::start(app);
    app.simOk(std::string("fire pair 0 ") + kPhone);
    app.simOk(std::string("fire connect 1 ") + kPhone + " 1 wait");
    app.idle();
    std::vector<sts::Json> boxes = app.waitForBoxes(2);
    ASSERT_EQ(boxes.size(), 2u);
    // Topmost first: the later event's box lies on top.
    EXPECT_EQ(boxes[0]["text"].asString(), "Connect  with Phone One And service is HF");
    EXPECT_EQ(boxes[1]["text"].asString(), "Pair Error!");
    for (const auto& box : boxes) {
        // With two boxes open, each is answered by its own id, from the topmost down.
        app.must({ "answer", box["box"].asString(), "OK" });
        app.idle();
    }
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.closeWithOk(), 0);
}

} // namespace
