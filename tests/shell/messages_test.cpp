// The viewer's texts are the exact Shift_JIS bytes the user must see, the
// filters keep their inner NULs, and each message box gets its kind's style.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shell/messages.h"
#include "tests/support/wide_names.h"

namespace {

// Expected bytes are written as code page 932 escapes, independent of the compiler's conversion.
TEST(ViewerMessages, EntriesHoldTheirShiftJisBytes) {
    const struct {
        int n;
        const char* bytes;
    } cases[] = {
        {0, "\x8A\x4A\x82\xAD"},  // 開く
        {2, "\x95\xCF\x8D\x58\x82\xF0\x83\x5A\x81\x5B\x83\x75\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48"},
        {4, "\x95\xDB\x91\xB6\x82\xC5\x82\xAB\x82\xC8\x82\xA2\x83\x73\x83\x4E\x83\x5A\x83\x8B\x20"
            "\x83\x74\x83\x48\x81\x5B\x83\x7D\x83\x62\x83\x67\x82\xC5\x82\xB7\x81\x42\x0A\x95\xCA"
            "\x96\xBC\x82\xC5\x95\xDB\x91\xB6\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42"},
        {21, "\x83\x41\x81\x5B\x83\x4A\x83\x43\x83\x75\x93\xE0\x82\xCC\x89\xE6\x91\x9C\x82\xF0\x8A\x4A"
             "\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42"},
        // The gap is one full-width space, 0x81 0x40.
        {37, "\x8E\xCA\x90\x5E\x82\xF0\x93\x5D\x91\x97\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x40"
             "\x28\x82\xB7\x82\xD7\x82\xC4\x83\x52\x83\x73\x81\x5B\x29"},
        {52, "\x83\xBF"},  // α
        {58, "\x3C\x90\x56\x8B\x4B\x8D\xEC\x90\xAC\x3E"},
        {59, "\x3C\x83\x82\x83\x6A\x83\x5E\x81\x5B\x82\xCC\x92\xB2\x90\xAE\x3E"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(viewerMessage(c.n)), c.bytes) << "entry " << c.n;
    EXPECT_STREQ(viewerMessage(22), viewerMessage(21));
    EXPECT_STREQ(viewerMessage(42), viewerMessage(41));
    EXPECT_STREQ(viewerMessage(46), viewerMessage(45));
}

TEST(ViewerMessages, FiltersKeepTheirInnerNulsAndEndInADoubleNul) {
    // バッチ設定ファイル (*.batch) | *.batch | すべてのファイル (*.*) | *.*
    const char batch[] =
        "\x83\x6F\x83\x62\x83\x60\x90\xDD\x92\xE8\x83\x74\x83\x40\x83\x43\x83\x8B (*.batch)\0"
        "*.batch\0"
        "\x82\xB7\x82\xD7\x82\xC4\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B (*.*)\0"
        "*.*\0";
    // 実行ファイル (*.exe) | *.exe | すべてのファイル (*.*) | *.*
    const char program[] =
        "\x8E\xC0\x8D\x73\x83\x74\x83\x40\x83\x43\x83\x8B (*.exe)\0"
        "*.exe\0"
        "\x82\xB7\x82\xD7\x82\xC4\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B (*.*)\0"
        "*.*\0";
    const struct {
        int n;
        const char* bytes;
        size_t size;  // with the final double NUL
    } cases[] = {{50, batch, sizeof batch}, {51, program, sizeof program}};
    for (const auto& c : cases) {
        const char* filter = viewerMessage(c.n);
        size_t length = 0;
        int parts = 0;
        while (filter[length]) {
            length += std::strlen(filter + length) + 1;
            parts++;
        }
        EXPECT_EQ(parts, 4) << "entry " << c.n;
        ASSERT_EQ(length + 1, c.size) << "entry " << c.n;
        EXPECT_EQ(std::memcmp(filter, c.bytes, c.size), 0) << "entry " << c.n;
    }
}

TEST(ViewerMessages, TwoLineTextsBreakOnceAndEveryEntryIsText) {
    const int twoLines[] = {4, 6, 8, 10, 19, 33, 34};
    for (int n : twoLines) {
        std::string text = viewerMessage(n);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "entry " << n;
        EXPECT_NE(text.front(), '\n');
        EXPECT_NE(text.back(), '\n');
    }
    for (int n = 0; n < VIEWER_MESSAGE_COUNT; n++) {
        const unsigned char* text = reinterpret_cast<const unsigned char*>(viewerMessage(n));
        ASSERT_NE(text[0], 0) << "entry " << n;
        // Every lead byte has its trail byte: no character was cut by the conversion.
        for (size_t i = 0; text[i]; i++) {
            if (IsDBCSLeadByteEx(932, text[i])) {
                EXPECT_NE(text[++i], 0) << "entry " << n;
            }
        }
    }
}

// A text about a file is of use only with the file in it: each names the
// path it was given, whole, double-byte characters and 0x5C trail bytes too.
TEST(ViewerMessages, EveryTextAboutAFileNamesIt) {
    // C:\データ\表.sav: 表 is 0x95 0x5C, a trail byte that looks like a backslash.
    const std::string path = "C:\\\x83\x66\x81\x5B\x83\x5E\\\x95\x5C.sav";
    const char* p = path.c_str();
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"settingsFileNotSavedText", settingsFileNotSavedText(p)},
        {"batchFileNotSavedText", batchFileNotSavedText(p)},
        {"sameFileRefusal", sameFileRefusal(p)},
        {"existingFileRefusal", existingFileRefusal(p)},
        {"tileNotWrittenText", tileNotWrittenText(p, 2)},
        {"editedBeforeTurnText", editedBeforeTurnText(p)},
        {"turnNotWrittenText", turnNotWrittenText(p)},
        {"macFilesNotDeletedText", macFilesNotDeletedText({p})},
        {"photosNotTransferredText", photosNotTransferredText({p})},
        {"saveNameTooLongText", saveNameTooLongText(p)},
        {"pathTooLongText", pathTooLongText(p)},
        {"nameTooLongText", nameTooLongText(p)},
        {"unusableNamesText", unusableNamesText(p, 2)},
        {"tooLongNamesText", tooLongNamesText(p, 2)},
        {"skippedNamesText", skippedNamesText({{p, 2}})},
        {"skippedNamesText, too long", skippedNamesText({{p, 0, 2}})},
    };
    for (const auto& c : cases) EXPECT_NE(c.text.find(path), std::string::npos) << c.what << ": " << c.text;
}

// A refusal of a field's text names the field and the first character it
// could not hold, shown as itself (where it can be shown) and by its code;
// one of the characters JIS X 0208 has once and Unicode twice is told with
// the sibling a name takes in its place. So is the font the chooser gave.
TEST(ViewerMessages, EveryRefusalOfATextNamesTheCharacter) {
    const struct {
        std::wstring text;
        std::vector<std::wstring> named;
        std::wstring left;  // that the text must not hold
    } cases[] = {
        {fieldUnspellableText("BG", 0xE9), {L"\u300CBG\u300D", L"\u300C\u00E9\u300D(U+00E9)"}, L"U+FF"},
        {fieldUnspellableText("File", 0x301C),
         {L"\u300C\u301C\u300D(U+301C)", L"\u300C\uFF5E\u300D(U+FF5E)"},
         L"?"},
        {fieldUnspellableText("File", 0x2014),
         {L"\u300C\u2014\u300D(U+2014)", L"\u300C\u2015\u300D(U+2015)"},
         L"?"},
        // An emoji whole, a control character and a combining mark by their codes alone.
        {fieldUnspellableText("File", 0x1F600), {L"\u300C\U0001F600\u300D(U+1F600)"}, L"?"},
        {fieldUnspellableText("File", 0x7), {L"(U+0007)"}, L"\u300C\u0007"},
        {fieldUnspellableText("File", 0x301), {L"(U+0301)"}, L"\u300C\u0301"},
        {unspellableFontText(L"Caf\u00E9 Sans", 0xE9),
         {L"\u300CCaf\u00E9 Sans\u300D", L"\u300C\u00E9\u300D(U+00E9)"},
         L"?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(lmtest::traceOf(c.text));
        for (const std::wstring& part : c.named) EXPECT_NE(c.text.find(part), std::wstring::npos) << lmtest::traceOf(part);
        EXPECT_EQ(c.text.find(c.left), std::wstring::npos);
    }
}

// Names that could not be used are told a folder a line, and a line more
// for those whose path is too long; past the first ten folders the rest are
// counted, so that a card of many folders still fits a message box.
TEST(ViewerMessages, SkippedNamesAreToldByFolderAndTheRestCounted) {
    auto folders = [](int n, int unspellable, int tooLong) {
        SkippedNames skipped;
        for (int i = 0; i < n; ++i)
            skipped.push_back({"C:\\card\\" + std::to_string(i) + "\\", unspellable ? i + 1 : 0, tooLong});
        return skipped;
    };
    const struct {
        int folders;
        int unspellable;  // 0: none, else i + 1 in folder i
        int tooLong;
        int lines;
        const char* last;  // what the last line says
    } cases[] = {
        {0, 1, 0, 0, ""},
        {1, 1, 0, 1, "C:\\card\\0\\ の 1 個のファイルは、名前に扱えない文字"},
        {10, 1, 0, 10, "C:\\card\\9\\ の 10 個のファイルは"},
        {12, 1, 0, 11, "ほかに 2 個のフォルダーの 23 個のファイルも"},
        {1, 0, 3, 1, "C:\\card\\0\\ の 3 個のファイルは、パスが長すぎる為"},
        {1, 1, 2, 2, "C:\\card\\0\\ の 2 個のファイルは、パスが長すぎる為"},
        {12, 1, 2, 21, "ほかに 2 個のフォルダーの 27 個のファイルも"},
    };
    for (const auto& c : cases) {
        std::string text = skippedNamesText(folders(c.folders, c.unspellable, c.tooLong));
        int lines = text.empty() ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(lines, c.lines) << text;
        EXPECT_EQ(text.substr(text.rfind('\n') + 1).find(c.last), 0u) << text;
    }
    EXPECT_EQ(withSkippedNames("done.", {}), "done.");
    EXPECT_EQ(withSkippedNames("", folders(1, 1, 0)), skippedNamesText(folders(1, 1, 0)));
    EXPECT_EQ(withSkippedNames("done.", folders(1, 1, 0)), "done.\n\n" + skippedNamesText(folders(1, 1, 0)));
}

TEST(ViewerMessages, MessageBoxesTakeTheStyleOfTheirKind) {
    const struct {
        int n;
        unsigned int style;
    } cases[] = {
        {2, MB_YESNO | MB_ICONQUESTION},     {8, MB_YESNO | MB_ICONQUESTION},
        {10, MB_YESNO | MB_ICONQUESTION},    {19, MB_YESNO | MB_ICONEXCLAMATION},
        {34, MB_YESNO | MB_ICONEXCLAMATION}, {3, MB_OK | MB_ICONEXCLAMATION},
        {25, MB_OK | MB_ICONEXCLAMATION},    {43, MB_OK | MB_ICONEXCLAMATION},
        {17, MB_OK | MB_ICONINFORMATION},    {31, MB_OK | MB_ICONINFORMATION},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageKindStyle(viewerMessageKind(c.n)), c.style) << "entry " << c.n;
    EXPECT_EQ(viewerMessageKind(0), MESSAGE_NONE);
    EXPECT_EQ(viewerMessageKind(50), MESSAGE_NONE);
    EXPECT_STREQ(messageCaption(), LM_BITS == 64 ? "LM64" : "LM32");
    EXPECT_STREQ(uiLanguageName(), "Japanese");
}

}  // namespace
