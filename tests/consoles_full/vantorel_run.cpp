#include "vantorel_run.h"

namespace vts {

namespace {
const console_run::Program kVantorel { "vantorel", u"\\My Flash Disk\\Vantorel", "vt", 1001 };
}

Vantorel::Vantorel(const Device& device) : console_run::Console(kVantorel, device) {}

} // namespace vts
