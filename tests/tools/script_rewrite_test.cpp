// The Script Compile Module's in-place rewrites (Convert FID, Voice
// Numbering, line ends, Replace) on files that are not plain Shift_JIS text:
// a file a rewrite cannot give back whole is refused, with why, and kept
// byte for byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/sjis_string.h"
#include "tests/tools/text_tools_support.h"
#include "tools/convert_fid.h"
#include "tools/script_compiler.h"
#include "tools/translation_table.h"

using texttools::readFile;
using texttools::writeFile;

namespace {

// Each byte of the ASCII text as a UTF-16 code unit, after the byte-order mark.
std::string utf16(const char* ascii, bool bigEndian) {
    std::string text = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char* p = ascii; *p; ++p) {
        if (bigEndian) text += '\0';
        text += *p;
        if (!bigEndian) text += '\0';
    }
    return text;
}

// A gLoad and a sPlayMsgV with their operand lines, each line ended CR LF.
std::string head(const char* gLoadOperands, const char* voiceNumber) {
    return std::string("\tgLoad\r\n\t\t") + gLoadOperands +
           "\r\n\tsPlayMsgV\r\n\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_" + voiceNumber + "_a\r\n";
}

struct Outcome {
    int rc;
    std::string bytes;
    int fault;  // of a refusal
};

struct FileCase {
    const char* what;
    std::string bytes;
    Outcome fid, voice, lineEnds, replace;
};

int convertFid(const std::string& path, int* fault) {
    ConvertFidCommand commands[CONVERT_FID_COMMAND_COUNT];
    std::memcpy(commands, CONVERT_FID_COMMANDS, sizeof commands);
    for (ConvertFidCommand& command : commands) command.enabled = std::strcmp(command.command, "gLoad") == 0;
    CharsetMode charset;
    ScriptCompiler compiler(&charset, nullptr, nullptr);
    return compiler.convertFid(path.c_str(), commands, CONVERT_FID_COMMAND_COUNT, fault);
}

int numberVoices(const std::string& path, int* fault) {
    CharsetMode charset;
    TranslationTable table(&charset);
    VoiceNumberingSettings settings = {};
    settings.digits = 4;
    for (int& next : settings.nextNumbers) next = -1;
    std::strcpy(settings.abbreviations[0], "ABC");
    settings.nextNumbers[0] = 7;
    int rc = table.renumberVoices(path.c_str(), &settings, fault);
    // The numbering goes on only from a file that was numbered.
    EXPECT_EQ(settings.nextNumbers[0], rc == 0 ? 8 : 7);
    return rc;
}

int replaceBackground(const std::string& path, int* fault) {
    int count = -1;
    return replaceInFile(path.c_str(), "GID_BG", "GID_X", &count, fault);
}

TEST(ScriptRewrite, FilesARewriteWouldCutAreRefusedAndKept) {
    const std::string dir = texttools::freshFolder("script_rewrite");
    const std::string path = dir + "s.txt";

    const std::string original = head("GID_BG, \"bg\\room.bmp\", 0", "0000");
    const std::string converted = head("GID_BG, \"graphic.dat\", FID_BG_ROOM_BMP", "0000");
    const std::string numbered = head("GID_BG, \"bg\\room.bmp\", 0", "0007");
    const std::string clean = original + "// ソ\n";
    const std::string withNul = original + std::string("// ソ\0note\n", 11);
    const std::string le = utf16("\tgLoad\r\n\t\tGID_BG, \"a.bmp\", 0\r\n", false);
    const std::string be = utf16("\tgLoad\r\n\t\tGID_BG, \"a.bmp\", 0\r\n", true);
    // あ and † (20 20): no NUL byte, and a trim would take the dagger for two spaces.
    const std::string leWithoutNul = "\xFF\xFE\x42\x30\x20\x20";

    auto written = [](const std::string& bytes) { return Outcome{0, bytes, 0}; };
    auto refused = [](const std::string& bytes, int fault) { return Outcome{1, bytes, fault}; };
    auto replaced = [](std::string bytes) {
        return Outcome{0, bytes.replace(bytes.find("GID_BG"), 6, "GID_X"), 0};
    };
    std::vector<FileCase> cases;
    // Every line rebuilt with CR LF; Convert FID adds its empty last line.
    cases.push_back({"a clean script", clean, written(converted + "// ソ\r\n\r\n"), written(numbered + "// ソ\r\n"),
                     written(original + "// ソ\r\n"), replaced(clean)});
    const Outcome nul = refused(withNul, REWRITE_NUL);
    cases.push_back({"a NUL byte in a comment", withNul, nul, nul, nul, nul});
    // "a", LF, "b": a CR put before the LF would shift every unit after it.
    const std::string leWithoutMark("a\0\n\0b\0", 6);
    const Outcome noMark = refused(leWithoutMark, REWRITE_NUL);
    cases.push_back({"UTF-16LE without a byte-order mark", leWithoutMark, noMark, noMark, noMark, noMark});
    auto utf16Case = [&refused](const char* what, const std::string& bytes) {
        const Outcome no = refused(bytes, REWRITE_UTF16);
        return FileCase{what, bytes, no, no, no, no};
    };
    cases.push_back(utf16Case("UTF-16LE with its byte-order mark", le));
    cases.push_back(utf16Case("UTF-16BE with its byte-order mark", be));
    cases.push_back(utf16Case("UTF-16LE without a NUL byte", leWithoutNul));
    struct Rewrite {
        const char* name;
        std::function<int(const std::string&, int*)> run;
        Outcome FileCase::*expected;
    };
    const Rewrite rewrites[] = {
        {"Convert FID", convertFid, &FileCase::fid},
        {"Voice Numbering", numberVoices, &FileCase::voice},
        {"line ends", [](const std::string& p, int* fault) { return normalizeLineEnds(p.c_str(), fault); },
         &FileCase::lineEnds},
        {"Replace", replaceBackground, &FileCase::replace},
    };
    for (const FileCase& c : cases) {
        for (const Rewrite& rewrite : rewrites) {
            SCOPED_TRACE(std::string(c.what) + " through " + rewrite.name);
            writeFile(path, c.bytes);
            const Outcome& expected = c.*rewrite.expected;
            int fault = 0;
            EXPECT_EQ(rewrite.run(path, &fault), expected.rc);
            EXPECT_EQ(fault, expected.fault);
            EXPECT_EQ(readFile(path), expected.bytes);
            EXPECT_EQ(texttools::filesIn(dir), 1) << "no temporary file is left";
        }
    }
}

}  // namespace
