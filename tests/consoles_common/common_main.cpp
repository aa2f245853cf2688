// The consoles' shared parts in one process: a copy of the sample device with the
// simulated KAVREN.dll in scripted mode, named in WINCE_ROOT before the platform first
// reads it.
#include <root_environment.h>

int main(int argc, char** argv)
{
    return test_root::runTests(argc, argv, [] {
        return test_root::consoleSample("console-common",
            { "console_common_tests", "\\My Flash Disk\\Console", "Console.exe" });
    });
}
