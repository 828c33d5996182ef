// The small generators' texts and files: the "/b2t" text, the LST list, the
// dummy file with its numbered copies and the Path Generator's tables.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/sjis_string.h"
#include "tools/tool_modes.h"
#include "shell/messages.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fixtures.h"
#include "tests/support/path_aliases.h"
#include "tests/support/wide_names.h"
#include "tools/small_generators.h"
#include "tools/tool_windows.h"

namespace {

// Deletes what an earlier run left in this scratch folder and makes it anew, so a test starts
// without old outputs. The returned path ends in a backslash, so callers append a bare file name.
// Neither result is looked at here: a folder that could not be made shows up later, when putFile
// fails in it.
std::string freshFolder(const char* name) {
    std::string folder = lmtest::scratchPath((std::string("generators\\") + name).c_str());
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    return folder + "\\";
}

// ASSERT_EQ leaves this helper, not the test that called it, so after a failed write the test runs
// on and its later checks fail too. The size is passed along with the bytes, so zeros inside the
// contents are written as well.
void putFile(const std::string& path, const std::string& bytes) {
    ASSERT_EQ(replaceFileContents(path.c_str(), bytes.data(), bytes.size()), 0) << path;
}

// A file that cannot be read gives a marker text rather than an empty string, so a comparison with
// "" passes for an existing empty file and fails for an absent one.
std::string fileText(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (readWholeFile(path.c_str(), bytes) != 0) return "<unreadable>";
    return std::string(bytes.begin(), bytes.end());
}

// Cuts at "\r\n" and drops the line ends. "a\r\n" gives one line and "a\r\nb" two: a last piece
// without a line end counts, but a final line end adds no empty line. Blank lines in between stay
// as empty strings, and a lone "\n" stays inside its line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

TEST(BinaryText, SixteenValuesALineAndNoLineEndAfterAPartialRow) {
    struct Case {
        std::vector<unsigned char> bytes;
        std::string text;
    };
    // The last value of a row carries its comma and space too, so the line end follows a trailing
    // space.
    const std::string sixteen =
        "0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, \r\n";
    // The sizes stand on both sides of a row's end: 0 and 1 bytes, exactly 16, and 17. The line
    // end comes with the 16th value, not with the start of the next row, so 16 bytes already end
    // in "\r\n" while the 17th value stands alone without one.
    const Case cases[] = {
        {{}, ""},
        {{0xAB}, "0xAB, "},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, sixteen},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xFF}, sixteen + "0xFF, "},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> text;
        // For the empty case data() may be a null pointer; with a size of 0 the call still has to
        // return 0 and leave the text empty.
        ASSERT_EQ(buildBinaryText(c.bytes.data(), c.bytes.size(), text), 0);
        EXPECT_EQ(std::string(text.begin(), text.end()), c.text) << c.bytes.size() << " bytes";
    }
}

TEST(BinaryText, WritesBesideTheFileAndReportsAMissingOne) {
    std::string folder = freshFolder("b2t");
    putFile(folder + "a.bin", std::string("\x10\x20", 2));
    // The old output is longer than the 12 characters that replace it. Were the file written over
    // without being cut to the new length, the old tail would remain and the comparison below
    // would fail.
    putFile(folder + "a.bin.txt", "an older text that is longer than the new one");
    EXPECT_EQ(convertBinaryToText((folder + "a.bin").c_str()), 0);
    EXPECT_EQ(fileText(folder + "a.bin.txt"), "0x10, 0x20, ");
    // An unreadable source has to be noticed before the output is made: the result is -1 and no
    // ".txt" is left beside the name.
    EXPECT_EQ(convertBinaryToText((folder + "missing.bin").c_str()), -1);
    EXPECT_EQ(GetFileAttributesA((folder + "missing.bin.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(LstGenerator, ListsEveryFileBelowTheFolderWithForwardSlashes) {
    std::string folder = freshFolder("lst");
    makeFolderPath((folder + "sub").c_str());
    putFile(folder + "a.bmp", "BM");
    putFile(folder + "sub\\b.wav", "RIFF");
    ASSERT_EQ(generateLstFile(folder.c_str()), 0);
    // The list is searched rather than compared in order, because the order in which the folder is
    // walked is not part of what this test fixes. The size check makes sure that nothing besides
    // the two files is listed, the new list itself included.
    std::vector<std::string> first = lines(fileText(folder + "output.lst"));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(std::find(first.begin(), first.end(), "\"a.bmp\","), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "\"sub/b.wav\","), first.end());

    // A second run lists the list of the first.
    ASSERT_EQ(generateLstFile(folder.c_str()), 0);
    std::vector<std::string> second = lines(fileText(folder + "output.lst"));
    EXPECT_EQ(second.size(), 3u);
    EXPECT_NE(std::find(second.begin(), second.end(), "\"output.lst\","), second.end());

    // A folder without files is answered with 1, which keeps it apart from the 0 of a list that
    // was written.
    EXPECT_EQ(generateLstFile(freshFolder("lst_empty").c_str()), 1);
}

// The LST generator from the menu over folder: the lines of the list it
// wrote, sorted, and what it said.
struct LstRun {
    std::vector<std::string> lines;
    // Stays empty when no message box came up, so a comparison with the expected text fails as
    // well.
    std::string said;
};
// The folder must end in a backslash: it is cut off for the chooser's answer and needed again to
// reach "output.lst". Both scripts have to stand before runLstGenerator is called, since they
// answer the windows it opens. The checks are EXPECT ones because ASSERT cannot be used in a
// function that returns a value.
LstRun runLstGeneratorOn(const std::string& folder) {
    LstRun run;
    lmtest::ChooserScript chooser(lmtest::chosen(folder.substr(0, folder.size() - 1)));
    lmtest::DialogScript told({{IDOK, "", [&run](HWND box) { run.said = lmtest::messageBoxText(box); }}});
    runLstGenerator();
    EXPECT_TRUE(chooser.finish()) << "no folder chooser was asked";
    EXPECT_TRUE(told.finish()) << "nothing was said";
    // When the generator wrote no list, this gives the single line "<unreadable>" and not an empty
    // vector. A test that expects no list therefore has to look for the file itself.
    run.lines = lines(fileText(folder + "output.lst"));
    std::sort(run.lines.begin(), run.lines.end());
    return run;
}

// A name the code page cannot spell makes no line of the list: never one
// of a file outside the folder ("../victim.txt"), another one of a
// sibling, nor one that names no file; the list is the only file written,
// and the end names the folder and how many were left out. A folder of
// such names alone gives no list, and says so.
TEST(LstGenerator, ANameTheCodePageCannotSpellMakesNoLineAndIsTold) {
    const std::string parent = lmtest::scratchPath("generators\\lst_names\\");
    // The trap folder is built again for each name, so the list written for one name is not among
    // the files of the next round.
    for (const std::wstring& name : lmtest::unspellableNames(L".txt")) {
        SCOPED_TRACE(lmtest::traceOf(name));
        std::string folder = lmtest::makeNameTrap(parent, name, L".txt", lmtest::numberedContents);
        ASSERT_FALSE(folder.empty());
        // Taken after the trap is built and before the generator runs. Once the new list is
        // removed from the later tree, the two must be equal, which shows that no other file below
        // the parent was added, changed or deleted.
        const lmtest::FileTree before = lmtest::fileTreeOf(parent);
        const LstRun run = runLstGeneratorOn(folder);
        EXPECT_EQ(run.lines, (std::vector<std::string>{"\"0.txt\",", "\"a/b.txt\",", "\"caf1.txt\",", "\"cafe.txt\","}));
        EXPECT_EQ(run.said, std::string(lstGeneratorMessage(1)) + "\n\n" + unusableNamesText(folder.c_str(), 1));
        lmtest::FileTree after = lmtest::fileTreeOf(parent);
        // The key is a wide path relative to the parent, so "names" is the trap's own folder.
        // Erasing a key that is not there does nothing, so this line alone does not prove that the
        // list was written; the comparison of its lines above does.
        after.erase(L"names\\output.lst");
        EXPECT_EQ(after, before);
    }
    lmtest::deleteWideTree(parent);
    const std::string alone = parent + "alone\\";
    ASSERT_EQ(makeFolderPath(alone.c_str()), 0);
    ASSERT_TRUE(lmtest::writeWideFile(alone, L"caf\u00E9.txt", {'x'}));
    const LstRun run = runLstGeneratorOn(alone);
    EXPECT_EQ(run.said, std::string(lstGeneratorMessage(2)) + "\n\n" + unusableNamesText(alone.c_str(), 1));
    // Checked on the disk, because run.lines holds the marker of an unreadable file here and would
    // not tell an absent list from one that cannot be opened.
    EXPECT_TRUE(fileMissing((alone + "output.lst").c_str()));
    lmtest::deleteWideTree(parent);
}

// A file whose whole path passes what a path may hold (259 bytes) makes no
// line either, and is told with its folder; one that just fits is listed.
TEST(LstGenerator, AFileWhosePathDoesNotFitMakesNoLineAndIsTold) {
    const std::string folder = lmtest::scratchPath("generators\\lst_long\\");
    lmtest::deleteWideTree(folder);
    ASSERT_EQ(makeFolderPath(folder.c_str()), 0);
    // Windows counts the closing zero in its limit of 260, so 259 bytes is the longest path that
    // fits and 260 the first that does not. The two files differ by that single byte, which pins
    // the limit exactly.
    const std::wstring fits = lmtest::nameOfPathLength(folder, 259, L".txt");
    const std::wstring over = lmtest::nameOfPathLength(folder, 260, L".txt");
    ASSERT_FALSE(fits.empty() || over.empty());
    for (const std::wstring& name : {fits, over}) ASSERT_TRUE(lmtest::writeWideFile(folder, name, {'x'}));
    const LstRun run = runLstGeneratorOn(folder);
    // The list holds bytes of the code page while the file was made under a wide name, so the name
    // is spelled the same way before it is compared.
    char fitting[PATH_SIZE * 2];
    ASSERT_EQ(spellSystemName(fits.c_str(), fitting, sizeof fitting), 0);
    EXPECT_EQ(run.lines, std::vector<std::string>{"\"" + std::string(fitting) + "\","});
    EXPECT_EQ(run.said, std::string(lstGeneratorMessage(1)) + "\n\n" + tooLongNamesText(folder.c_str(), 1));
    lmtest::deleteWideTree(folder);
}

TEST(DummyFile, SizeOfTheFieldAndUnitIsClampedBelowTwoGigabytes) {
    struct Case {
        long long value;
        int unit;
        long long bytes;
    };
    // The limit acts on the number in its unit, before it is multiplied. 2097152 K Bytes would be
    // exactly 2^31 bytes, so the number is cut to 2097151, giving 2147482624; M Bytes stop at
    // 2047, so 5000 gives 2146435072. A number in Bytes passes unchanged even above that, as
    // 3000000000 shows, and negative numbers become 0.
    const Case cases[] = {
        {3, DUMMY_KILOBYTES, 3072},
        {100, DUMMY_MEGABYTES, 104857600},
        {-5, DUMMY_BYTES, 0},
        {-5, DUMMY_MEGABYTES, 0},
        {2097152, DUMMY_KILOBYTES, 2097151ll * 1024},
        // A value typed under Bytes and kept when the unit changes to M Bytes.
        {5000, DUMMY_MEGABYTES, 2047ll * 1048576},
        {3000000000ll, DUMMY_BYTES, 3000000000ll},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dummyFileBytes(c.value, c.unit), c.bytes) << c.value << " in unit " << c.unit;
}

TEST(DummyFile, WritesZerosOverAnOldFileAndRefusesSizesPastTheFileOffsets) {
    std::string folder = freshFolder("dummy");
    const std::string path = folder + "dummy.bin";
    putFile(path, "old contents");
    // The 12 old bytes must be gone both when the new file is longer and, in the next call, when
    // it has no bytes: a size of 0 empties the file rather than leaving it as it was.
    ASSERT_EQ(writeDummyFile(path.c_str(), 3072), 0);
    std::string text = fileText(path);
    EXPECT_EQ(text, std::string(3072, '\0'));
    ASSERT_EQ(writeDummyFile(path.c_str(), 0), 0);
    EXPECT_EQ(fileText(path), "");

    putFile(path, "kept");
    // 0x100000000 is 2^32, one more than 32 bits hold; cut to 32 bits it would become 0 and empty
    // the file. The refusal has to come before the file is opened for writing, which the "kept"
    // contents prove for this size and for a negative one.
    EXPECT_EQ(writeDummyFile(path.c_str(), 0x100000000ll), 1);
    EXPECT_EQ(writeDummyFile(path.c_str(), -1), 1);
    EXPECT_EQ(fileText(path), "kept");
}

TEST(DummyFile, NumberedCopiesTakeFourDigitsOrTenTimesTheNumberInFive) {
    struct Case {
        const char* source;
        int digits;
        long long v;
        const char* name;
    };
    // With 4 digits the number is written as it is, so 3 gives 0003. The rows with 5 and with 3
    // digits both write ten times the number in five places: 3 gives 00030 and 12 gives 00120. The
    // extension is taken from the last part of the path, so the dot in "sounds.v2" gives none.
    const Case cases[] = {
        {"c:\\w\\x.ogg", 4, 1, "c:\\w\\se_0001.ogg"},
        {"c:\\w\\x.ogg", 4, 3, "c:\\w\\se_0003.ogg"},
        {"c:\\w\\x.ogg", 5, 1, "c:\\w\\se_00010.ogg"},
        {"c:\\w\\x.ogg", 5, 3, "c:\\w\\se_00030.ogg"},
        {"c:\\w\\x.ogg", 3, 12, "c:\\w\\se_00120.ogg"},
        // Beside the source, whatever dots its folders carry and whichever
        // slash separates them.
        {"c:\\sounds.v2\\click", 4, 1, "c:\\sounds.v2\\se_0001"},
        {"c:/w/x.ogg", 4, 3, "c:/w/se_0003.ogg"},
        {"c:/sounds.v2/click", 4, 2, "c:/sounds.v2/se_0002"},
        {"x.ogg", 4, 1, "se_0001.ogg"},
    };
    for (const Case& c : cases) {
        char name[PATH_SIZE];
        ASSERT_EQ(numberedCopyName(name, c.source, "se_", c.digits, c.v), 0) << c.source;
        EXPECT_STREQ(name, c.name) << c.source;
    }
    char name[PATH_SIZE];
    // The prefix alone is as long as the whole buffer, so the name cannot fit with its closing
    // zero. The answer is 1, not a shortened name that could belong to another file.
    EXPECT_EQ(numberedCopyName(name, "c:\\w\\x.ogg", std::string(PATH_SIZE, 'p').c_str(), 4, 1), 1);
}

TEST(DummyFile, CopiesTheSourceToEveryNumberOfTheRange) {
    std::string folder = freshFolder("copies");
    putFile(folder + "x.ogg", "OggS");
    copyNumberedFiles((folder + "x.ogg").c_str(), "se_", 4, 1, 3);
    for (const char* name : {"se_0001.ogg", "se_0002.ogg", "se_0003.ogg"})
        EXPECT_EQ(fileText(folder + name), "OggS") << name;
    // Both ends of the range 1 to 3 are copied, so the numbers just outside it are the ones to
    // look for.
    EXPECT_EQ(GetFileAttributesA((folder + "se_0000.ogg").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((folder + "se_0004.ogg").c_str()), INVALID_FILE_ATTRIBUTES);
    // An empty range copies nothing.
    copyNumberedFiles((folder + "x.ogg").c_str(), "empty_", 4, 5, 4);
    EXPECT_EQ(GetFileAttributesA((folder + "empty_0005.ogg").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A source typed with '/' between its folders, or without an extension in a
// folder with a dot, gets its copies beside it: nothing lands in the start
// folder (an unrelated file of a copy's name there stays) and no folder is made.
TEST(DummyFile, CopiesLandBesideASourceTypedWithSlashesOrInADottedFolder) {
    const std::string root = freshFolder("copies beside");
    const std::string current = root + "current\\";
    makeFolderPath(current.c_str());
    // This file bears the name the third copy of the slashed source will have. Had that copy been
    // placed in the start folder, it would have replaced these contents.
    putFile(current + "se_0003.wav", "unrelated");
    // Held by pointer so that its scope can be ended by hand, before the start folder's files are
    // looked at.
    std::unique_ptr<lmtest::StartedIn> started(new lmtest::StartedIn(current));
    struct Case {
        std::string folder;  // as made, with backslashes
        std::string source;  // as typed
        std::vector<std::string> names;
    };
    std::string slashed = root + "sounds.v1\\click.wav";
    for (char& c : slashed)
        if (c == '\\') c = '/';
    // The first name of each row is the source itself, written by the loop, and the other three
    // are its copies. The whole folder is compared with this list, so the names have to stand in
    // the order in which fileNamesIn gives them.
    const Case cases[] = {
        {root + "sounds.v2\\", root + "sounds.v2\\click", {"click", "se_0001", "se_0002", "se_0003"}},
        {root + "sounds.v1\\", slashed, {"click.wav", "se_0001.wav", "se_0002.wav", "se_0003.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        makeFolderPath(c.folder.c_str());
        putFile(c.folder + c.names[0], "RIFF");
        const NumberedCopyReport report = copyNumberedFiles(c.source.c_str(), "se_", 4, 1, 3);
        EXPECT_EQ(report.notWritten, 0);
        EXPECT_EQ(lmtest::fileNamesIn(c.folder), c.names);
        EXPECT_EQ(fileText(c.folder + c.names[3]), "RIFF");
    }
    started.reset();
    EXPECT_EQ(lmtest::fileNamesIn(current), std::vector<std::string>{"se_0003.wav"});
    EXPECT_EQ(fileText(current + "se_0003.wav"), "unrelated");
    // If the extension were searched from the last dot of the whole path, ".v2\\click" would be
    // taken for one and a copy would need a folder named "se_0001.v2". No such name may exist.
    EXPECT_EQ(GetFileAttributesA((root + "sounds.v2\\se_0001.v2").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A copy that cannot be written is named with why, and the others are made.
TEST(DummyFile, CopiesNotWrittenAreNamedWithWhy) {
    std::string folder = freshFolder("copies not written");
    const std::string source = folder + "x.ogg";
    putFile(source, "OggS");
    // Number 2 meets a read-only file and number 3 a folder, while 1 and 4 are free. That 4 is
    // written shows the run goes on after a failure instead of stopping at the first.
    putFile(folder + "se_0002.ogg", "kept");
    ASSERT_TRUE(SetFileAttributesA((folder + "se_0002.ogg").c_str(), FILE_ATTRIBUTE_READONLY));
    makeFolderPath((folder + "se_0003.ogg").c_str());
    putFile(folder + "se_0007.ogg", "the source itself");
    const std::string longPrefix(PATH_SIZE, 'p');
    struct Case {
        std::string what, source, prefix;
        int first, last;
        // Can hold fewer entries than notWritten counts, because the report names no more than
        // NAMED_COPY_FAILURES files. An empty list in a row marks the case where that limit is
        // reached.
        std::vector<NumberedCopyFailure> named;
        long long notWritten;
    };
    // In the row with the long prefix, the reported path is the full name that did not fit, not
    // one cut to PATH_SIZE. In the last row the range 0 to 9 has ten numbers and none can be
    // copied, so ten are counted though fewer are named.
    const Case cases[] = {
        {"a read-only copy and a folder", source, "se_", 1, 4,
         {{folder + "se_0002.ogg", COPY_READ_ONLY}, {folder + "se_0003.ogg", COPY_FOLDER}}, 2},
        {"the source's own name", folder + "se_0007.ogg", "se_", 7, 7, {{folder + "se_0007.ogg", COPY_IS_SOURCE}}, 1},
        {"a name past a path", source, longPrefix, 1, 1, {{folder + longPrefix + "0001.ogg", COPY_NAME_TOO_LONG}}, 1},
        {"a source that is not there", folder + "missing.ogg", "m_", 0, 9, {}, 10},
    };
    for (const Case& c : cases) {
        const NumberedCopyReport report = copyNumberedFiles(c.source.c_str(), c.prefix.c_str(), 4, c.first, c.last);
        EXPECT_EQ(report.notWritten, c.notWritten) << c.what;
        // Here the number of named failures is compared with the limit itself, so the test holds
        // if the limit changes, as long as it stays between 1 and 10. The first one named is
        // number 0, so the names are kept from the start of the range.
        if (c.named.empty()) {
            ASSERT_EQ(report.named.size(), NAMED_COPY_FAILURES) << c.what;
            for (const NumberedCopyFailure& f : report.named) EXPECT_EQ(f.fault, COPY_NOT_WRITTEN) << f.path;
            EXPECT_EQ(report.named[0].path, folder + "m_0000.ogg");
            continue;
        }
        ASSERT_EQ(report.named.size(), c.named.size()) << c.what;
        for (size_t i = 0; i < c.named.size(); ++i) {
            EXPECT_EQ(report.named[i].path, c.named[i].path) << c.what;
            EXPECT_EQ(report.named[i].fault, c.named[i].fault) << c.what << ": " << c.named[i].path;
        }
    }
    EXPECT_EQ(fileText(folder + "se_0001.ogg"), "OggS");
    EXPECT_EQ(fileText(folder + "se_0002.ogg"), "kept");
    EXPECT_EQ(fileText(folder + "se_0004.ogg"), "OggS");
    EXPECT_EQ(fileText(folder + "se_0007.ogg"), "the source itself");

    // The message names each file in its own paragraph with its reason, and
    // counts those past the named few.
    NumberedCopyReport report;
    // The report is filled by hand, so the text can be tested with counts that no real copying has
    // to produce. The second argument decides whether the text opens with the sentence that the
    // dummy file was made.
    report.named = {{folder + "se_0002.ogg", COPY_READ_ONLY}};
    report.notWritten = 1;
    const std::string one = numberedCopyFailureText(report, 1);
    EXPECT_EQ(one.find("ダミー ファイルは生成しましたが"), 0u) << one;
    EXPECT_NE(one.find("\n\n" + folder + "se_0002.ogg\n読み取り専用"), std::string::npos) << one;
    EXPECT_EQ(one.find("ほかに"), std::string::npos) << one;
    // One file is named out of 100 not written, so the text has to speak of 99 others. With a
    // count of 1 that sentence was left out.
    report.notWritten = 100;
    const std::string many = numberedCopyFailureText(report, 0);
    EXPECT_EQ(many.find("ダミー"), std::string::npos) << many;
    EXPECT_NE(many.find("ほかに 99 個"), std::string::npos) << many;
    // DeleteFile refuses a read-only file, so the mark is taken off for the next run, which clears
    // this folder first.
    SetFileAttributesA((folder + "se_0002.ogg").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A dummy file named as the file to copy would replace it with zeros before
// it is copied; named as one of the copies, a copy would replace it.
TEST(DummyFile, AnOutputThatIsTheSourceOrACopyIsFound) {
    std::string folder = lmtest::twoDriveFolder("dummy meets copies");
    ASSERT_FALSE(folder.empty());
    std::string source = folder + "a long sound name.ogg";
    putFile(source, "OggS");
    // Number 2 exists on the disk and number 3 does not. The rows below need both: an existing
    // copy has to be recognised through another drive, a future one by its name alone, in other
    // letters.
    putFile(folder + "se_0002.ogg", "OggS");
    struct Case {
        std::string what;
        std::string output;
        int first, last;
        int meets;
    };
    std::vector<Case> cases;
    // Goes through the ways of writing the source's path that the helper knows. Each must be
    // recognised as the same file, since a plain comparison of the two texts would miss them. An
    // alias that could not be made is reported instead of being passed over.
    for (int alias = 0; alias < lmtest::ALIAS_COUNT; ++alias) {
        std::string name = lmtest::aliasOf(source, static_cast<lmtest::PathAlias>(alias));
        EXPECT_FALSE(name.empty()) << lmtest::aliasName(static_cast<lmtest::PathAlias>(alias));
        cases.push_back({std::string("the source ") + lmtest::aliasName(static_cast<lmtest::PathAlias>(alias)), name,
                         1, 3, 1});
    }
    cases.push_back({"a copy there before, by the other drive", lmtest::otherDrivePath(folder + "se_0002.ogg"), 1, 3, 1});
    cases.push_back({"a copy not there yet, in other letters", folder + "SE_0003.OGG", 1, 3, 1});
    // The file exists beside the source, but the range 3 to 5 does not reach number 2. The numbers
    // asked for decide, not the files that happen to be in the folder.
    cases.push_back({"a copy outside the range", folder + "se_0002.ogg", 3, 5, 0});
    cases.push_back({"another name in the folder", folder + "dummy.bin", 1, 3, 0});
    cases.push_back({"another folder", lmtest::scratchPath("se_0002.ogg"), 1, 3, 0});
    for (const Case& c : cases) {
        EXPECT_EQ(dummyFileMeetsCopies(c.output.c_str(), source.c_str(), "se_", 4, c.first, c.last), c.meets)
            << c.what << ": " << c.output;
    }
    // An empty path on either side meets nothing, so the answer is 0 even though the other path
    // names an existing file.
    EXPECT_EQ(dummyFileMeetsCopies("", source.c_str(), "se_", 4, 1, 3), 0);
    EXPECT_EQ(dummyFileMeetsCopies(source.c_str(), "", "se_", 4, 1, 3), 0);
    deleteFolder(folder.c_str(), 1);
}

TEST(PathGenerator, TablesOfEachType) {
    struct Case {
        int type, from, to;
        float scale1, scale2;
        std::vector<std::string> lines;
    };
    // For types 0 and 1 the first scale is the number of points, and the step is the distance
    // divided by one less: 100 / 4 = 25 for five points. A single point gives the first end, where
    // that division would be by zero, and no points give an empty text with a result of 0.
    const Case cases[] = {
        {1, 0, 100, 5, 0, {"\t{0},", "\t{25},", "\t{50},", "\t{75},", "\t{100},"}},
        // A falling range still runs from its first end to its second.
        {1, 100, 0, 5, 0, {"\t{100},", "\t{75},", "\t{50},", "\t{25},", "\t{0},"}},
        {0, 0, 100, 3, 0, {"\t{0.000000f},", "\t{50.000000f},", "\t{100.000000f},"}},
        {1, 7, 100, 1, 0, {"\t{7},"}},
        {1, 0, 100, 0, 0, {}},
        {3, 0, 180, 1.0f, 1.0f, {}},
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_EQ(buildPathText(c.type, c.from, c.to, c.scale1, c.scale2, text), 0);
        // The row of type 3 is there for its result alone; its empty list is not what the text
        // holds, so the comparison is skipped.
        if (c.type == 3) continue;
        EXPECT_EQ(lines(text), c.lines) << "type " << c.type << " from " << c.from << " to " << c.to;
    }
    std::string text;
    EXPECT_EQ(buildPathText(5, 0, 100, 5, 0, text), 1);
    EXPECT_EQ(buildPathText(-1, 0, 100, 5, 0, text), 1);
}

// Ends further apart than an int holds: the values still run from one end
// to the other (the sine arc to the far end and back).
TEST(PathGenerator, EndsFarApartGiveTheirOwnValues) {
    struct Case {
        int type, from, to;
        float points;
        std::vector<std::string> lines;
    };
    // The ends lie 4000000000 apart, while an int ends at 2147483647, so the distance has to be
    // taken in a wider type. A float holds 2000000000 exactly, which is why the expected texts can
    // be spelled out to the last digit.
    const std::string low = "-2000000000.000000f", high = "2000000000.000000f";
    const Case cases[] = {
        {0, -2000000000, 2000000000, 3, {"\t{" + low + "},", "\t{0.000000f},", "\t{" + high + "},"}},
        {1, -2000000000, 2000000000, 3, {"\t{-2000000000},", "\t{0},", "\t{2000000000},"}},
        {2, -2000000000, 2000000000, 3, {"\t{" + low + "},", "\t{" + high + "},", "\t{" + low + "},"}},
        {0, 2000000000, -2000000000, 3, {"\t{" + high + "},", "\t{0.000000f},", "\t{" + low + "},"}},
        {1, 2000000000, -2000000000, 3, {"\t{2000000000},", "\t{0},", "\t{-2000000000},"}},
        // The arc stands on the lower end either way.
        {2, 2000000000, -2000000000, 3, {"\t{" + low + "},", "\t{" + high + "},", "\t{" + low + "},"}},
        // The widest ends: 2147483647 as a float is 2^31, written as an int it stays 2147483647.
        {1, INT_MIN, INT_MAX, 2, {"\t{-2147483648},", "\t{2147483647},"}},
        {0, INT_MIN, INT_MAX, 2, {"\t{-2147483648.000000f},", "\t{2147483648.000000f},"}},
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_EQ(buildPathText(c.type, c.from, c.to, c.points, 0, text), 0);
        EXPECT_EQ(lines(text), c.lines) << "type " << c.type << " from " << c.from << " to " << c.to;
    }
}

TEST(PathGenerator, SineArcRisesAndComesBack) {
    std::string text;
    ASSERT_EQ(buildPathText(2, 0, 100, 5, 0, text), 0);
    std::vector<std::string> got = lines(text);
    // The arc is the sine over half a turn, scaled to the range: five points stand at 0, 45, 90,
    // 135 and 180 degrees, and 100 times the sine of 45 degrees is 70.710678. The comparison
    // allows a small difference because the values are printed from floats.
    const double expected[] = {0, 70.710678, 100, 70.710678, 0};
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Must hold before the next line, which skips these two characters to reach the number;
        // atof then stops at the "f" behind it.
        ASSERT_EQ(got[i].substr(0, 2), "\t{");
        EXPECT_NEAR(std::atof(got[i].c_str() + 2), expected[i], 1e-3) << got[i];
        EXPECT_EQ(got[i].substr(got[i].size() - 3), "f},") << got[i];
    }
}

TEST(PathGenerator, LemniscatePointsInFixedPoint) {
    std::string text;
    ASSERT_EQ(buildPathText(3, 0, 360, 1.0f, 1.0f, text), 0);
    std::vector<std::string> got = lines(text);
    // One point a degree with both ends included, hence 361 and not 360. In the points below 4096
    // stands for 1.0: at 45 degrees the first value is the sine, 0.7071 * 4096 = 2896, and the
    // second is sine times cosine, 0.5 * 4096 = 2048. At 135 degrees the cosine is negative, and
    // so is the second value.
    ASSERT_EQ(got.size(), 361u);
    EXPECT_EQ(got[0], "\t{0, 0},");
    EXPECT_EQ(got[45], "\t{2896, 2048},");
    EXPECT_EQ(got[90], "\t{4096, 0},");
    EXPECT_EQ(got[135], "\t{2896, -2048},");
    EXPECT_EQ(got[270], "\t{-4096, 0},");
    // Counting down from the first end; a single degree is one point.
    ASSERT_EQ(buildPathText(3, 90, 89, 1.0f, 1.0f, text), 0);
    EXPECT_EQ(lines(text).size(), 2u);
    EXPECT_EQ(lines(text)[0], "\t{4096, 0},");
    ASSERT_EQ(buildPathText(3, 10, 10, 1.0f, 1.0f, text), 0);
    EXPECT_EQ(lines(text).size(), 1u);
}

TEST(PathGenerator, BicubicKernelTable) {
    std::string text;
    ASSERT_EQ(buildPathText(4, 0, 360, 1.0f, 1.0f, text), 0);
    std::vector<std::string> got = lines(text);
    // The size is asserted first because the loop and back() below read from the vector without a
    // check of their own.
    ASSERT_EQ(got.size(), 8193u);
    // The lines of this type are a tab, one number and a comma, without the braces of the other
    // types, so code that reads these tables cannot treat them alike.
    const char* first[] = {"\t4096,", "\t0,", "\t0,", "\t1517,", "\t2432,", "\t2949,"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], first[i]) << "line " << i;
    EXPECT_EQ(got.back(), "\t4095,");
}

TEST(PathGenerator, RefusesATableOfTooManyLines) {
    std::string text;
    // The count is a float, and past 2^24 a float no longer holds each whole number. A margin of
    // 10 keeps the sum above the limit where adding 1 might be rounded away.
    EXPECT_EQ(buildPathText(1, 0, 100, static_cast<float>(PATH_LINE_LIMIT) + 10.0f, 0, text), 1);
    // At one line a degree this would be 4000000001 lines, more than an int counts. The number has
    // to be worked out in a wider type, or it could wrap to one that passes the limit.
    EXPECT_EQ(buildPathText(3, -2000000000, 2000000000, 1.0f, 1.0f, text), 1);
}

}  // namespace
