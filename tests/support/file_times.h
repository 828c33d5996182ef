// Last-write times set apart from the clock, to show whether a file was
// written again: a file set back to LONG_AGO that still has that time was
// left alone. (A file's id would need a query of the volume, which Wine's
// emulated 32-bit half has crashed or hung on for the Z: drive.)
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace lmtest {

const FILETIME LONG_AGO = {0xCCFE0000u, 0x01C0EA2Du};  // 2001-06-01

inline void setWriteTime(const std::string& path, const FILETIME& time) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &time));
    CloseHandle(h);
}

inline unsigned long long asNumber(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// 0 when the file cannot be found.
inline unsigned long long writeTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return asNumber(data.ftLastWriteTime);
}

}  // namespace lmtest
