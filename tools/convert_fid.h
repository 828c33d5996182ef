// Convert FID: the file-name operands of six script commands become a pack
// name and a file identifier (bg\room01.bmp: "graphic.dat", FID_BG_ROOM01_BMP).
#pragma once

struct ConvertFidCommand {
    char command[64];  // the mnemonic
    char pack[128];    // the pack file's name with its double quotes, as written into the operand
    int packColumn;    // operand (from 0) holding the file name to convert
    int nameColumn;    // operand that receives the file identifier
    int enabled;       // 1 when converted in this run
};

const int CONVERT_FID_COMMAND_COUNT = 6;
// The six commands, none enabled.
extern const ConvertFidCommand CONVERT_FID_COMMANDS[CONVERT_FID_COMMAND_COUNT];

// ScriptCompiler::convertFid rewrites the script through a temporary file; 1
// (the script kept) when it cannot be read or written, or holds what the
// rewrite would lose (a NUL byte, a UTF-16 byte-order mark); its fault
// argument then tells which (a RewriteFault of core/file_replacement.h).
