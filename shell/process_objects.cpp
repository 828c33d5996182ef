/*
 * Holds the process-wide window, menu and timer objects and puts off closing while background jobs
 * run or questions are open. holdCloseUntilJobsEnd marks a close as pending; the end of a job or
 * of the questions calls retryPendingClose, which posts WM_CLOSE once nothing blocks it.
 * postWhenJobsEnd holds another message until the job count is zero.
 */
#include "shell/process_objects.h"

#include <atomic>

#include "core/open_questions.h"
#include "core/sjis_string.h"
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

// A worker's message box may end the last question on its own thread.
static std::atomic<int> runningJobs{0};
static std::atomic<int> closePending{0};
static UINT messageAfterJobs = 0;
// Exists for its initializer, which registers the handler during static initialization, so a close
// held back by a question is retried too.
[[maybe_unused]] static const int questionsReleaseTheClose = (setQuestionsEndedHandler(retryPendingClose), 1);

const char* programFolder() { return programFolderPath; }

int programFilePath(const char* name, char* out) { return pathBelowFolder(programFolderPath, name, out); }

void setKeepRunning(int flag) { keepRunning = flag; }

void beginBackgroundJob() { ++runningJobs; }

void endBackgroundJob() {
    int count = runningJobs.load();
    // Decrements only a positive count, so an unmatched call leaves 0 and not -1. A failed
    // exchange reloads count before the next try.
    while (count > 0 && !runningJobs.compare_exchange_weak(count, count - 1)) {
    }
    retryPendingClose();
    if (runningJobs == 0 && messageAfterJobs) postWhenJobsEnd(messageAfterJobs);
}

int backgroundJobCount() { return runningJobs; }

int closeMustWait() { return runningJobs > 0 || openQuestionCount() > 0; }

void holdCloseUntilJobsEnd() { closePending = 1; }

int isClosePending() { return closePending; }

void retryPendingClose() {
    if (!closePending || closeMustWait()) return;
    // Posted once, by whichever thread clears the mark first.
    if (!closePending.exchange(0)) return;
    if (mainWindow) PostMessageA(mainWindow, WM_CLOSE, 0, 0);
}

void postWhenJobsEnd(UINT message) {
    // There is one slot, so a later message replaces one still waiting. endBackgroundJob calls
    // again with the stored message when the count reaches zero.
    messageAfterJobs = message;
    if (runningJobs > 0) return;
    messageAfterJobs = 0;
    if (mainWindow) PostMessageA(mainWindow, message, 0, 0);
}
