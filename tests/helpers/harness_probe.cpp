// A test program for the test harness's own test (tests/support/wine-run-test.sh),
// never run as a test of the suite: with the suite's own main, Probe.Before
// passes, Probe.Act does what LM_PROBE says (pass, fail, exit: ExitProcess(0),
// abort, fault: a write through a null pointer, hang) and Probe.After passes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Probe, Before) { SUCCEED(); }

TEST(Probe, Act) {
    const char* request = std::getenv("LM_PROBE");
    const std::string act = request ? request : "pass";
    if (act == "fail") {
        ADD_FAILURE() << "failed on request";
    } else if (act == "exit") {
        ExitProcess(0);
    } else if (act == "abort") {
        std::abort();
    } else if (act == "fault") {
        *static_cast<volatile int*>(nullptr) = 1;
    } else if (act == "hang") {
        for (;;) Sleep(1000);
    }
}

TEST(Probe, After) { SUCCEED(); }

}  // namespace
