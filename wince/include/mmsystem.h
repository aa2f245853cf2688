// The multimedia surface that the programs use: the wave-out messages.
#pragma once

#include <wince/audio.h>
