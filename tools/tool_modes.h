// The windowless command-line modes of the development tools, run by
// WinMain before any window exists. Each reports to the debugger output
// only; its result is the process's exit code.
#pragma once

// "/nux": compiles one script source with the option bits.
int compileFromCommandLine(const char* source, int options);
// "/hbx": packs one list file with the option bits and identifier prefix.
int packFromCommandLine(const char* listFile, int options, const char* prefix);
// "/b2t": writes the file's bytes as text beside it.
int convertBinaryToText(const char* file);
