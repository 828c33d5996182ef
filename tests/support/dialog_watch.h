// Fails a test that leaves a dialog waiting for an answer no one gives: a
// dialog or message box that blocks the test's thread in its own loop would
// otherwise hold the test program until the run's time-out. A thread of every
// test program looks at the process's dialogs a few times a second; a modal
// one that waits (its thread idle in the dialog's loop) with no DialogScript
// step left for it, for a few seconds in all, fails the running test with its
// caption and text and is closed. Modeless dialogs (the program's slots, or
// with their owner enabled) and dialogs no one can answer (no button, no
// close box: a job's progress, which its job ends) are left alone.
#pragma once

#include <windows.h>

#include <string>

namespace lmtest {

// Started by the test entry, stopped (its thread ended) before it returns.
void startDialogWatch();
void stopDialogWatch();

// How long in all a dialog may wait unanswered (emulated processors are
// given more); returns the limit it replaces, for the watch's own tests.
DWORD setDialogWatchLimit(DWORD milliseconds);

// What the active DialogScript answers next: a dialog of that thread (an
// empty title) or of that caption from any thread, but not the one it last
// answered. No step left: a null title.
void noteScriptStep(DWORD thread, const std::string* title, HWND answered);
// The script runs a step's action on this dialog (on), or has answered it.
void noteScriptAnswering(HWND dialog, bool on);

}  // namespace lmtest
