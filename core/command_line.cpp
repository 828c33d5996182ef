#include "core/command_line.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"

static void appendItem(KeyedList* list, const char* start, size_t length) {
    char* item = static_cast<char*>(allocBlock(length + 1));
    std::memcpy(item, start, length);
    item[length] = '\0';
    list->append(item);
}

// The index after the character at i; a lead byte takes its trail byte along.
static size_t nextChar(const char* text, size_t i) {
    if (isLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0') return i + 2;
    return i + 1;
}

// The program's rules for items, over either kind of text: items in double
// quotes one after another when the text starts with one, else items
// between blanks. next steps over one character; add takes an item's start
// and length.
template <class Char, class Next, class Add>
static void splitItems(const Char* text, Next next, Add add) {
    if (!text[0]) return;
    size_t i = 0;
    if (text[0] == '"') {
        while (text[i] == '"') {
            size_t start = ++i;
            while (text[i] && text[i] != '"') i = next(text, i);
            if (!text[i]) break;  // no closing quote: the item is dropped
            add(text + start, i - start);
            i++;
            while (text[i] == ' ') i++;
        }
        return;
    }
    for (;;) {
        size_t start = i;
        while (text[i] && text[i] != ' ') i = next(text, i);
        add(text + start, i - start);
        while (text[i] == ' ') i++;
        if (!text[i]) break;
    }
}

int splitCommandLine(const char* text, KeyedList* list) {
    if (!text) return list->count();
    splitItems(text, nextChar, [list](const char* start, size_t length) { appendItem(list, start, length); });
    return list->count();
}

// Splits wide text by splitCommandLine's rules; each item spelled, or "".
static int splitWideItems(const wchar_t* text, KeyedList* list, std::wstring* refused) {
    std::vector<std::wstring> items;
    splitItems(
        text, [](const wchar_t*, size_t i) { return i + 1; },
        [&items](const wchar_t* start, size_t length) { items.emplace_back(start, length); });
    int result = 0;
    for (const std::wstring& item : items) {
        std::vector<char> spelled(2 * item.size() + 1);
        if (spellSystemName(item.c_str(), spelled.data(), spelled.size()) != 0) {
            if (result == 0) *refused = item;
            result = PATH_UNSPELLABLE;
            spelled[0] = '\0';
        }
        appendItem(list, spelled.data(), std::strlen(spelled.data()));
    }
    return result;
}

int spellProgramArguments(const wchar_t* commandLine, KeyedList* items, std::string* refusedFolder) {
    refusedFolder->clear();
    if (!commandLine) return 0;
    // The program's name is passed over as the start-up code does for WinMain.
    const wchar_t* p = commandLine;
    if (*p == L'"') {
        while (*++p && *p != L'"') {
        }
        if (*p == L'"') ++p;
    } else {
        while (*p > L' ') ++p;
    }
    while (*p && *p <= L' ') ++p;
    // Every name spelled: the very text the program is given today.
    std::vector<char> spelled(2 * static_cast<size_t>(lstrlenW(p)) + 1);
    if (spellSystemName(p, spelled.data(), spelled.size()) == 0) {
        splitCommandLine(spelled.data(), items);
        return 0;
    }
    std::wstring refused;
    if (splitWideItems(p, items, &refused) == 0) return 0;
    // The folder named is the one the item would have been opened from.
    std::wstring whole;
    char folder[PATH_SIZE] = "";
    if (!refused.empty() && wholeSystemName(refused.c_str(), &whole) == 0)
        spellSystemPath(whole.c_str(), folder, sizeof folder);
    else
        spellSystemPath(refused.c_str(), folder, sizeof folder);
    *refusedFolder = folder;
    return PATH_UNSPELLABLE;
}

int readCommandLineItem(const char* item, char* out, size_t size, int whole) {
    if (size == 0) return 1;
    out[0] = '\0';
    if (!item) item = "";
    const size_t length = std::strlen(item);
    if (length >= size) return 1;
    std::memcpy(out, item, length + 1);
    if (!whole || length == 0) return 0;
    // Text that is no name of the code page is used as given: no file has it.
    // Made whole in wide characters: the start folder is the one the system
    // holds, which the code page may not spell.
    std::vector<wchar_t> wide(length + 1);
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, item, -1, wide.data(), static_cast<int>(wide.size())) <= 0)
        return 0;
    std::wstring made;
    const int rc = wholeSystemName(wide.data(), &made) != 0 ? 1 : spellSystemPath(made.c_str(), out, size);
    if (rc == 1) out[0] = '\0';
    return rc;
}

int isUnquotablePath(const char* path) {
    if (!path) return 1;
    int endsInBackslash = 0;
    for (size_t i = 0; path[i]; i = nextChar(path, i)) {
        if (path[i] == '"') return 1;
        endsInBackslash = path[i] == '\\' && path[i + 1] == '\0';
    }
    return endsInBackslash;
}

void CommandLine::separate() {
    if (!text_.empty()) text_ += ' ';
}

int CommandLine::addQuoted(const char* text) {
    if (isUnquotablePath(text)) {
        failed_ = 1;
        return 1;
    }
    separate();
    text_ += '"';
    text_ += text;
    text_ += '"';
    return 0;
}

int CommandLine::addProgram(const char* program) {
    char whole[PATH_SIZE];
    if (programPathOf(program, whole, sizeof whole) != 0) {
        failed_ = 1;
        return 1;
    }
    return addQuoted(whole);
}

int CommandLine::addPath(const char* path) {
    if (!path || !path[0] || isWholePath(path)) return addQuoted(path);
    char whole[PATH_SIZE];
    if (wholePathOf(path, whole, sizeof whole) != 0) {
        failed_ = 1;
        return 1;
    }
    return addQuoted(whole);
}

int CommandLine::addText(const char* text) {
    if (!text) {
        failed_ = 1;
        return 1;
    }
    separate();
    text_ += text;
    return 0;
}

static int startProcess(const std::string& line, const char* folder, int wait, unsigned long* exitCode) {
    // In wide characters: the start folder, where a program without a folder
    // of its own begins, may be one the code page cannot spell.
    std::wstring wideLine = wideOfText(line.c_str());
    std::wstring wideFolder = folder ? wideOfText(folder) : startSystemFolder();
    if (wideLine.empty() || (folder && wideFolder.empty())) return 1;
    std::vector<wchar_t> buffer(wideLine.begin(), wideLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        wideFolder.empty() ? nullptr : wideFolder.c_str(), &startup, &process))
        return 1;
    if (wait) WaitForSingleObject(process.hProcess, INFINITE);
    if (exitCode) {
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process.hProcess, &code);
        *exitCode = code;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

int runProgram(const char* program, const CommandLine& arguments, int wait, unsigned long* exitCode) {
    if (!program || !arguments.isValid()) return 1;
    // The program is named whole on the line: the system would look for a
    // relative or bare one in the current folder of the moment.
    char whole[PATH_SIZE], folder[PATH_SIZE];
    const bool bare = folderOf(folder, program) != 0 && !std::strchr(program, '/') && !std::strchr(program, ':');
    if (programPathOf(program, whole, sizeof whole) != 0 || folderOf(folder, whole) != 0) return 1;
    CommandLine line;
    if (line.addQuoted(whole) != 0) return 1;
    // The program is given its folder by the start itself (a bare name's,
    // found by the search, the start folder's); this process's current
    // folder stays where it is.
    std::string text = line.text();
    if (arguments.text()[0]) {
        text += ' ';
        text += arguments.text();
    }
    return startProcess(text, bare ? nullptr : folder, wait, exitCode);
}

int runProgram(const CommandLine& commandLine, int wait, unsigned long* exitCode) {
    if (!commandLine.isValid() || !commandLine.text()[0]) return 1;
    return startProcess(commandLine.text(), nullptr, wait, exitCode);
}
