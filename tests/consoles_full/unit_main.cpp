// Vantorel's parts in one process: a copy of the sample device with the simulated
// KAVREN.dll in scripted mode, named in WINCE_ROOT before the platform first reads it.
#include <root_environment.h>

int main(int argc, char** argv)
{
    return test_root::runTests(argc, argv, [] {
        return test_root::consoleSample("vantorel-unit",
            { "vantorel_unit_tests", "\\My Flash Disk\\Vantorel", "Vantorel.exe" });
    });
}
