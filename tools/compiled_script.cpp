// Reading and writing the compiled script file around the compiler.
#include "tools/compiled_script.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/file_handle.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "tools/script_compiler.h"

// Recognises compiled script files, decides whether an output is out of date, and puts a finished
// compilation on disk. The source time ties these together: writeOutput stores the words it is
// given in the header, and needsCompile later compares them with the source's current time.
// writeOutput takes the code area, data area, offset table and defines as they stand, so
// compilation must be complete before it runs. The probe returns -1 for a file it cannot read or
// recognise, and otherwise the kind without its marker bit.
int ScriptCompiler::probeCompiledKind(const char* path) {
    FileHandle file(path);
    if (file.open(FileHandle::READ) != 0 || file.size() < static_cast<unsigned int>(COMPILED_HEADER_SIZE)) return -1;
    uint8_t head[8];
    unsigned int got = 0;
    if (file.read(head, 0, sizeof head, &got) != 0 || got != sizeof head) return -1;
    if (std::memcmp(head, "KIB\0", 4) != 0) return -1;
    uint32_t kind = readLe32(head + 4);
    if (!(kind & SCRIPT_KIND_BIT)) return -1;
    // Clearing the marker bit leaves a small number: 0x10000002, a define table, comes back as 2.
    return static_cast<int>(kind & ~SCRIPT_KIND_BIT);
}

int ScriptCompiler::needsCompile(const char* outputPath, const SYSTEMTIME& sourceTime) {
    FileHandle file(outputPath);
    CompiledScriptHeader header;
    unsigned int got = 0;
    // An output that is absent, unreadable or shorter than a header counts as out of date.
    if (file.open(FileHandle::READ) != 0 || file.read(&header, 0, sizeof header, &got) != 0 || got != sizeof header)
        return 1;
    // Day of the week and milliseconds are not compared.
    const uint16_t* stored = header.sourceTime;
    // The words follow SYSTEMTIME's order, so index 2 is the day of the week and 7 the
    // milliseconds. Any difference asks for a compile, a source older than the stored time
    // included.
    return stored[0] != sourceTime.wYear || stored[1] != sourceTime.wMonth || stored[3] != sourceTime.wDay ||
                   stored[4] != sourceTime.wHour || stored[5] != sourceTime.wMinute ||
                   stored[6] != sourceTime.wSecond
               ? 1
               : 0;
}

namespace {

// Why the output could not take its place, told by what holds the name now.
const char* outputFaultText(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "同じ名前のフォルダーがある為、書き込めませんでした。";
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Replacing the file takes the right to delete it, which a program
        // that opened it without sharing that keeps from everyone else.
        HANDLE file = CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The handle asks only for the right to delete and is closed at once; the file itself
        // stays.
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        } else {
            const DWORD error = GetLastError();
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
                return "ほかのプログラムが使用中の為、書き込めませんでした。";
            if (error == ERROR_ACCESS_DENIED) return "書き込みが許されていない為、書き込めませんでした。";
        }
    }
    return "ファイルを書き込めませんでした (使用中か、書き込みが許されていないか、ディスクがいっぱいです)。";
}

}  // namespace

// The file image is built in one block and replaces the output only when
// whole, so a failed write keeps the previous output.
int ScriptCompiler::writeOutput(const char* outputPath, const uint16_t* sourceTime) {
    CompiledScriptHeader header;
    // Zeroing also covers fields not set below: the reserved bytes, and a define table's dataSize
    // and offsetTableSize.
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.magic, "KIB\0", 4);
    std::memcpy(header.sourceTime, sourceTime, sizeof header.sourceTime);
    size_t bodySize;
    // A macro library takes this layout even when definesOnly_ is set.
    if (isMacroLibrary_ || !definesOnly_) {
        header.kind = isMacroLibrary_ ? SCRIPT_KIND_MACRO_LIBRARY : SCRIPT_KIND_CODE;
        header.codeSize = codePosition_;
        header.dataSize = dataPosition_;
        header.offsetTableSize = 4u * static_cast<uint32_t>(offsetCount_);
        bodySize = static_cast<size_t>(header.codeSize) + header.dataSize + header.offsetTableSize;
    } else {
        header.kind = SCRIPT_KIND_DEFINE_TABLE;
        // This is a record count, not bytes: 10 defines store 10 here and give a body of 760
        // bytes.
        header.codeSize = static_cast<uint32_t>(defines_.size());
        bodySize = defines_.size() * sizeof(DefineRecord);
    }
    uint8_t* image = static_cast<uint8_t*>(std::malloc(sizeof header + bodySize));
    if (!image) return failAt(-1, 0, MSG_OUT_OF_MEMORY);
    std::memcpy(image, &header, sizeof header);
    uint8_t* body = image + sizeof header;
    if (header.kind == SCRIPT_KIND_DEFINE_TABLE) {
        // An empty vector may have a null data pointer, so nothing is copied for zero defines.
        if (bodySize) std::memcpy(body, defines_.data(), bodySize);
    } else {
        std::memcpy(body, area_, codePosition_);
        // In memory the data area starts CODE_AREA_SIZE after the code; in the file it follows the
        // last code byte directly.
        std::memcpy(body + codePosition_, area_ + CODE_AREA_SIZE, dataPosition_);
        for (int i = 0; i < offsetCount_; ++i) writeLe32(body + codePosition_ + dataPosition_ + 4 * i, offsetTable_[i]);
    }
    char folder[PATH_SIZE];
    if (folderOf(folder, outputPath) == 0 && folder[0]) makeFolderPath(folder);
    int result = replaceFileContents(outputPath, image, sizeof header + bodySize);
    std::free(image);
    return result == 0 ? 0 : failAt(-1, 0, MSG_OUTPUT_NOT_WRITTEN, outputPath, outputFaultText(outputPath));
}
