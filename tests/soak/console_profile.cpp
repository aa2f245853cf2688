#include "console_profile.h"

#include <sorvane_run.h>
#include <vantorel_run.h>

namespace soak {

namespace {

std::unique_ptr<console_run::Console> startVantorel(const console_run::Device& device)
{
    return std::make_unique<vts::Vantorel>(device);
}

std::unique_ptr<console_run::Console> startSorvane(const console_run::Device& device)
{
    return std::make_unique<sts::Sorvane>(device);
}

// Id 1 is the caption's OK button of both main windows.
const ConsoleProfile kProfiles[] = {
    { "vantorel", startVantorel, 102, 103, { 1, 1030 } }, // and QUIT
    { "sorvane", startSorvane, 102, 103, { 1 } },
};

} // namespace

const ConsoleProfile* profileFor(const std::string& name)
{
    for (const auto& profile : kProfiles)
        if (name == profile.name)
            return &profile;
    return nullptr;
}

} // namespace soak
