// Reading what the command-line recorder (tests/helpers/arg_recorder.cpp)
// wrote, once whole: its record ends with RECORD_END_LINE. It is read
// through a handle that shares delete: under Wine the recorder's rename keeps
// the file open for delete a moment after the new name appears, and an open
// that shares no delete is refused then (the record would read as empty).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/helpers/arg_recorder.h"
#include "tests/support/child_processes.h"
#include "tests/support/message_pump.h"

namespace lmtest {

// Deletes an earlier record at path, which a new one must not be taken for.
inline void clearRecord(const std::string& path) {
    DeleteFileA(path.c_str());
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) ADD_FAILURE() << "an earlier record stays: " << path;
}

// One look at the record at path: true with its lines (the end line left
// out) when it is there and whole.
inline bool lookAtRecord(const std::string& path, std::vector<std::string>* lines) {
    lines->clear();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
    CloseHandle(file);
    const std::string end = std::string("\n") + RECORD_END_LINE + "\n";
    if (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0) return false;
    text.resize(text.size() - end.size() + 1);
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines->push_back(text.substr(from, at - from));
    return true;
}

// The lines of the record at path once it is whole; none when no whole
// record came within the limit.
inline std::vector<std::string> waitForRecord(const std::string& path, DWORD limit = STATE_WAIT_LIMIT) {
    std::vector<std::string> lines;
    if (!waitUntil([&] { return lookAtRecord(path, &lines); }, [] { Sleep(20); }, limit)) lines.clear();
    return lines;
}

// The same, then waits until no program this one started from program's
// file runs any more: a recorder still ending would hold its record (and its
// program file) while the test goes on to delete or replace them. A recorder
// that does not end fails the test.
inline std::vector<std::string> waitForRecord(const std::string& path, const std::string& program,
                                              DWORD limit = STATE_WAIT_LIMIT) {
    std::vector<std::string> lines = waitForRecord(path, limit);
    if (!waitUntil([&] { return runningChildrenNamed(program) == 0; }, [] { Sleep(20); }, limit))
        ADD_FAILURE() << program << " still runs";
    return lines;
}

// The lines joined again, each ending in "\n", for a test that looks for text in them.
inline std::string recordText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The whole records in folder (where copies started at once each write one,
// named by their process id), once count of them are whole; the ones whole
// so far when the limit passes.
inline std::vector<std::vector<std::string>> waitForRecords(const std::string& folder, size_t count,
                                                            DWORD limit = STATE_WAIT_LIMIT) {
    std::vector<std::vector<std::string>> records;
    waitUntil(
        [&] {
            records.clear();
            WIN32_FIND_DATAA found;
            HANDLE search = FindFirstFileA((folder + "*.txt").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) return count == 0;
            do {
                std::vector<std::string> lines;
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && lookAtRecord(folder + found.cFileName, &lines))
                    records.push_back(lines);
            } while (FindNextFileA(search, &found));
            FindClose(search);
            return records.size() >= count;
        },
        [] { Sleep(20); }, limit);
    return records;
}

}  // namespace lmtest
