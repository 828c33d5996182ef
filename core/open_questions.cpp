/*
 * Counts open questions across the program and per thread, and calls a handler when the total
 * falls to zero. Begin and end must be paired on one thread, which QuestionHold does by scope.
 */
#include "core/open_questions.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "core/sjis_string.h"

// Boxes are shown by worker threads too.
static std::atomic<int> openQuestions{0};
static std::atomic<void (*)()> questionsEnded{nullptr};
static thread_local int threadQuestions = 0;

void beginQuestion() {
    ++threadQuestions;
    ++openQuestions;
}

void endQuestion() {
    if (threadQuestions > 0) --threadQuestions;
    int count = openQuestions.load();
    // A failed exchange reloads count, so it ends as the value before this decrement: the thread
    // that moves 1 to 0 sees 1 and runs the handler.
    while (count > 0 && !openQuestions.compare_exchange_weak(count, count - 1)) {
    }
    if (count != 1) return;
    if (void (*handler)() = questionsEnded.load()) handler();
}

int openQuestionCount() { return openQuestions.load(); }

int threadQuestionCount() { return threadQuestions; }

void setQuestionsEndedHandler(void (*handler)()) { questionsEnded = handler; }

int showMessageBox(HWND owner, const char* text, const char* caption, unsigned int style) {
    // Released after the box returns but before the caller gets the answer, so the handler may run
    // in between.
    QuestionHold question;
    return MessageBoxA(owner, text, caption, style);
}

int showWideMessageBox(HWND owner, const wchar_t* text, const char* caption, unsigned int style) {
    const std::wstring wideCaption = wideOfText(caption);
    QuestionHold question;
    return MessageBoxW(owner, text, caption ? wideCaption.c_str() : nullptr, style);
}
