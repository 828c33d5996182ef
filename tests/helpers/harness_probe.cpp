// A test program for the test harness's own test (tests/support/wine-run-test.sh),
// never run as a test of the suite: with the suite's own main, Probe.Before
// passes, Probe.Act does what LM_PROBE says (pass, fail, exit: ExitProcess(0),
// abort, fault: a write through a null pointer, hang, thread: start a thread
// that never ends) and Probe.After passes.
// LM_PROBE_AT_END acts after gtest's end, in a static destructor: exit
// (ExitProcess(0)), fault, or raise (an exception no one handles, raised by
// Windows' own call: on Wine's emulated 32-bit half a null write may kill the
// emulator instead of reaching Wine's handler).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string request(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value ? value : otherwise;
}

void writeThroughNull() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

DWORD WINAPI waitForever(void*) {
    Sleep(INFINITE);
    return 0;
}

TEST(Probe, Before) { SUCCEED(); }

TEST(Probe, Act) {
    const std::string act = request("LM_PROBE", "pass");
    if (act == "fail") {
        ADD_FAILURE() << "failed on request";
    } else if (act == "exit") {
        ExitProcess(0);
    } else if (act == "abort") {
        std::abort();
    } else if (act == "fault") {
        writeThroughNull();
    } else if (act == "hang") {
        for (;;) Sleep(1000);
    } else if (act == "thread") {
        HANDLE thread = CreateThread(nullptr, 0, waitForever, nullptr, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        CloseHandle(thread);
    }
}

TEST(Probe, After) { SUCCEED(); }

struct AtTheEnd {
    ~AtTheEnd() {
        const std::string act = request("LM_PROBE_AT_END", "");
        if (act.empty()) return;
        std::printf("a static destructor: %s\n", act.c_str());
        std::fflush(stdout);
        if (act == "exit") ExitProcess(0);
        if (act == "fault") writeThroughNull();
        if (act == "raise") RaiseException(0xE0000001, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    }
} atTheEnd;

}  // namespace
