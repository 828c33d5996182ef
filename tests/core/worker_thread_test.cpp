// The worker thread: a result delivered once, quick deletion of idle and
// finished workers, and a running job killed about a second after deletion.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/worker_thread.h"

namespace {

HANDLE g_release;
volatile LONG g_finished;

int waitForRelease(int argument) {
    WaitForSingleObject(g_release, INFINITE);
    return argument + 1;
}

HANDLE g_started;

int sleepBriefly(int) {
    if (g_started) SetEvent(g_started);
    Sleep(200);
    InterlockedExchange(&g_finished, 1);
    return 0;
}

int runForAMinute(int) {
    SetEvent(g_started);
    for (int i = 0; i < 1200; ++i) Sleep(50);
    InterlockedExchange(&g_finished, 1);
    return 0;
}

DWORD millisecondsToDelete(WorkerThread* worker) {
    DWORD start = GetTickCount();
    delete worker;
    return GetTickCount() - start;
}

TEST(WorkerThread, ResultIsDeliveredOnceAfterTheJobReturns) {
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WorkerThread* worker = new WorkerThread;
    ASSERT_EQ(worker->create(0), 0);
    EXPECT_EQ(worker->poll(), POLL_RUNNING);  // not started
    ASSERT_EQ(worker->start(waitForRelease, 6), 0);
    EXPECT_EQ(worker->start(waitForRelease, 6), 1);  // one job per worker
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(worker->poll(), POLL_RUNNING);
        Sleep(10);
    }
    SetEvent(g_release);
    int result = POLL_RUNNING;
    for (int i = 0; i < 1000 && result == POLL_RUNNING; ++i) {
        result = worker->poll();
        if (result == POLL_RUNNING) Sleep(10);
    }
    EXPECT_EQ(result, 7);
    EXPECT_EQ(worker->state(), WORKER_COLLECTED);
    EXPECT_EQ(worker->poll(), POLL_RUNNING);
    // The finished thread ends as soon as it is asked to, not after the timeout.
    EXPECT_LT(millisecondsToDelete(worker), 500u);
    CloseHandle(g_release);
}

TEST(WorkerThread, IdleWorkersEndAtOnce) {
    WorkerThread* never = new WorkerThread;
    ASSERT_EQ(never->create(0), 0);
    EXPECT_LT(millisecondsToDelete(never), 500u);
    EXPECT_LT(millisecondsToDelete(new WorkerThread), 500u);  // no thread at all
    WorkerThread none;
    EXPECT_EQ(none.start(sleepBriefly, 0), 1);
}

TEST(WorkerThread, StopAskedWhileTheJobRunsIsNotLost) {
    g_finished = 0;
    WorkerThread* worker = new WorkerThread;
    ASSERT_EQ(worker->create(0), 0);
    g_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(worker->start(sleepBriefly, 0), 0);
    WaitForSingleObject(g_started, INFINITE);
    // The job returns within the wait; the thread must then end, not idle on.
    EXPECT_LT(millisecondsToDelete(worker), 900u);
    EXPECT_EQ(g_finished, 1);
    CloseHandle(g_started);
    g_started = nullptr;
}

TEST(WorkerThread, LongJobIsKilledAboutASecondAfterDeletion) {
    g_finished = 0;
    WorkerThread* worker = new WorkerThread;
    ASSERT_EQ(worker->create(0), 0);
    g_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(worker->start(runForAMinute, 0), 0);
    WaitForSingleObject(g_started, INFINITE);
    DWORD ms = millisecondsToDelete(worker);
    EXPECT_GE(ms, 900u);
    EXPECT_LT(ms, 10000u);
    EXPECT_EQ(g_finished, 0);
    CloseHandle(g_started);
}

}  // namespace
