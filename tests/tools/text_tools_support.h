// Files for the script text tool tests: fresh scratch folders, whole files
// written and read back as bytes, and CR LF texts from lists of lines.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "tests/support/fixtures.h"
#include "tools/message_text.h"

namespace texttools {

// An empty scratch folder, with its trailing backslash.
inline std::string freshFolder(const char* name) {
    std::string folder = lmtest::scratchPath(name);
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    return folder + "\\";
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

inline std::string readFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (readWholeFile(path.c_str(), bytes) != 0) return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

// The lines, each ended by CR LF.
inline std::string crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

inline std::vector<std::string> logLines(const KeyedList& log) {
    std::vector<std::string> lines;
    for (KeyedListNode* node = log.head(); node; node = node->next) lines.push_back(static_cast<const char*>(node->data));
    return lines;
}

// Opens the file as another program would that does not let it be replaced
// while it reads it; INVALID_HANDLE_VALUE when it cannot be opened.
inline HANDLE holdOpen(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The lines the tools trace while it lives, instead of the debugger output
// (which Wine's emulated 32-bit half has crashed on).
class TraceLines {
public:
    TraceLines() : previous_(setTraceSink(&TraceLines::keep)) { lines().clear(); }
    ~TraceLines() { setTraceSink(previous_); }
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;
    // Whether a traced line begins with the text.
    bool has(const std::string& start) const {
        for (const std::string& line : lines())
            if (line.compare(0, start.size(), start) == 0) return true;
        return false;
    }

private:
    static std::vector<std::string>& lines() {
        static std::vector<std::string> kept;
        return kept;
    }
    static void keep(const char* line) { lines().push_back(line); }
    TraceSink previous_;
};

// Files in a folder (temporary files left behind would show here).
inline int filesIn(const std::string& folder) {
    KeyedList list;
    listFolder(folder.c_str(), nullptr, nullptr, &list, LIST_FILES);
    return list.count();
}

}  // namespace texttools
