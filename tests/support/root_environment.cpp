#include "root_environment.h"

#include <string>

#include <gtest/gtest.h>

namespace test_root {

DeviceRoot landscapeSample(std::string_view tag)
{
    DeviceRoot root = DeviceRoot::sample(tag);
    root.setDeviceIniSection("display", "width=480\nheight=272\n");
    return root;
}

DeviceRoot consoleSample(std::string_view tag, const ConsoleHost& host, std::string_view world)
{
    std::u16string folder(host.folder.begin(), host.folder.end()); // ASCII
    DeviceRoot root = DeviceRoot::sample(tag);
    root.install(Installed::Kavren)
        .makeFolder(folder)
        .setDeviceIniValue("programs", host.testProgram, std::string(host.folder) + "\\" + std::string(host.exe))
        .setWorld(world);
    return root;
}

int runTests(int argc, char** argv, const std::function<DeviceRoot()>& make, const std::function<void(DeviceRoot&)>& use)
{
    DeviceRoot root = DeviceRoot::forThisProgram(make);
    if (use)
        use(root);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace test_root
