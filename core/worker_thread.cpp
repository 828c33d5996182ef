#include "core/worker_thread.h"

#include <windows.h>
#include <process.h>

namespace {

CRITICAL_SECTION* lockOf(void* p) { return static_cast<CRITICAL_SECTION*>(p); }

}  // namespace

WorkerThread::WorkerThread()
    : lock_(new CRITICAL_SECTION), thread_(nullptr), wake_(nullptr), job_(nullptr), argument_(0),
      doneWindow_(nullptr), doneMessage_(0), result_(0), state_(WORKER_IDLE), started_(false) {
    InitializeCriticalSection(lockOf(lock_));
}

int WorkerThread::create(int priority) {
    if (thread_) return 1;
    // The thread waits for this event instead of being made suspended: it is
    // set once to start the job and once to ask for the end.
    wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!wake_) return 1;
    uintptr_t handle = _beginthreadex(nullptr, 0, threadMain, this, 0, nullptr);
    if (!handle) {
        CloseHandle(wake_);
        wake_ = nullptr;
        return 1;
    }
    thread_ = reinterpret_cast<void*>(handle);
    SetThreadPriority(thread_, priority);
    return 0;
}

int WorkerThread::start(Job job, int argument) {
    if (!thread_ || started_) return 1;
    job_ = job;
    argument_ = argument;
    InterlockedExchange(&state_, WORKER_RUN);
    started_ = true;
    SetEvent(wake_);
    return 0;
}

void WorkerThread::postWhenDone(void* window, unsigned int message) {
    if (started_) return;
    doneWindow_ = window;
    doneMessage_ = message;
}

int WorkerThread::poll() {
    EnterCriticalSection(lockOf(lock_));
    int result = POLL_RUNNING;
    if (InterlockedCompareExchange(&state_, WORKER_COLLECTED, WORKER_DONE) == WORKER_DONE) result = result_;
    LeaveCriticalSection(lockOf(lock_));
    return result;
}

unsigned __stdcall WorkerThread::threadMain(void* param) {
    WorkerThread* self = static_cast<WorkerThread*>(param);
    for (;;) {
        long state = InterlockedCompareExchange(&self->state_, 0, 0);
        if (state == WORKER_STOP) return 0;
        if (state == WORKER_RUN) {
            self->result_ = self->job_(self->argument_);
            // Only a job still running becomes done: a stop asked for
            // meanwhile ends the thread at once.
            if (InterlockedCompareExchange(&self->state_, WORKER_DONE, WORKER_RUN) != WORKER_RUN) return 0;
            // After the result is there: the receiver's poll finds it.
            if (self->doneWindow_) PostMessageA(static_cast<HWND>(self->doneWindow_), self->doneMessage_, 0, 0);
            continue;
        }
        // Not started yet, or finished: sleep until started or asked to stop.
        WaitForSingleObject(self->wake_, INFINITE);
    }
}

WorkerThread::~WorkerThread() {
    if (thread_) {
        EnterCriticalSection(lockOf(lock_));
        InterlockedExchange(&state_, WORKER_STOP);
        LeaveCriticalSection(lockOf(lock_));
        // Wakes a thread that never started as well as a finished one.
        SetEvent(wake_);
        bool ended = false;
        for (int i = 0; i < 10 && !ended; ++i) ended = WaitForSingleObject(thread_, 100) == WAIT_OBJECT_0;
        if (!ended) TerminateThread(thread_, static_cast<DWORD>(-1));
        CloseHandle(thread_);
    }
    if (wake_) CloseHandle(wake_);
    DeleteCriticalSection(lockOf(lock_));
    delete lockOf(lock_);
}

void waitForWorker(WorkerThread* worker) {
    if (!worker) return;
    while (worker->state() == WORKER_RUN) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(5);
    }
}
