// console_soak: drives a console (Vantorel or Sorvane) on a fresh device with random
// actions of a person and of the world for a given time, from a printed seed
// (tests/soak/soak.sh runs it with the build's environment).
#include <iostream>

#include "soak_run.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<soak::SoakOptions> options = soak::parseOptions(args, error);
    if (!options) {
        std::cerr << "console_soak: " << error << "\n" << soak::kUsage;
        return 2;
    }
    const soak::ConsoleProfile* profile = soak::profileFor(options->console);
    soak::SoakRun run(*options, *profile, std::cout);
    return run.run();
}
