/*
 * Returns timeGetTime's 32-bit count, which wraps to zero about every 49.7 days.
 */
#include "core/clock.h"

#include <windows.h>
#include <mmsystem.h>

unsigned int millisecondTime() { return timeGetTime(); }
