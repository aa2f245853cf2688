// The class-library tests run on a copy of the sample device (a Pocket PC), with a landscape
// display of 480 x 272 that the dialog tests measure against, named before the platform
// first reads WINCE_ROOT.
#include <root_environment.h>

int main(int argc, char** argv)
{
    return test_root::runTests(argc, argv, [] { return test_root::landscapeSample("wince-afx"); });
}
