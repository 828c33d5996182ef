#include "core/command_line.h"

#include <windows.h>

#include <cstring>
#include <vector>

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

int splitCommandLine(const char* text, KeyedList* list) {
    if (!text || !text[0]) return list->count();
    size_t i = 0;
    if (text[0] == '"') {
        while (text[i] == '"') {
            size_t start = ++i;
            while (text[i] && text[i] != '"') i = nextChar(text, i);
            if (!text[i]) break;  // no closing quote: the item is dropped
            appendItem(list, text + start, i - start);
            i++;
            while (text[i] == ' ') i++;
        }
        return list->count();
    }
    for (;;) {
        size_t start = i;
        while (text[i] && text[i] != ' ') i = nextChar(text, i);
        appendItem(list, text + start, i - start);
        while (text[i] == ' ') i++;
        if (!text[i]) break;
    }
    return list->count();
}

int readCommandLineItem(const char* item, char* out, size_t size, int whole) {
    if (size == 0) return 1;
    out[0] = '\0';
    if (!item) item = "";
    const size_t length = std::strlen(item);
    if (length >= size) return 1;
    std::memcpy(out, item, length + 1);
    if (!whole || length == 0) return 0;
    // A whole path past the system's own limit is no result; one the system
    // cannot make whole for another reason is used as given.
    char made[PATH_SIZE];
    SetLastError(0);
    const DWORD wholeLength = GetFullPathNameA(item, sizeof made, made, nullptr);
    if (wholeLength == 0 && GetLastError() != ERROR_FILENAME_EXCED_RANGE) return 0;
    if (wholeLength == 0 || wholeLength >= size || wholeLength >= sizeof made) {
        out[0] = '\0';
        return 1;
    }
    std::memcpy(out, made, wholeLength + 1);
    return 0;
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

int CommandLine::addPath(const char* path) {
    if (isUnquotablePath(path)) {
        failed_ = 1;
        return 1;
    }
    separate();
    text_ += '"';
    text_ += path;
    text_ += '"';
    return 0;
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

static int startProcess(const std::string& line, int wait, unsigned long* exitCode) {
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &process))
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
    if (!arguments.isValid()) return 1;
    CommandLine line;
    if (line.addPath(program) != 0) return 1;
    char folder[PATH_SIZE];
    if (folderOf(folder, program) == 0) SetCurrentDirectoryA(folder);
    std::string text = line.text();
    if (arguments.text()[0]) {
        text += ' ';
        text += arguments.text();
    }
    return startProcess(text, wait, exitCode);
}

int runProgram(const CommandLine& commandLine, int wait, unsigned long* exitCode) {
    if (!commandLine.isValid() || !commandLine.text()[0]) return 1;
    return startProcess(commandLine.text(), wait, exitCode);
}
