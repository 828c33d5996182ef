// The end of the process with no other thread of it alive. Under Wine a
// thread still alive, or still on its way out of Wine's Linux side, when the
// process ends has killed the emulator that runs Wine's 32-bit half, and now
// and then crashed Wine natively. So the program's last step ends the threads
// it keeps for the whole run and waits for every other thread to be gone:
// as Windows counts them and, under Wine, as the host system does (a thread
// whose handle is signalled may not have left yet).
#pragma once

#include <string>

// Called first thing at start: what the host runs in the process besides its
// threads (an emulator's own) is not waited for.
void noteProcessStart();

// A thread kept for the whole run gives the function that ends it and waits
// for its end; endProcessThreads calls each once.
void keepUntilProcessEnd(void (*end)());

// Ends the kept threads, then waits up to `limitMs` until no other thread
// the program started is left (the system's own, such as an RPC listener,
// are not its to end) and none has a part still leaving the host system.
// False when some are still there: `alive` then names them (their id and
// where they started).
bool endProcessThreads(unsigned long limitMs, std::string* alive);
