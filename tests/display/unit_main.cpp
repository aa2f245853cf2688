// The renderer's tests run in one process on a copy of the sample device with a landscape
// display of 480 x 272 that they measure against, named before the platform first reads
// WINCE_ROOT.
#include <root_environment.h>

int main(int argc, char** argv)
{
    return test_root::runTests(argc, argv, [] { return test_root::landscapeSample("wince-display"); });
}
