// The worker thread: a result delivered once; idle and finished workers whose
// threads end by themselves when deleted (exit code 0), and a running job
// killed after about a second (exit code -1).
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <set>

#include "core/worker_thread.h"

namespace {

const DWORD KILLED = static_cast<DWORD>(-1);

HANDLE g_release;
HANDLE g_started;
HANDLE g_jobThread;  // the worker's thread, as the job saw it
volatile LONG g_finished;

void noteJobThread() {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_jobThread,
                    SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, 0);
    if (g_started) SetEvent(g_started);
}

int waitForRelease(int argument) {
    noteJobThread();
    WaitForSingleObject(g_release, INFINITE);
    return argument + 1;
}

int sleepBriefly(int) {
    noteJobThread();
    Sleep(200);
    InterlockedExchange(&g_finished, 1);
    return 0;
}

int runForAMinute(int) {
    noteJobThread();
    for (int i = 0; i < 1200; ++i) Sleep(50);
    InterlockedExchange(&g_finished, 1);
    return 0;
}

std::set<DWORD> threadIds() {
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
    CloseHandle(snapshot);
    return ids;
}

// The exit code of a thread once it has ended (it must end within a minute).
DWORD exitCodeOf(HANDLE thread) {
    EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    DWORD code = STILL_ACTIVE;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

// Processor time a thread has used, in milliseconds.
double cpuMilliseconds(HANDLE thread) {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return -1;
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return (k.QuadPart + u.QuadPart) / 10000.0;
}

DWORD millisecondsToDelete(WorkerThread* worker) {
    DWORD start = GetTickCount();
    delete worker;
    return GetTickCount() - start;
}

TEST(WorkerThread, ResultIsDeliveredOnceAndTheThreadThenEndsByItself) {
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WorkerThread* worker = new WorkerThread;
    ASSERT_EQ(worker->create(0), 0);
    EXPECT_EQ(worker->poll(), POLL_RUNNING);  // not started
    ASSERT_EQ(worker->start(waitForRelease, 6), 0);
    EXPECT_EQ(worker->start(waitForRelease, 6), 1);  // one job per worker
    ASSERT_EQ(WaitForSingleObject(g_started, 60000), WAIT_OBJECT_0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(worker->poll(), POLL_RUNNING);
        Sleep(10);
    }
    SetEvent(g_release);
    int result = POLL_RUNNING;
    for (int i = 0; i < 6000 && result == POLL_RUNNING; ++i) {
        result = worker->poll();
        if (result == POLL_RUNNING) Sleep(10);
    }
    EXPECT_EQ(result, 7);
    EXPECT_EQ(worker->state(), WORKER_COLLECTED);
    EXPECT_EQ(worker->poll(), POLL_RUNNING);
    // The finished thread waits for its stop without using the processor.
    double before = cpuMilliseconds(g_jobThread);
    Sleep(500);
    EXPECT_LT(cpuMilliseconds(g_jobThread) - before, 100.0);
    delete worker;
    EXPECT_EQ(exitCodeOf(g_jobThread), 0u);
    CloseHandle(g_release);
    CloseHandle(g_started);
    g_started = nullptr;
}

TEST(WorkerThread, NeverStartedThreadEndsByItself) {
    std::set<DWORD> before = threadIds();
    WorkerThread* never = new WorkerThread;
    ASSERT_EQ(never->create(0), 0);
    HANDLE thread = nullptr;
    for (DWORD id : threadIds())
        if (!before.count(id)) thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id);
    ASSERT_NE(thread, nullptr);
    delete never;
    EXPECT_EQ(exitCodeOf(thread), 0u);
    delete new WorkerThread;  // no thread at all
    WorkerThread none;
    EXPECT_EQ(none.start(sleepBriefly, 0), 1);
}

TEST(WorkerThread, StopAskedWhileTheJobRunsIsNotLost) {
    g_finished = 0;
    g_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WorkerThread* worker = new WorkerThread;
    ASSERT_EQ(worker->create(0), 0);
    ASSERT_EQ(worker->start(sleepBriefly, 0), 0);
    ASSERT_EQ(WaitForSingleObject(g_started, 60000), WAIT_OBJECT_0);
    // The job returns while the destructor waits: the thread must then end.
    delete worker;
    EXPECT_EQ(g_finished, 1);
    EXPECT_EQ(exitCodeOf(g_jobThread), 0u);
    CloseHandle(g_started);
    g_started = nullptr;
}

TEST(WorkerThread, LongJobIsKilledAboutASecondAfterDeletion) {
    g_finished = 0;
    g_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WorkerThread* worker = new WorkerThread;
    ASSERT_EQ(worker->create(0), 0);
    ASSERT_EQ(worker->start(runForAMinute, 0), 0);
    ASSERT_EQ(WaitForSingleObject(g_started, 60000), WAIT_OBJECT_0);
    EXPECT_GE(millisecondsToDelete(worker), 900u);
    EXPECT_EQ(exitCodeOf(g_jobThread), KILLED);
    EXPECT_EQ(g_finished, 0);
    CloseHandle(g_started);
    g_started = nullptr;
}

}  // namespace
