// Runs the platform library's tests on a device root of their own.
#include <gtest/gtest.h>
#include <test_device_root.h>

namespace {

// Not the sample device: its device settings (found through paths.xml) put the start-up
// probe on the shared heap, and the tests count on two cards and these memory and volume
// figures.
test_root::DeviceRoot layOutDevice()
{
    test_root::DeviceRoot root = test_root::DeviceRoot::empty("wince-platform");
    for (const char16_t* folder : { u"\\My Flash Disk", u"\\Windows", u"\\Storage Card", u"\\Big Card" })
        root.makeFolder(folder);
    root.setRegistry("REGEDIT4\r\n\r\n")
        .setDeviceIni("[platform]\n"
                      "type=PocketPC\n"
                      "ansi_code_page=1252\n"
                      "[memory]\n"
                      "total_phys=67108864\n"
                      "avail_phys=41943040\n"
                      "total_virtual=33554432\n"
                      "avail_virtual=25165824\n"
                      "store_pages=4096\n"
                      "ram_pages=12288\n"
                      "page_size=4096\n"
                      "[volumes]\n"
                      "My Flash Disk=268435456,134217728\n"
                      "Storage Card=104857600,52428800\n"
                      "Big Card=4294967296,1073741824\n");
    return root;
}

} // namespace

int main(int argc, char** argv)
{
    // Death-test children re-run this program: they inherit the parent's device root.
    test_root::DeviceRoot root = test_root::DeviceRoot::forThisProgram(layOutDevice);

    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
