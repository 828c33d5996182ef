#include "tools/convert_fid.h"
#include "tools/script_compiler.h"

#include <cstring>
#include <string>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/sjis_string.h"
#include "core/text_table.h"
#include "tools/message_text.h"

const ConvertFidCommand CONVERT_FID_COMMANDS[CONVERT_FID_COMMAND_COUNT] = {
    {"script", "\"script.dat\"", 0, 1, 0}, {"gLoad", "\"graphic.dat\"", 1, 2, 0},
    {"sPlayM", "\"sound.dat\"", 1, 2, 0},  {"sPlayMIO", "\"sound.dat\"", 1, 2, 0},
    {"sPlayS", "\"sound.dat\"", 1, 2, 0},  {"sPlayV", "\"sound.dat\"", 1, 2, 0},
};

namespace {

// The cell as the rewrite writes it: leading spaces skipped, and the first
// cell keeps its leading TABs.
const char* rebuiltCell(const TextTable& table, int row, int column) {
    return table.cell(row, column, TT_SKIP_SPACES);
}

void appendRow(std::string& out, const TextTable& table, int row) {
    for (int column = 0; column < table.cellCount(row); ++column) {
        if (column > 0) out += ", ";
        out += rebuiltCell(table, row, column);
    }
}

const ConvertFidCommand* commandOf(const TextTable& table, int row, const ConvertFidCommand* commands, int count) {
    const char* first = table.cell(row, 0, TT_SKIP_TABS);
    if (!first) return nullptr;
    for (int i = 0; i < count; ++i)
        if (commands[i].enabled && std::strcmp(first, commands[i].command) == 0) return &commands[i];
    return nullptr;
}

// FID_ and the quoted file name, upper-cased, with '\' and '.' as '_'; 1 when
// the cell holds no quoted name.
int identifierOf(const char* cell, std::string& out) {
    std::string name(cell);
    toUpperAscii(&name[0]);
    replaceChar('_', '\\', &name[0]);
    replaceChar('_', '.', &name[0]);
    std::string quoted(name.size() + 1, '\0');
    if (firstQuoted(&quoted[0], name.c_str()) != 0) return 1;
    out = "FID_";
    out += quoted.c_str();
    return 0;
}

// One operand line; false when it is left as it was (already converted, too
// short to hold the identifier, or without a quoted file name).
bool convertOperands(std::string& out, const TextTable& table, int row, const ConvertFidCommand& command) {
    const int cells = table.cellCount(row);
    if (command.packColumn >= cells || command.nameColumn >= cells) return false;
    const char* packCell = table.cell(row, command.packColumn, TT_SKIP_SPACES | TT_SKIP_TABS);
    if (std::strcmp(packCell, command.pack) == 0) return false;
    std::string identifier;
    if (identifierOf(packCell, identifier) != 0) return false;
    for (int column = 0; column < cells; ++column) {
        if (column > 0) out += ", ";
        if (column == command.packColumn) {
            if (column == 0) out += "\t\t";
            out += command.pack;
        } else if (column == command.nameColumn) {
            out += identifier;
        } else {
            out += rebuiltCell(table, row, column);
        }
    }
    return true;
}

}  // namespace

int ScriptCompiler::convertFid(const char* path, const ConvertFidCommand* commands, int count, int* fault) {
    TextTable table(charset_, ',', 0);
    // A script the table cannot give back whole is left as it is.
    if (parseRewritableScript(table, path, 0, TT_TRIM, fault) != 0) return 1;
    std::string out;
    out.reserve(static_cast<size_t>(fileSizeOf(path)) * 2);
    const ConvertFidCommand* pending = nullptr;
    for (int row = 0; row < table.rowCount(); ++row) {
        const ConvertFidCommand* operandsOf = pending;
        pending = commandOf(table, row, commands, count);
        if (!operandsOf || !convertOperands(out, table, row, *operandsOf)) appendRow(out, table, row);
        // Every row ends CR LF, the empty one after a final line end included.
        out += "\r\n";
    }
    if (replaceFileContents(path, reinterpret_cast<const unsigned char*>(out.data()), out.size()) != 0)
        return rewriteFailed(fault, REWRITE_NOT_WRITTEN);
    return 0;
}
