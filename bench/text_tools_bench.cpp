// The text readers and script tools against the size of their input: each one
// on generated inputs of 10,000, 40,000 and 160,000 lines, and, where a line
// holds cells, on one line of that many cells; with the ratio of the largest
// time to the smallest (16 times the input). Then a generated 100,000-line
// scene through the converter, a 100,000-line script through the message
// analyser, and the compiler's lines per second on a script of that length.
// After each timing it checks what the reader made against what its input
// holds (rows, findings, messages, entries, the compiled size) and fails at
// once when they differ.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_data.h"
#include "bench/bench_timing.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "core/text_table.h"
#include "tools/convert_fid.h"
#include "tools/falling_object_controller.h"
#include "tools/message_text.h"
#include "tools/pack_builder.h"
#include "tools/script_compiler.h"
#include "tools/text_to_script.h"
#include "tools/translation_table.h"

namespace {

const int SIZES[] = {10000, 40000, 160000};
const int SIZE_COUNT = 3;
const int SCENE_LINES = 100000;
const double SLOW_SECONDS = 15.0;

std::string folder;
CharsetMode charset;

// What the last run made that no file keeps, for the check after the timing.
struct LastRun {
    int rows;
    long cells;
    std::unique_ptr<KeyedList> findings;  // the analyser's log
    int voices;  // voice numbers given
    int entries;
    FallingProject project;
} lastRun;

std::string path(const char* name) { return folder + name; }

void writeText(const std::string& file, const std::string& text) {
    if (!benchdata::writeFile(file, benchdata::Bytes(text.begin(), text.end()))) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

void check(bool good, const char* what) {
    if (!good) benchFailed("%s: the run failed", what);
}

// Best of a few runs, each after its preparation (untimed). A run of more
// than a few seconds is timed once: the slow readers this measures would
// otherwise take minutes.
double timed(const std::function<void()>& prepare, const std::function<void()>& run) {
    double best = 1e30, total = 0;
    for (int i = 0; i < 3 || (total < 1.0 && i < 20); ++i) {
        prepare();
        double start = benchSeconds();
        run();
        double t = benchSeconds() - start;
        total += t;
        if (t < best) best = t;
        if (t > 3.0) break;
    }
    return best;
}

// --- Inputs ---------------------------------------------------------------------

// A script source of messages as the converter writes them, with commands
// between: names, message lines of full-width text and @ codes, waits.
std::string messageScript(int lines) {
    std::string s;
    for (int i = 0; i * 8 < lines; ++i)
        appendFormat(s,
                     "\tmsgName\r\n"
                     "\t\t\"太郎%d\"\r\n"
                     "\tmsg\r\n"
                     "\t\t「今日は%d番目の、いい天気ですね。」@K\r\n"
                     "\t\tそうですね、ABC です。@P\r\n"
                     "\twait\r\n"
                     "\t\t%d\r\n"
                     "// ****************************************************\r\n",
                     i % 7, i, i % 60);
    return s;
}

// A scene of dialogue text: speakers, narration, comments, calls that
// templates expand, ruby and colour tags, a choice menu now and then.
std::string sceneText(int lines) {
    std::string s;
    int written = 0;
    for (int i = 0; written < lines; ++i) {
        appendFormat(s,
                     "// 場面 %d\r\n"
                     "gLoad(\"bg%03d.bmp\", 0);\r\n"
                     "太郎「おはよう、%d 回目の朝だね。今日も一日、よろしくお願いします。」\r\n"
                     "花子「<R=はなこ>花子</R>です。<C=FF8000>橙色</C>の空ですね。」\r\n"
                     "　彼女は窓の外を見た。\r\n"
                     "wait(%d);\r\n",
                     i, i % 500, i, i % 60);
        written += 6;
        if (i % 20 == 19 && written + 10 <= lines) {
            appendFormat(s,
                         "char* sel%d[2];\r\n"
                         "sel%d[0] = \"行く\";\r\n"
                         "sel%d[1] = \"行かない\";\r\n"
                         "switch (Select(sel%d))\r\n"
                         "{\r\ncase 0:\r\nbreak;\r\ncase 1:\r\nbreak;\r\n}\r\n",
                         i, i, i, i);
            written += 10;
        }
    }
    return s;
}

const char* const CODE_CONV = "#func,gLoad,1,0\r\ngLoad\r\nGID_BG,\"graphic.dat\",FID_$(00N0)_BMP\r\n#func\r\n";
const char* const CV_CONV = "tar\t3\tCHAR_TARO\r\n\t0\tCHAR_OTHER\r\n";
const char* const NAMES = "太郎\tTAR\t255\t255\t0\r\n花子\tHNK\t255\t128\t192\r\n";

TextToScriptSettings converterSettings() {
    TextToScriptSettings settings = {};
    settings.charsPerLine = 24;
    settings.textColour = settings.nameWindow = settings.nameBrackets = 1;
    settings.faceWindow = settings.expression = settings.voice = settings.comment = 1;
    settings.voiceDigits = 4;
    std::strcpy(settings.nameListPath, path("names.txt").c_str());
    return settings;
}

// Script commands whose file names Convert FID turns into identifiers.
std::string fidScript(int lines) {
    std::string s;
    for (int i = 0; i * 4 < lines; ++i)
        appendFormat(s, "\tgLoad\r\n\t\tGID_BG,  \"bg\\room%05d.bmp\", 0\r\n"
                        "\tsPlayS\r\n\t\t0, \"se\\hit%d.wav\", 0\r\n",
                     i, i % 100);
    return s;
}

// The line's first cells, then numbered ones up to the count, and CR LF.
std::string manyCells(std::string line, int first, int cells, const char* separator) {
    for (int i = first; i < cells; ++i) line += separator + std::to_string(i);
    return line + "\r\n";
}

// A gLoad whose operand line runs to many cells.
std::string fidCells(int cells) {
    return manyCells("\tgLoad\r\n\t\tGID_BG, \"bg\\room01.bmp\", 0", 3, cells, ", ");
}

std::string voiceScript(int lines) {
    std::string s;
    for (int i = 0; i * 4 < lines; ++i)
        appendFormat(s,
                     "\tsPlayMsgV\r\n"
                     "\t\tCHAR_NO_A%02d, \"sound.dat\", FID_SOUND_VOICE_A%02d_00000_OGG\r\n"
                     "\tmsg\r\n"
                     "\t\t「はい」@P\r\n",
                     i % 10, i % 10);
    return s;
}

std::string voiceCells(int cells) {
    return manyCells("\tsPlayMsgV\r\n\t\tCHAR_NO_A00, \"sound.dat\", FID_SOUND_VOICE_A00_00000_OGG", 3, cells, ", ");
}

VoiceNumberingSettings voiceSettings() {
    VoiceNumberingSettings settings = {};
    settings.digits = 5;
    for (int k = 0; k < 10; ++k) {
        std::snprintf(settings.abbreviations[k], sizeof settings.abbreviations[k], "A%02d", k);
        settings.nextNumbers[k] = 10;
    }
    return settings;
}

// The translators' table of messageScript: a column in front of the export's
// columns, the translated name and text after them.
std::string translationTable(int lines) {
    std::string s;
    const int messages = (lines + 7) / 8;
    for (int i = 0; i < messages; ++i)
        appendFormat(s, "%d\tscene\t%d\t太郎\t今日は\tTaro\t\"It is day %d.\"\r\n", i, i, i);
    return s;
}

// One row of many cells; its name and number in columns 1 and 2.
std::string translationCells(int cells) {
    return manyCells("0\tscene\t0\t太郎\t今日は\tTaro\t\"Hello\"", 7, cells, "\t");
}

std::string projectRows(int lines) {
    std::string s = "bg.png\r\nsprite.png\r\n1, 1, 1, 1, 1, 0, 0, 0, 800, 1, 0, 504, 800, 96, 0\r\n1, 1, 1, 0, 0\r\n";
    for (int i = 4; i < lines; ++i) appendFormat(s, "%d, %d\r\n", i, i * 3);
    return s;
}

std::string projectCells(int cells) {
    std::string s = "bg.png\r\nsprite.png\r\n";
    for (int i = 0; i < cells; ++i) s += (i ? ", " : "") + std::to_string(i % 100);
    return s + "\r\n1, 1, 1, 0, 0\r\n";
}

// Entries, directives, comments and blocks; one entry in eight lines keeps
// 160,000 lines below the entry limit.
std::string packList(int lines) {
    std::string s;
    for (int i = 0; i * 8 < lines; ++i)
        appendFormat(s,
                     "// group %d\r\n//#C:%d\r\n\"bg/room%05d.bmp\",\r\n"
                     "/*\r\n\"old/room%05d.bmp\",\r\n*/\r\n//#D:%d\r\n\r\n",
                     i, i % 10, i, i, i % 5);
    return s;
}

std::string tableRows(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) appendFormat(s, "name%d\t%d\t%d\tvalue\r\n", i, i * 7, i % 13);
    return s;
}

std::string tableCells(int cells) {
    std::string s;
    for (int i = 0; i < cells; ++i) s += "c" + std::to_string(i) + ",";
    return s + "end\r\n";
}

// Reads every cell; the sum of their lengths keeps the reads.
size_t readAllCells(const TextTable& table) {
    size_t sum = 0;
    lastRun.rows = table.rowCount();
    lastRun.cells = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.cellCount(r); ++c, ++lastRun.cells)
            sum += std::strlen(table.cell(r, c, TT_SKIP_SPACES));
    return sum;
}

// --- Readers -------------------------------------------------------------------

const char* const INPUT = "input.txt";

struct Reader {
    const char* name;
    const char* unit;               // what the size counts: "lines" or "cells"
    std::function<void(int)> make;  // writes the input of that size, untimed
    bool rewritesInput;             // the reader changes its input: made anew before each run
    std::function<void()> run;
    // After the timing: what the last run made against what the input of
    // that size holds; empty when they agree, else what differs.
    std::function<std::string(int)> verify;
};

// A maker that writes the generated text as the input.
std::function<void(int)> input(std::string (*generate)(int)) {
    return [generate](int size) { writeText(path(INPUT), generate(size)); };
}

void makeScene(int lines) {
    writeText(path(INPUT), sceneText(lines));
    writeText(path("list_code_conv.txt"), CODE_CONV);
    writeText(path("list_cv_conv.txt"), CV_CONV);
    writeText(path("names.txt"), NAMES);
}

// As many templates as calls, each call of a template of its own name,
// spread over the list.
void makeTemplateCalls(int calls) {
    std::string conv, scene;
    for (int i = 0; i < calls; ++i) appendFormat(conv, "#func,call%06d\r\nop%06d\r\n$(00N0)\r\n#func\r\n", i, i);
    for (int i = 0; i < calls; ++i)
        appendFormat(scene, "call%06d(%d);\r\n", static_cast<int>((i * 7919LL) % calls), i);
    writeText(path(INPUT), scene);
    writeText(path("list_code_conv.txt"), conv);
    writeText(path("list_cv_conv.txt"), CV_CONV);
    writeText(path("names.txt"), NAMES);
}

void makeMessages(int lines) { writeText(path("scene.txt"), messageScript(lines)); }

void makeTranslation(int lines) {
    makeMessages(lines);
    writeText(path(INPUT), translationTable(lines));
}

void makeTranslationRow(int cells) {
    makeMessages(8);
    writeText(path(INPUT), translationCells(cells));
}

void readTable(char separator) {
    TextTable table(&charset, separator, 0);
    check(table.parse(path(INPUT).c_str(), 0, 0, TT_TRIM) == 0 && readAllCells(table) > 0, "text table");
}

void analyse(const char* file) {
    TextToScriptConverter converter(&charset);
    auto log = std::make_unique<KeyedList>();
    AnalyzeMsgSettings settings = {1, 1, 1, 1, 20, 4};
    check(converter.analyzeMsg(path(file).c_str(), settings, log.get()) == 0, "message analyser");
    lastRun.findings = std::move(log);
}

void convert() {
    TextToScriptConverter converter(&charset);
    check(converter.convertToGameScript(path("output\\scene.txt").c_str(), path(INPUT).c_str(),
                                        converterSettings()) == 0,
          "converter");
}

void convertFid() {
    ConvertFidCommand commands[CONVERT_FID_COMMAND_COUNT];
    std::memcpy(commands, CONVERT_FID_COMMANDS, sizeof commands);
    for (ConvertFidCommand& command : commands) command.enabled = 1;
    ScriptCompiler compiler(&charset, nullptr, nullptr);
    check(compiler.convertFid(path(INPUT).c_str(), commands, CONVERT_FID_COMMAND_COUNT) == 0, "Convert FID");
}

void renumber() {
    TranslationTable table(&charset);
    VoiceNumberingSettings settings = voiceSettings();
    check(table.renumberVoices(path(INPUT).c_str(), &settings) == 0, "Voice Numbering");
    // Five digits step by 10 from the next number 10 of every abbreviation.
    lastRun.voices = 0;
    for (int next : settings.nextNumbers) lastRun.voices += (next - 10) / 10;
}

void exportMessages() {
    TranslationTable table(&charset);
    KeyedList log;
    check(table.exportTable(path("scene.txt").c_str(), 0, &log) == 0, "translation export");
}

void importMessages() {
    TranslationTable table(&charset);
    KeyedList log;
    check(table.load(path(INPUT).c_str()) == 0 && table.importTable(path("scene.txt").c_str(), "scene", 0, &log) == 0 &&
              log.count() == 0,
          "translation import");
}

void readProject() {
    FallingProject project;
    check(readProjectFile(path(INPUT).c_str(), project) == 0, "falling-object project");
    lastRun.project = project;
}

void parsePackList() {
    PackBuilder builder(&charset, nullptr, 1);
    check(builder.parseList(path(INPUT).c_str(), PACK_DEF_ID_FILE, "FID_") == 0, "pack list");
    lastRun.entries = builder.entryCount();
}

void compileScript(const char* file) {
    ScriptCompiler compiler(&charset, nullptr, nullptr);
    int result = compiler.compile("", path("compiled.sce").c_str(), path(file).c_str(), 0);
    if (result != 0) std::fprintf(stderr, "compile: %s\n", compiler.errorText());
    check(result == 0, "script compiler");
}

std::string compilerInput(int lines) { return benchdata::scriptSource(lines); }

// A #define list as the pack builder makes for its identifiers, then a use of
// the last one.
std::string defineList(int lines) {
    std::string s;
    for (int i = 0; i + 2 < lines; ++i) appendFormat(s, "#define FID_BG_ROOM%06d_BMP %d\r\n", i, i);
    appendFormat(s, "wait\r\nFID_BG_ROOM%06d_BMP\r\n", lines - 3);
    return s;
}

// --- What the inputs hold ------------------------------------------------------

std::string differs(const std::string& what, long made, long holds) {
    if (made == holds) return "";
    char text[256];
    std::snprintf(text, sizeof text, "%s: %ld, the input gives %ld", what.c_str(), made, holds);
    return text;
}

// The groups of lines the generators repeat, the last one perhaps cut short.
long groups(int lines, int per) { return (lines + per - 1) / per; }

// How often needle stands in output\scene.txt, which every converter, export
// and import here writes; the file goes, so that the next check cannot count
// what an earlier reader wrote.
long countInOutput(const char* needle) {
    const std::string file = path("output\\scene.txt");
    const long count = benchCountInFile(file, needle);
    DeleteFileA(file.c_str());
    return count;
}

// The empty text after the last line end is a row of its own, without cells.
std::string rowsRead(int lines) {
    std::string d = differs("rows", lastRun.rows, lines + 1L);
    return d.empty() ? differs("cells", lastRun.cells, 4L * lines) : d;
}

std::string cellsRead(int cells) {
    std::string d = differs("rows", lastRun.rows, 2);
    return d.empty() ? differs("cells", lastRun.cells, cells + 1L) : d;
}

// With every check on, each character of a message line is a finding: the
// log names each of the three message lines of messageScript's groups of
// eight (the name and the text's two lines), the last one last.
std::string findingsMade(int lines) {
    std::set<long> named;
    long lastNamed = 0;
    for (KeyedListNode* node = lastRun.findings->head(); node; node = node->next) {
        lastNamed = std::strtol(static_cast<const char*>(node->data), nullptr, 10);
        named.insert(lastNamed);
    }
    std::string d = differs("message lines with findings", static_cast<long>(named.size()), 3 * groups(lines, 8));
    return d.empty() ? differs("the last line with findings", lastNamed, 8 * (groups(lines, 8) - 1) + 5) : d;
}

// Each speaker's line and each narration line of sceneText is one msg, and a
// choice menu three: the menu and one for each of its two choices.
std::string sceneConverted(int lines) {
    long messages = 0;
    for (int written = 0, i = 0; written < lines; ++i) {
        messages += 3;
        written += 6;
        if (i % 20 == 19 && written + 10 <= lines) {
            messages += 3;
            written += 10;
        }
    }
    return differs("messages", countInOutput("\tmsg\r\n"), messages);
}

std::string callsConverted(int calls) {
    return differs("template calls", countInOutput("\top"), calls);
}

// Every file name of the script becomes an identifier.
std::string namesConverted(int lines) {
    return differs("identifiers", benchCountInFile(path(INPUT), "FID_"), 2 * groups(lines, 4));
}

std::string nameConverted(int) { return differs("identifiers", benchCountInFile(path(INPUT), "FID_"), 1); }

std::string voicesNumbered(int lines) { return differs("voice numbers", lastRun.voices, groups(lines, 4)); }

std::string voiceNumbered(int) { return differs("voice numbers", lastRun.voices, 1); }

std::string messagesExported(int lines) {
    return differs("table rows", countInOutput("\r\n"), groups(lines, 8));
}

std::string messagesImported(int lines) {
    return differs("translated messages", countInOutput("It is day"), groups(lines, 8));
}

std::string messageImported(int) {
    return differs("translated messages", countInOutput("Hello"), 1);
}

// The project's two lists as the file gives them.
std::string projectRead(const int* fixed) {
    const int variable[VARIABLE_PARAMETER_COUNT] = {1, 1, 1, 0, 0};
    for (int i = 0; i < FIXED_PARAMETER_COUNT; ++i)
        if (lastRun.project.fixed[i] != fixed[i])
            return differs("fixed value " + std::to_string(i), lastRun.project.fixed[i], fixed[i]);
    for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i)
        if (lastRun.project.variable[i] != variable[i])
            return differs("variable value " + std::to_string(i), lastRun.project.variable[i], variable[i]);
    return "";
}

std::string projectRowsRead(int) {
    const int fixed[FIXED_PARAMETER_COUNT] = {1, 1, 1, 1, 1, 0, 0, 0, 800, 1, 0, 504, 800, 96, 0};
    return projectRead(fixed);
}

std::string projectCellsRead(int) {
    int fixed[FIXED_PARAMETER_COUNT];
    for (int i = 0; i < FIXED_PARAMETER_COUNT; ++i) fixed[i] = i % 100;
    return projectRead(fixed);
}

// One entry in each group of eight lines; those inside /* */ do not count.
std::string entriesListed(int lines) { return differs("entries", lastRun.entries, groups(lines, 8)); }

std::string scriptCompiled(int lines) {
    benchdata::ScriptShape shape = {};
    benchdata::scriptSource(lines, &shape);
    checkCompiledScript("script compiler", path("compiled.sce"), shape);
    return "";
}

// The list's last line uses its last constant: wait with that value, and no
// more code, shows that every #define line before was read.
std::string definesCompiled(int lines) {
    const std::vector<unsigned char> bytes = benchReadFile(path("compiled.sce"));
    CompiledScriptHeader header = {};
    int32_t value = -1;
    if (bytes.size() == COMPILED_HEADER_SIZE + 6u) {
        std::memcpy(&header, bytes.data(), sizeof header);
        std::memcpy(&value, bytes.data() + COMPILED_HEADER_SIZE + 2, 4);
    }
    if (header.kind != SCRIPT_KIND_CODE || header.codeSize != 6 || bytes[COMPILED_HEADER_SIZE] != 14 ||
        bytes[COMPILED_HEADER_SIZE + 1] != OPERAND_IMMEDIATE)
        return differs("bytes compiled", static_cast<long>(bytes.size()), COMPILED_HEADER_SIZE + 6);
    return differs("the value of wait's operand", value, lines - 3);
}

const Reader READERS[] = {
    {"text table, rows", "lines", input(tableRows), false, [] { readTable('\t'); }, rowsRead},
    {"text table, one row", "cells", input(tableCells), false, [] { readTable(','); }, cellsRead},
    {"message analyser", "lines", input(messageScript), false, [] { analyse(INPUT); }, findingsMade},
    {"text-to-script converter", "lines", makeScene, false, convert, sceneConverted},
    {"converter, a template per call", "calls", makeTemplateCalls, false, convert, callsConverted},
    {"Convert FID", "lines", input(fidScript), true, convertFid, namesConverted},
    {"Convert FID, one operand line", "cells", input(fidCells), true, convertFid, nameConverted},
    {"Voice Numbering", "lines", input(voiceScript), true, renumber, voicesNumbered},
    {"Voice Numbering, one operand line", "cells", input(voiceCells), true, renumber, voiceNumbered},
    {"translation export", "lines", makeMessages, false, exportMessages, messagesExported},
    {"translation import", "lines", makeTranslation, false, importMessages, messagesImported},
    {"translation import, one table row", "cells", makeTranslationRow, false, importMessages, messageImported},
    {"falling-object project", "lines", input(projectRows), false, readProject, projectRowsRead},
    {"falling-object project, one row", "cells", input(projectCells), false, readProject, projectCellsRead},
    {"pack list", "lines", input(packList), false, parsePackList, entriesListed},
    {"script compiler", "lines", input(compilerInput), false, [] { compileScript(INPUT); }, scriptCompiled},
    {"script compiler, defines", "lines", input(defineList), false, [] { compileScript(INPUT); }, definesCompiled},
};

void quiet(const char*) {}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: text_tools_bench <folder> [largest size]\n");
        return 2;
    }
    folder = argv[1];
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    const int largest = argc > 2 ? std::atoi(argv[2]) : SIZES[SIZE_COUNT - 1];
    // The converter's progress lines would go to the debugger output.
    setTraceSink(quiet);

    std::printf("%-36s %-6s", "reader", "of");
    for (int size : SIZES)
        if (size <= largest) std::printf(" %11d", size);
    std::printf("   ratio\n");
    for (const Reader& reader : READERS) {
        std::printf("%-36s %-6s", reader.name, reader.unit);
        std::fflush(stdout);
        double first = 0, last = 0;
        bool slow = false, skipped = false;
        for (int size : SIZES) {
            if (size > largest) continue;
            if (slow) {
                skipped = true;
                std::printf(" %11s", "skipped");
                continue;
            }
            reader.make(size);
            const double t = timed([&] { if (reader.rewritesInput) reader.make(size); }, reader.run);
            const std::string problem = reader.verify(size);
            if (!problem.empty()) benchFailed("%s, %d %s: %s", reader.name, size, reader.unit, problem.c_str());
            if (first == 0) first = t;
            last = t;
            std::printf(" %8.2f ms", t * 1000);
            std::fflush(stdout);
            // Four times the input of a reader this slow would take minutes.
            slow = t > SLOW_SECONDS;
        }
        if (skipped) std::printf("       -\n");
        else std::printf(" %7.1f\n", last / first);
    }

    // The scene: dialogue text through the converter, a script of messages
    // through the analyser, beside the compiler on a script of as many lines.
    makeScene(SCENE_LINES);
    const double conversion = timed([] {}, convert);
    std::string problem = sceneConverted(SCENE_LINES);
    if (!problem.empty()) benchFailed("converter, %d-line scene: %s", SCENE_LINES, problem.c_str());
    makeMessages(SCENE_LINES);
    const double analysis = timed([] {}, [] { analyse("scene.txt"); });
    problem = findingsMade(SCENE_LINES);
    if (!problem.empty()) benchFailed("analyser, %d-line script: %s", SCENE_LINES, problem.c_str());
    writeText(path("compiler.txt"), benchdata::scriptSource(SCENE_LINES));
    const double compile = timed([] {}, [] { compileScript("compiler.txt"); });
    scriptCompiled(SCENE_LINES);
    std::printf("\n%d-line scene:\n", SCENE_LINES);
    std::printf("  converter: %8.2f ms  %12.0f lines/s\n", conversion * 1000, SCENE_LINES / conversion);
    std::printf("  analyser:  %8.2f ms  %12.0f lines/s\n", analysis * 1000, SCENE_LINES / analysis);
    std::printf("  compiler:  %8.2f ms  %12.0f lines/s\n", compile * 1000, SCENE_LINES / compile);
    return 0;
}
