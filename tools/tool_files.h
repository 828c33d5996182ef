// What the tool windows keep in files: their settings records below the
// program's folder and the option records the user saves, each a fixed-size
// image of its record; and the outside programs the viewer's settings name.
#pragma once

#include <cstddef>

// Reads the file into record when it holds exactly size bytes. 1 (record
// untouched) when it is missing, unreadable or of another size.
int readRecordFile(const char* path, void* record, size_t size);
// Writes the record through a temporary file beside the target, making its
// folders; a failure leaves an old file whole. 0 or 1.
int writeRecordFile(const char* path, const void* record, size_t size);
// 1 when the text field holds its NUL within size bytes.
int isTerminated(const char* field, size_t size);

// programFolder + "savedata\" + name; 1 (out empty) when it does not fit a
// path or the program has no folder.
int toolSettingsPath(const char* name, char* out);

// Configured paths of the viewer's settings file.
const int TOOL_BINARY_EDITOR = 3;
const int TOOL_TEXT_EDITOR = 4;
const int TOOL_SHADER_COMPILER = 5;
// The path of outside program n, read from the settings file anew: another
// running copy may have changed it. 1 (out empty) when none is set.
int configuredToolPath(int n, char* out);
