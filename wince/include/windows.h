// The Win32 / Windows CE surface that the programs use, as one umbrella header.
#pragma once

#include <wince/types.h>
#include <wince/errors.h>
#include <wince/sync.h>
#include <wince/threads.h>
#include <wince/debug.h>

// Areas that join as they are built.
#if __has_include(<wince/format.h>)
#include <wince/format.h>
#endif
#if __has_include(<wince/codepage.h>)
#include <wince/codepage.h>
#endif
#if __has_include(<wince/files.h>)
#include <wince/files.h>
#endif
#if __has_include(<wince/time.h>)
#include <wince/time.h>
#endif
#if __has_include(<wince/registry.h>)
#include <wince/registry.h>
#endif
#if __has_include(<wince/modules.h>)
#include <wince/modules.h>
#endif
#if __has_include(<wince/process.h>)
#include <wince/process.h>
#endif
#if __has_include(<wince/msgqueue.h>)
#include <wince/msgqueue.h>
#endif
#if __has_include(<wince/power.h>)
#include <wince/power.h>
#endif
#if __has_include(<wince/devices.h>)
#include <wince/devices.h>
#endif
#if __has_include(<wince/comm.h>)
#include <wince/comm.h>
#endif
#if __has_include(<wince/sysinfo.h>)
#include <wince/sysinfo.h>
#endif
#if __has_include(<wince/movefile.h>)
#include <wince/movefile.h>
#endif
#if __has_include(<wince/memory.h>)
#include <wince/memory.h>
#endif
#if __has_include(<wince/user.h>)
#include <wince/user.h>
#endif
#if __has_include(<wince/unknwn.h>)
#include <wince/unknwn.h>
#endif
