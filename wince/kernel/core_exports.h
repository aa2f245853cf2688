// The "coredll.dll" pseudo-module: entry points that product code binds by name at run
// time (GetProcAddress) rather than linking to.
#pragma once

#include <wince/types.h>

namespace wince::kernel {

// Adds an export of "coredll.dll" (done by the service that implements it, at start-up).
void registerCoreExport(const char* name, FARPROC entry);
// Tests hide and restore exports to drive a caller's "entry point missing" path.
void hideCoreExport(const char* name);
void restoreCoreExports();
// Null when the name is not exported (or hidden).
FARPROC findCoreExport(const char* name);

} // namespace wince::kernel
