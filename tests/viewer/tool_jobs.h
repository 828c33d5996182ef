// A tool's job of the test's own, begun and ended by the test: long work
// that holds a close. One the test could not end is ended after the case
// (endAllToolJobs), so that no later close waits for it.
#pragma once

#include "shell/process_objects.h"

namespace lmtest {

inline int& toolJobs() {
    static int count = 0;
    return count;
}
inline void startToolJob() {
    ++toolJobs();
    beginBackgroundJob();
}
inline void endToolJob() {
    if (toolJobs() == 0) return;
    --toolJobs();
    endBackgroundJob();
}
inline void endAllToolJobs() {
    while (toolJobs()) endToolJob();
}

}  // namespace lmtest
