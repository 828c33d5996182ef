// The objects of the one program process that the viewer and the tools
// share: the instance, the main window with its menu and scroll bars, the
// loop's switches, the frame timer, the mouse capture, the program folder,
// and the count of background jobs that closing the main window waits for.
#pragma once

#include <windows.h>

class FrameTimer;
class MenuBar;
class MouseCapture;
class MouseWheel;
class ScrollBar;

extern HINSTANCE appInstance;
extern HWND mainWindow;
// While set, the idle tick keeps running when the main window is not active
// (effect dialog, falling-object preview).
extern int keepRunning;
// The loop's idle switch: 1 runs a frame tick and sleeps 1 ms when no message waits.
extern int tickEnabled;
// The program's folder with a trailing backslash; every data path is built on
// it. Empty when the program has no folder it can name (it then keeps nothing).
extern char programFolderPath[260];
// The longest name below the program's folder that the program makes a path
// of (fd\haarcascade_frontalface_default.xml): a folder is taken only with
// room for it.
const int PROGRAM_NAME_ROOM = 38;
extern HMENU menuHandle;
extern MenuBar* menuBar;
extern ScrollBar* horizontalBar;
extern ScrollBar* verticalBar;
extern FrameTimer* frameTimer;
extern MouseCapture mouseCapture;
extern MouseWheel mouseWheel;

const char* programFolder();
// programFolder() + name ("savedata\system.sav"): 0 with it in out (PATH_SIZE
// bytes); 1 (out empty) without a program folder, never the current folder's.
int programFilePath(const char* name, char* out);
void setKeepRunning(int flag);

// Closing waits for background work: a WM_CLOSE that arrives while a job
// runs is kept and sent again when the last job has ended. Every piece of
// long work (the viewer's save, a camera transfer, a batch run, the tools'
// packing, compiling and converting) is bracketed by these two, from its
// start until its result has been shown and answered: a close carried out
// earlier would take the result's box with the window, unread.
void beginBackgroundJob();
void endBackgroundJob();
int backgroundJobCount();
// One such bracket held by an object: taken at most once, released at most
// once, and released by the destructor on every way out.
class WorkHold {
public:
    explicit WorkHold(int take = 1) : held_(0) {
        if (take) this->take();
    }
    ~WorkHold() { release(); }
    WorkHold(const WorkHold&) = delete;
    WorkHold& operator=(const WorkHold&) = delete;
    void take() {
        if (held_) return;
        held_ = 1;
        beginBackgroundJob();
    }
    void release() {
        if (!held_) return;
        held_ = 0;
        endBackgroundJob();
    }

private:
    int held_;
};
// 1 while a close must wait: a job runs or a question of the program
// (core/open_questions.h) is open. Checked again by every WM_CLOSE, so a kept
// close that reaches a newly opened dialog's loop is kept again.
int closeMustWait();
// Keeps a WM_CLOSE that came while a job runs or a question is open.
void holdCloseUntilJobsEnd();
// Posts the kept WM_CLOSE once nothing holds it any more; called by the end
// of every job and of the last open question, on whichever thread.
void retryPendingClose();
int isClosePending();
// A message for the main window that waits for the jobs: posted when the
// last one has ended, or at once when none runs.
void postWhenJobsEnd(UINT message);
