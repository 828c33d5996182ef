// What the file information dialog shows about the open picture, as texts
// ready for its lines (Shift_JIS, NUL-terminated).
#pragma once

struct FileInfo {
    char name[260];   // the file name, or an archive entry's name
    char place[260];  // the folder with its backslash, or the archive's path
    int entryPosition;  // archive entries only, as the plug-in reported them
    int entrySize;
    int imageCount;  // at least 1
    char format[48];
    char pixelFormat[48];
    char compression[48];
    char extra[48];
    char dimensions[64];  // "640 x 480 x 24"
    int rgbColours;
    int alphaColours;  // 0 without an alpha channel
    char size[64];     // "2048 バイト (2 KB)"
    char time[32];     // local last-write time; empty when the file cannot be opened
    char loadTime[32];  // "1.500 秒 (90 フレーム)"
};
