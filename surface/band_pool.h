// Work shared out in bands to a few threads kept for the whole process:
// starting a thread costs milliseconds, more than a frame's band of work.
#pragma once

#include <functional>

// Runs band(0) .. band(bands - 1), on this thread and the kept ones, and
// returns when all are done; 1 when a band threw (it is not retried), else 0.
// A call made while another runs, or where no thread could be started, does
// every band on this thread.
int runInBands(int bands, const std::function<void(int)>& band);

// The threads a call can use besides its own (0 in the 32-bit build).
int bandHelpers();

// Bands for `items` pieces of work of `cost` units each (a unit: about one
// multiply-add): a few per thread at most, and none so small that handing it
// over costs more than it saves.
int bandsFor(long long items, long long cost);
