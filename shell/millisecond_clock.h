// The millisecond clock that the frame timer and the input state read; tests
// hand them a clock of their own. The program's clock is the multimedia
// timer's (core/clock.h), at millisecond resolution while the frame timer
// holds the one-millisecond timer period.
#pragma once

#include "core/clock.h"

typedef unsigned int (*MillisecondClock)();
