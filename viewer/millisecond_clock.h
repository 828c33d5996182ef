// The millisecond clock that the frame timer and the input state read; tests
// hand them a clock of their own.
#pragma once

typedef unsigned int (*MillisecondClock)();

// timeGetTime: millisecond resolution while the frame timer holds the
// one-millisecond timer period.
unsigned int systemMilliseconds();
