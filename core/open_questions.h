// The program's open questions: every modal loop that waits for the user (a
// dialog box, a message box, a file, folder, colour or font chooser, a job's
// progress dialog) is counted while it is open, on whichever thread shows
// it. A close of the main window waits until none is open: carried out inside
// such a loop, it would take the question with the window, unanswered.
#pragma once

struct HWND__;

void beginQuestion();
void endQuestion();
int openQuestionCount();
// The questions open on the calling thread: one opened after another that
// is still open runs its loop inside the other's.
int threadQuestionCount();
// Run (on the thread that answered) each time the last open question ends.
void setQuestionsEndedHandler(void (*handler)());

// One open question held by an object, released by its destructor.
class QuestionHold {
public:
    QuestionHold() { beginQuestion(); }
    ~QuestionHold() { endQuestion(); }
    QuestionHold(const QuestionHold&) = delete;
    QuestionHold& operator=(const QuestionHold&) = delete;
};

// MessageBoxA as an open question: the button pressed, or 0 when the box
// could not be shown or went without an answer.
int showMessageBox(HWND__* owner, const char* text, const char* caption, unsigned int style);
// The same with a text in wide characters, for a text that names a character
// the code page cannot spell; the caption is in the code page.
int showWideMessageBox(HWND__* owner, const wchar_t* text, const char* caption, unsigned int style);
