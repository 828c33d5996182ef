#include "shell/process_objects.h"

#include "shell/frame_timer.h"
#include "shell/mouse_capture.h"

HINSTANCE appInstance = nullptr;
HWND mainWindow = nullptr;
int keepRunning = 0;
int tickEnabled = 0;
char programFolderPath[260] = {};
HMENU menuHandle = nullptr;
MenuBar* menuBar = nullptr;
ScrollBar* horizontalBar = nullptr;
ScrollBar* verticalBar = nullptr;

// Built before WinMain: the frame timer holds the one-millisecond timer
// period for the program's life.
FrameTimer* frameTimer = new FrameTimer(60.0f, 15.0f);
MouseCapture mouseCapture;
MouseWheel mouseWheel;

static int runningJobs = 0;
static int closePending = 0;
static UINT messageAfterJobs = 0;

const char* programFolder() { return programFolderPath; }

void setKeepRunning(int flag) { keepRunning = flag; }

void beginBackgroundJob() { ++runningJobs; }

void endBackgroundJob() {
    if (runningJobs > 0) --runningJobs;
    retryPendingClose();
    if (runningJobs == 0 && messageAfterJobs) postWhenJobsEnd(messageAfterJobs);
}

int backgroundJobCount() { return runningJobs; }

void holdCloseUntilJobsEnd() { closePending = 1; }

int isClosePending() { return closePending; }

void retryPendingClose() {
    if (!closePending || runningJobs > 0) return;
    closePending = 0;
    if (mainWindow) PostMessageA(mainWindow, WM_CLOSE, 0, 0);
}

void postWhenJobsEnd(UINT message) {
    messageAfterJobs = message;
    if (runningJobs > 0) return;
    messageAfterJobs = 0;
    if (mainWindow) PostMessageA(mainWindow, message, 0, 0);
}
