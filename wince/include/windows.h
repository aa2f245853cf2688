// The Win32 / Windows CE surface that the programs use, as one umbrella header.
#pragma once

#include <wince/types.h>
#include <wince/errors.h>
#include <wince/sync.h>
#include <wince/threads.h>
#include <wince/debug.h>
#include <wince/format.h>
#include <wince/codepage.h>
#include <wince/files.h>
#include <wince/time.h>
#include <wince/registry.h>
#include <wince/modules.h>
#include <wince/process.h>
#include <wince/msgqueue.h>
#include <wince/power.h>
#include <wince/devices.h>
#include <wince/comm.h>
#include <wince/sysinfo.h>
#include <wince/movefile.h>
#include <wince/memory.h>
#include <wince/user.h>
#include <wince/unknwn.h>
