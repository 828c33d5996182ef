#include "core/open_questions.h"

#include <windows.h>

#include <atomic>
#include <vector>

// Boxes are shown by worker threads too.
static std::atomic<int> openQuestions{0};
static std::atomic<void (*)()> questionsEnded{nullptr};

void beginQuestion() { ++openQuestions; }

void endQuestion() {
    int count = openQuestions.load();
    while (count > 0 && !openQuestions.compare_exchange_weak(count, count - 1)) {
    }
    if (count != 1) return;
    if (void (*handler)() = questionsEnded.load()) handler();
}

int openQuestionCount() { return openQuestions.load(); }

void setQuestionsEndedHandler(void (*handler)()) { questionsEnded = handler; }

int showMessageBox(HWND owner, const char* text, const char* caption, unsigned int style) {
    QuestionHold question;
    return MessageBoxA(owner, text, caption, style);
}

int showWideMessageBox(HWND owner, const wchar_t* text, const char* caption, unsigned int style) {
    std::vector<wchar_t> wideCaption(1, L'\0');
    const int n = caption ? MultiByteToWideChar(CP_ACP, 0, caption, -1, nullptr, 0) : 0;
    if (n > 0) {
        wideCaption.assign(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(CP_ACP, 0, caption, -1, wideCaption.data(), n);
    }
    QuestionHold question;
    return MessageBoxW(owner, text, caption ? wideCaption.data() : nullptr, style);
}
