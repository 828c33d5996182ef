// The debugger output of the tool modes: a listening monitor gets the text,
// and without a debugger nothing is raised (qemu-i386 kills a 32-bit process
// that unwinds such an exception once a second thread has run).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/debug_output.h"

namespace {

LONG raised = 0;

LONG CALLBACK countRaised(EXCEPTION_POINTERS*) {
    InterlockedIncrement(&raised);
    return EXCEPTION_CONTINUE_SEARCH;
}

// A debug monitor as a debugger-output viewer makes it, in the test's own
// Wine session.
class Monitor {
public:
    Monitor()
        : lock_(CreateMutexA(nullptr, FALSE, "DBWinMutex")),
          buffer_(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "DBWIN_BUFFER")),
          ready_(CreateEventA(nullptr, FALSE, TRUE, "DBWIN_BUFFER_READY")),
          written_(CreateEventA(nullptr, FALSE, FALSE, "DBWIN_DATA_READY")),
          view_(buffer_ ? static_cast<char*>(MapViewOfFile(buffer_, FILE_MAP_READ, 0, 0, 4096)) : nullptr) {}
    ~Monitor() {
        if (view_) UnmapViewOfFile(view_);
        for (HANDLE h : {written_, ready_, buffer_, lock_})
            if (h) CloseHandle(h);
    }
    bool listening() const { return lock_ && view_ && ready_ && written_; }

    // The next piece written, with the writer's process id; empty after 10 s.
    std::string take(DWORD* process) {
        if (WaitForSingleObject(written_, 10000) != WAIT_OBJECT_0) return std::string();
        std::memcpy(process, view_, sizeof *process);
        std::string text(view_ + sizeof *process);
        SetEvent(ready_);
        return text;
    }

private:
    HANDLE lock_, buffer_, ready_, written_;
    char* view_;
};

}  // namespace

TEST(DebugOutput, WithoutAMonitorReturnsAndRaisesNothingOnceAThreadHasRun) {
    std::thread([] {}).join();
    raised = 0;
    void* handler = AddVectoredExceptionHandler(1, countRaised);
    ASSERT_NE(handler, nullptr);
    debugOutput("pack: [game.lst], option=0x000000F1, prefix=[FID_] - complete.\n");
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(raised, 0);
}

TEST(DebugOutput, AListeningMonitorGetsTheTextInPiecesOfItsBuffer) {
    Monitor monitor;
    ASSERT_TRUE(monitor.listening());
    // Past one buffer: 4091 bytes fit beside the process id and the NUL.
    const std::string longText = std::string(5000, 'a') + "\n";
    std::thread writer([&] {
        debugOutput("[error] the list has no entry.\n");
        debugOutput(longText.c_str());
    });
    DWORD process = 0;
    EXPECT_EQ(monitor.take(&process), "[error] the list has no entry.\n");
    EXPECT_EQ(process, GetCurrentProcessId());
    std::string first = monitor.take(&process);
    std::string second = monitor.take(&process);
    writer.join();
    EXPECT_EQ(first.size(), 4091u);
    EXPECT_EQ(second.size(), longText.size() - 4091);
    EXPECT_TRUE(first + second == longText);
}

// A piece never ends inside a character: one whose trail byte is 0x5C
// (表, 0x95 0x5C) that would straddle the buffer's end starts the next piece.
TEST(DebugOutput, APieceEndsBetweenCharacters) {
    Monitor monitor;
    ASSERT_TRUE(monitor.listening());
    const std::string text = std::string(4090, 'a') + "\x95\x5C" + "x\n";
    std::thread writer([&] { debugOutput(text.c_str()); });
    DWORD process = 0;
    std::string first = monitor.take(&process);
    std::string second = monitor.take(&process);
    writer.join();
    EXPECT_EQ(first.size(), 4090u);
    EXPECT_TRUE(first == std::string(4090, 'a'));
    EXPECT_EQ(second, "\x95\x5C" "x\n");
}
