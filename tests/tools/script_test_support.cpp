/*
 * Prepares script compiler tests and takes their results apart. A test empties a scratch folder,
 * compiles a source there, and then either compares the output with bytes assembled by the
 * builders or splits it with parse. The builders and parse share one layout: a 48-byte header of
 * little-endian sizes, then the body. A file that cannot be read comes back as a marker text, so a
 * failed compile still yields an Outcome to compare.
 */
#include "tests/tools/script_test_support.h"

#include <windows.h>

#include <cstring>

#include "core/file_system.h"
#include "tests/support/fixtures.h"
#include "tools/script_compiler.h"

namespace scripttest {

std::string freshFolder(const char* name) {
    std::string folder = lmtest::scratchPath(name);
    deleteFolder(folder.c_str(), 1);
    makeFolderPath((folder + "\\").c_str());
    return folder + "\\";
}

void writeFile(const std::string& path, const Bytes& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

Bytes readFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    // The marker is 9 bytes, shorter than a header, so parse leaves valid false for it.
    if (readWholeFile(path.c_str(), bytes) != 0) return "<missing>";
    return Bytes(bytes.begin(), bytes.end());
}

Bytes crlf(const char* text) {
    Bytes out;
    for (const char* p = text; *p; ++p) {
        // Pass bare "\n" only: a "\r\n" in the text would come out as "\r\r\n".
        if (*p == '\n') out += '\r';
        out += *p;
    }
    return out;
}

Bytes U32(uint32_t v) {
    Bytes b(4, '\0');
    // Lowest byte first: 0x10000002 becomes 02 00 00 10.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
    return b;
}

Bytes Op(int opcode) { return Bytes(1, static_cast<char>(opcode)); }

Bytes Operand(int tag, uint32_t value) { return Bytes(1, static_cast<char>(tag)) + U32(value); }

static uint32_t u32At(const Bytes& b, size_t at) {
    uint32_t v = 0;
    // Without the unsigned cast a byte of 0x80 or more would sign-extend and set all the higher
    // bits. The caller makes sure that four bytes exist at the offset.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

Compiled parse(const Bytes& file) {
    Compiled c;
    if (file.size() < 48 || file.compare(0, 4, Bytes("KIB\0", 4)) != 0) return c;
    c.kind = u32At(file, 4);
    uint32_t a = u32At(file, 8), d = u32At(file, 12), o = u32At(file, 16);
    if (c.kind == 0x10000002) {
        c.recordCount = a;
        // The 64-bit factor keeps a huge count from wrapping into a matching size. Two records
        // need 48 + 152 = 200 bytes.
        c.valid = d == 0 && o == 0 && file.size() == 48 + 76ull * a;
        if (c.valid) c.records = file.substr(48);
        return c;
    }
    // Code, data and offsets follow each other: sizes 10, 6 and 8 need 72 bytes, with the offsets
    // at 64 and 68.
    c.valid = file.size() == 48ull + a + d + o && o % 4 == 0;
    if (!c.valid) return c;
    c.code = file.substr(48, a);
    c.data = file.substr(48 + a, d);
    for (uint32_t i = 0; i < o / 4; ++i) c.offsets.push_back(u32At(file, 48 + a + d + 4 * i));
    return c;
}

// The name may take at most 63 bytes, or the type at 64 overwrites its terminating NUL.
Bytes defineRecord(const char* name, int type, int32_t value, int used) {
    Bytes r(76, '\0');
    std::memcpy(&r[0], name, std::strlen(name));
    r[64] = static_cast<char>(type);
    r[67] = static_cast<char>(used);
    r.replace(68, 4, U32(static_cast<uint32_t>(value)));
    r.replace(72, 4, U32(static_cast<uint32_t>(hashString(name))));
    return r;
}

Bytes compiledFile(uint32_t kind, uint32_t size8, uint32_t size12, uint32_t size16, const Bytes& body) {
    // The sizes are written as given, not measured from the body.
    Bytes h = Bytes("KIB\0", 4) + U32(kind) + U32(size8) + U32(size12) + U32(size16) + Bytes(28, '\0');
    return h + body;
}

Bytes macroRecord(const char* name, uint32_t bodyOffset, uint32_t bodyLength, const std::vector<uint32_t>& uses,
                  const std::vector<uint8_t>& kinds) {
    Bytes r(128, '\0');
    std::memcpy(&r[0], name, std::strlen(name));
    r.replace(32, 4, U32(bodyOffset));
    r.replace(36, 4, U32(bodyLength));
    r.replace(44, 4, U32(static_cast<uint32_t>(kinds.size())));
    // There is room for 16 uses, as 48 + 4 * 16 = 112 is where the kinds start, and for 16 kinds
    // up to the end at 128.
    for (size_t n = 0; n < uses.size(); ++n) r.replace(48 + 4 * n, 4, U32(uses[n]));
    for (size_t n = 0; n < kinds.size(); ++n) r[112 + n] = static_cast<char>(kinds[n]);
    return r;
}

Outcome compileFile(const std::string& folder, const char* name, const Bytes* source, unsigned int options,
                    const std::string& root) {
    std::string sourcePath = folder + name;
    if (source) writeFile(sourcePath, *source);
    std::string outputPath = sourcePath;
    size_t dot = outputPath.rfind('.');
    outputPath = (dot == std::string::npos ? outputPath : outputPath.substr(0, dot)) + ".sce";
    // Otherwise output left by an earlier compile could pass for this one's.
    DeleteFileA(outputPath.c_str());
    CharsetMode charset;
    ScriptCompiler compiler(&charset, nullptr, nullptr);
    Outcome out;
    out.result = compiler.compile(root.c_str(), outputPath.c_str(), sourcePath.c_str(), options, &out.line);
    out.message = compiler.errorText();
    out.output = readFile(outputPath);
    return out;
}

Outcome compileText(const std::string& folder, const char* text, unsigned int options) {
    Bytes source = crlf(text);
    return compileFile(folder, "source.txt", &source, options);
}

}  // namespace scripttest
