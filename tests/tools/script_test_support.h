// Compiling script sources written into scratch folders, and the expected
// bytes of compiled files written by hand: Op(40) + Reg(0) + Imm(5) is
// "mov" with the operands r0, 5.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scripttest {

using Bytes = std::string;

// An emptied scratch folder, with a trailing backslash.
std::string freshFolder(const char* name);
void writeFile(const std::string& path, const Bytes& bytes);
// "<missing>" when the file cannot be read.
Bytes readFile(const std::string& path);
// Every "\n" becomes "\r\n".
Bytes crlf(const char* text);

Bytes Op(int opcode);
Bytes Operand(int tag, uint32_t value);
inline Bytes Imm(int32_t v) { return Operand(0x01, static_cast<uint32_t>(v)); }
inline Bytes Reg(int n) { return Operand(0x02, static_cast<uint32_t>(n)); }
inline Bytes Str(int index) { return Operand(0x04, static_cast<uint32_t>(index)); }
inline Bytes Lab(uint32_t offset) { return Operand(0x10, offset); }
inline Bytes Par(int n) { return Operand(0x20, static_cast<uint32_t>(n)); }
inline Bytes Txt(int index) { return Operand(0x40, static_cast<uint32_t>(index)); }
Bytes U32(uint32_t v);
// A string with its terminating NUL.
inline Bytes Z(const char* text) { return Bytes(text) + '\0'; }

// A compiled file taken apart by its header.
struct Compiled {
    bool valid = false;  // the header's sizes add up to the file's size
    uint32_t kind = 0;
    Bytes code, data;
    std::vector<uint32_t> offsets;
    uint32_t recordCount = 0;
    Bytes records;  // a define table's records
};
Compiled parse(const Bytes& file);

// A define table record as the format lays it out.
Bytes defineRecord(const char* name, int type, int32_t value, int used = 0);
// A whole compiled file: header (kind, the three sizes) and body.
Bytes compiledFile(uint32_t kind, uint32_t size8, uint32_t size12, uint32_t size16, const Bytes& body);
// A macro record as the format lays it out.
Bytes macroRecord(const char* name, uint32_t bodyOffset, uint32_t bodyLength, const std::vector<uint32_t>& uses,
                  const std::vector<uint8_t>& kinds);

struct Outcome {
    int result = -2;
    int line = -99;
    std::string message;
    Bytes output;  // "<missing>" when nothing was written
};
// Compiles folder + name (written with source first when source is given) to
// the same name with .sce, deleted first; no owner, no editor.
Outcome compileFile(const std::string& folder, const char* name, const Bytes* source, unsigned int options = 0,
                    const std::string& root = "");
// The same for a source given as text with "\n" line ends made CR LF.
Outcome compileText(const std::string& folder, const char* text, unsigned int options = 0);

}  // namespace scripttest
