#include "vantorel_run.h"

#include <gtest/gtest.h>

namespace vts {

namespace {
const console_run::Program kVantorel { "vantorel", u"\\My Flash Disk\\Vantorel", "vt", 1001 };
}

Vantorel::Vantorel(const Device& device) : console_run::Console(kVantorel, device) {}

void start(Vantorel& app)
{
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.click(1000);
    ASSERT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });
}

void startWithPhone(Vantorel& app)
{
    start(app);
    if (::testing::Test::HasFatalFailure())
        return;
    app.simOk("fire connect 1 06:05:04:03:02:01 1 wait");
    app.idle();
    ASSERT_TRUE(app.enabled(1004));
}

std::string openHandFree(Vantorel& app)
{
    startWithPhone(app);
    app.click(1004);
    return app.waitForWindow(kHandFreeTemplate);
}

} // namespace vts
