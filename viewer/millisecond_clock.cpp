/*
 * Reads the Windows multimedia clock, which wraps to 0 after about 49.7 days.
 */
#include "viewer/millisecond_clock.h"

#include <windows.h>
#include <mmsystem.h>

unsigned int systemMilliseconds() { return timeGetTime(); }
