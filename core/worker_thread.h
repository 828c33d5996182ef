// Runs one job on one background thread; the user-interface thread polls for
// its result, or is told of its end by a message. One WorkerThread per job:
//   WorkerThread* w = new WorkerThread;
//   w->create(0); w->postWhenDone(window, message); w->start(job, 0);
//   ... w->poll() until it is not POLL_RUNNING (after the message, at once) ...
//   delete w;   // waits at most about a second for a running job, then kills it
// A job returns 0 or 1, never POLL_RUNNING.
// What a job may touch: objects of its own, and what it was handed before it
// started, which the starting thread neither changes nor frees until it has
// collected the result. Nothing that thread goes on changing (a surface
// engine's list, the view state, the menus) is read or written by a job.
#pragma once

const int WORKER_IDLE = 0;
const int WORKER_RUN = 1;
const int WORKER_STOP = 2;
const int WORKER_DONE = 4;
const int WORKER_COLLECTED = 8;
const int POLL_RUNNING = 2;

class WorkerThread {
public:
    typedef int (*Job)(int argument);

    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Makes the thread, which sleeps until start. 1 when it cannot be made.
    int create(int priority);
    // 1 when there is no thread or a job was already started.
    int start(Job job, int argument);
    // Before start: once the job has returned and poll has its result, the
    // message (wParam and lParam 0) is posted to the window, so its thread
    // collects the result whether or not anything polls.
    void postWhenDone(void* window, unsigned int message);
    // The job's result once, after it returned; POLL_RUNNING otherwise.
    int poll();
    int state() const { return static_cast<int>(state_); }

private:
    static unsigned __stdcall threadMain(void* self);

    void* lock_;    // CRITICAL_SECTION
    void* thread_;  // thread handle
    void* wake_;    // event: set to start the job and to ask the thread to end
    Job job_;
    int argument_;
    void* doneWindow_;
    unsigned int doneMessage_;
    volatile int result_;
    volatile long state_;
    bool started_;
};

// Waits while the worker's job runs; its result is left for poll. Messages
// that other threads send to this one are handled meanwhile, so a job that
// waits on one cannot block the wait. Nothing for a null worker.
void waitForWorker(WorkerThread* worker);
