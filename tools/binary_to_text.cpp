// "/b2t": a file's bytes as text for inclusion in program source, written
// beside it with ".txt" appended to its name.
#include <cstdio>
#include <cstring>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/sjis_string.h"
#include "tools/message_text.h"
#include "tools/small_generators.h"
#include "tools/tool_modes.h"

int buildBinaryText(const unsigned char* bytes, size_t size, std::vector<unsigned char>& text) {
    const uint64_t length = 6ull * size + 2ull * (size / 16);
    if (!tryResize(text, length)) return 1;
    unsigned char* out = text.data();
    static const char HEX[] = "0123456789ABCDEF";
    for (size_t i = 0; i < size; ++i) {
        std::memcpy(out, "0x", 2);
        out[2] = static_cast<unsigned char>(HEX[bytes[i] >> 4]);
        out[3] = static_cast<unsigned char>(HEX[bytes[i] & 15]);
        std::memcpy(out + 4, ", ", 2);
        out += 6;
        if (i % 16 == 15) {
            std::memcpy(out, "\r\n", 2);
            out += 2;
        }
    }
    return 0;
}

int convertBinaryToText(const char* file) {
    if (!file) return -1;
    // Room is kept for the ".txt" of the output's name.
    char input[PATH_SIZE - 4], output[PATH_SIZE];
    // A relative name is the start folder's; the text goes beside it.
    if (readToolModePath(file, input, sizeof input, 1) != 0) return -1;
    std::snprintf(output, sizeof output, "%s.txt", input);
    std::vector<unsigned char> bytes;
    if (readWholeFile(input, bytes) != 0) return -1;
    std::vector<unsigned char> text;
    if (buildBinaryText(bytes.data(), bytes.size(), text) != 0) return -1;
    bytes.clear();
    bytes.shrink_to_fit();
    return replaceFileContents(output, text.data(), text.size()) == 0 ? 0 : -1;
}
