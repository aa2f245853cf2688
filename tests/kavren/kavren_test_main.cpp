// Lays out a copy of the sample device with KAVREN.dll in \Windows and the test world, and
// points WINCE_ROOT at it before the platform first reads it. A child scenario
// (KAVREN_TEST_SCENARIO) runs in a process of its own on a root it is given, for what must
// hold from the first lookup on.
#include <cstdlib>
#include <root_environment.h>

#include "kavren_fixture.h"

namespace kt {
void setRoot(test_root::DeviceRoot& root);
int runScenario(const std::string& name);
} // namespace kt

int main(int argc, char** argv)
{
    if (const char* scenario = std::getenv("KAVREN_TEST_SCENARIO"))
        return kt::runScenario(scenario);
    return test_root::runTests(argc, argv, [] {
        test_root::DeviceRoot made = test_root::consoleSample("wince-kavren",
            { "kavren_tests", "\\My Flash Disk\\KavrenTest", "KavrenTest.exe" }, kt::kTestWorld);
        made.makeFolder(u"\\My Flash Disk\\Downloads");
        return made;
    }, kt::setRoot);
}
