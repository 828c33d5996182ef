// Answers the program's file and folder choosers in place of the shell's
// dialogs, whose trees and lists Wine fills in its own time: a feature's test
// says what the user chooses, and the chooser returns it at once, with what it
// was asked kept for the test to check. Outside a script the test programs
// refuse the shell's dialogs (a failure), except where a ShellChoosers is in
// scope: the choosers' own tests drive the real ones.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/file_system.h"
#include "core/sjis_string.h"
#include "tests/support/desktop_lock.h"

namespace lmtest {

// One answer: the file or folder chosen (result 0), or cancelled (2) or failed (1).
struct ChooserAnswer {
    std::string path;
    int result = 0;
    std::function<void()> meanwhile;  // run while the chooser is open, before it answers
};

inline ChooserAnswer chosen(std::string path, std::function<void()> meanwhile = nullptr) {
    return ChooserAnswer{std::move(path), 0, std::move(meanwhile)};
}
inline ChooserAnswer cancelled(std::function<void()> meanwhile = nullptr) {
    return ChooserAnswer{std::string(), 2, std::move(meanwhile)};
}
// The answer given while the chooser shows folder: the process's current
// folder is that one while its question is open, as the shell's file
// dialogs make it (OFN_NOCHANGEDIR puts it back only as they close), and
// the one before once it answers.
inline ChooserAnswer showing(std::string folder, ChooserAnswer answer) {
    std::function<void()> meanwhile = std::move(answer.meanwhile);
    answer.meanwhile = [folder, meanwhile] {
        wchar_t before[MAX_PATH] = {};
        const DWORD kept = GetCurrentDirectoryW(MAX_PATH, before);
        EXPECT_TRUE(SetCurrentDirectoryA(folder.c_str())) << "the chooser cannot show " << folder;
        if (meanwhile) meanwhile();
        if (kept > 0 && kept < MAX_PATH) SetCurrentDirectoryW(before);
    };
    return answer;
}

// What a chooser was asked.
struct ChooserAsked {
    bool folder = false;
    int save = 0;
    HWND owner = nullptr;
    std::string title;
    std::string start;  // the file chooser's start name
    std::string initialFolder;
    std::string defaultExtension;
    std::vector<std::string> filter;  // the double-NUL list, item by item
    int filterIndex = 0;
};

class ChooserScript {
public:
    explicit ChooserScript(std::vector<ChooserAnswer> answers) : answers_(std::move(answers)) {
        previous_ = setChooserStandIn(ChooserStandIn{answer, this});
        active_ = true;
    }
    // One answer.
    explicit ChooserScript(ChooserAnswer one) : ChooserScript(std::vector<ChooserAnswer>{std::move(one)}) {}
    ~ChooserScript() { finish(); }
    ChooserScript(const ChooserScript&) = delete;
    ChooserScript& operator=(const ChooserScript&) = delete;

    // Stops answering; true when every answer was given.
    bool finish() {
        if (active_) setChooserStandIn(previous_);
        active_ = false;
        return asked_.size() >= answers_.size();
    }
    size_t answered() const { return asked_.size() < answers_.size() ? asked_.size() : answers_.size(); }
    const std::vector<ChooserAsked>& asked() const { return asked_; }
    // The first chooser's question; an empty one when none was asked.
    ChooserAsked first() const { return asked_.empty() ? ChooserAsked() : asked_.front(); }

private:
    static int answer(void* context, const ChooserQuestion& question, char* path) {
        ChooserScript* self = static_cast<ChooserScript*>(context);
        ChooserAsked asked;
        asked.folder = question.folder != 0;
        asked.save = question.save;
        asked.owner = question.owner;
        asked.title = question.title ? question.title : "";
        if (!asked.folder) asked.start = path;
        asked.initialFolder = question.initialFolder ? question.initialFolder : "";
        asked.defaultExtension = question.defaultExtension ? question.defaultExtension : "";
        for (const char* item = question.filter; item && *item; item += lstrlenA(item) + 1)
            asked.filter.push_back(item);
        asked.filterIndex = question.filterIndex;
        self->asked_.push_back(asked);
        if (self->asked_.size() > self->answers_.size()) {
            ADD_FAILURE() << "a chooser the test did not answer: \"" << asked.title << "\"";
            return 2;
        }
        const ChooserAnswer& given = self->answers_[self->asked_.size() - 1];
        if (given.meanwhile) given.meanwhile();
        if (given.result != 0) return given.result;
        if (given.path.size() >= static_cast<size_t>(PATH_SIZE)) return 1;
        lstrcpynA(path, given.path.c_str(), PATH_SIZE);
        return 0;
    }

    std::vector<ChooserAnswer> answers_;
    std::vector<ChooserAsked> asked_;
    ChooserStandIn previous_ = {nullptr, nullptr};
    bool active_ = false;
};

// The shell's own dialogs while in scope, for the choosers' own tests; they
// come up on the screen that the other test programs' windows share.
class ShellChoosers {
public:
    ShellChoosers() : previous_(setChooserStandIn(ChooserStandIn{nullptr, nullptr})) {}
    ~ShellChoosers() { setChooserStandIn(previous_); }
    ShellChoosers(const ShellChoosers&) = delete;
    ShellChoosers& operator=(const ShellChoosers&) = delete;

private:
    SharedDesktopLock desktop_;
    ChooserStandIn previous_;
};

// What the test programs answer outside a script: a failure, and cancel.
inline int refuseShellChooser(void*, const ChooserQuestion& question, char*) {
    ADD_FAILURE() << "the shell's " << (question.folder ? "folder" : "file") << " chooser \""
                  << (question.title ? question.title : "") << "\" was asked for outside a ChooserScript";
    return 2;
}

}  // namespace lmtest
