// Whether the processor is emulated in software.
#pragma once

// True under qemu's TCG, which runs Wine's 32-bit half where the kernel
// cannot run 32-bit programs: its 32-bit processes die with several threads
// compressing at once, so work that would share out among threads there
// stays on one.
bool onEmulatedProcessor();
