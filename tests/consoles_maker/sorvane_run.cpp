#include "sorvane_run.h"

namespace sts {

namespace {
const console_run::Program kSorvane { "sorvane", u"\\My Flash Disk\\Sorvane", "sv", 1005 };
}

Sorvane::Sorvane(const Device& device) : console_run::Console(kSorvane, device) {}

} // namespace sts
