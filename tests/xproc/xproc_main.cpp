// The cross-process tests share their device root with the probes they start, so that
// this process's windows and theirs are in one table.
#include <root_environment.h>

#include "probe_run.h"

int main(int argc, char** argv)
{
    return test_root::runTests(argc, argv, [] { return xproc::probeRoot("wince-xp"); });
}
