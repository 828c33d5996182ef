// The Exif reader on files written by exiftool in both byte orders and both
// languages, on damaged segments, and the in-place patch of the size tags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "formats/exif_reader.h"
#include "tests/formats/codec_test_support.h"

namespace {

using codectest::Bytes;

// Holds copies of the rows, so a section does not depend on the list it was made from.
struct Section {
    std::string heading;
    std::vector<ExifRow> rows;
};

// The rows as sections: what follows each heading up to the next separator.
std::vector<Section> sections(const KeyedList& rows) {
    std::vector<Section> out;
    for (KeyedListNode* n = rows.head(); n; n = n->next) {
        const ExifRow* row = static_cast<const ExifRow*>(n->data);
        // Tested first because a heading opens a new section whatever its tag is. Rows in front of
        // the first heading belong to no section and are dropped.
        if (row->heading) {
            out.push_back(Section{row->name, {}});
        } else if (row->tag == 0 && !row->name[0]) {
            continue;  // separator
        } else if (!out.empty()) {
            out.back().rows.push_back(*row);
        }
    }
    return out;
}

// Gives the first row with the tag, or null. The pointer leads into the section, so the section
// must outlive it.
const ExifRow* rowOf(const Section& s, int tag) {
    for (const ExifRow& row : s.rows)
        if (row.tag == tag) return &row;
    return nullptr;
}

// The section is part of the key because a tag can occur in more than one directory: the
// resolution tags, for instance, describe both the main picture and the thumbnail.
struct Expect {
    int section;  // 0 main, 1 Exif, 2 Interoperability, 3 thumbnail
    int tag;
    const char* name;
    const char* value;
};

// Not a full list of what the reader returns: only these rows are looked up, and further ones do
// not fail the test. Texts must match to the letter, including spelling and leading spaces. Both
// byte orders are held against this one table.
const Expect ENGLISH[] = {
    {0, 256, "Image Width", "37 Pixel"},
    {0, 257, "Image Length", "23 Pixel"},
    {0, 271, "Make", "TestMake"},
    {0, 272, "Model", "Test Model 1"},
    {0, 274, "Orientation", "90-degree clockwise rotation"},
    {0, 282, "X Resolution", "1/72"},
    {0, 296, "Resolution Unit", "inches (inch)"},
    {0, 305, "Software", "fixture"},
    {0, 306, "Date Time", "2020:01:02 03:04:05"},
    {0, 531, "Y:Cb:Cr Positioning", "Centered"},
    {1, 33434, "Exposure Time", "1/250 Second"},
    {1, 33437, "F Number", "F 2.8"},
    {1, 34850, "Exposure Program", "Normal program"},
    {1, 34855, "ISO Speed Ratings", "200"},
    {1, 36864, "Exif Version", "0220"},
    {1, 36867, "Date Time Original", "2020:01:02 03:04:05"},
    {1, 37121, "Components Configuration", "Y:Cb:Cr:"},
    {1, 37377, "Shutter Speed Value", "1/256 Second"},
    {1, 37378, "Aperture Value", "F 2.8"},
    {1, 37380, "Exposure Bias Value", "EV -0.50"},
    {1, 37381, "Max Aperture Value", "F 2.0"},
    {1, 37382, "Subject Distance", "5/1 m"},
    {1, 37383, "Metering Mode", "  [Undefined]"},
    {1, 37384, "Light Source", "Daylight"},
    {1, 37385, "Flash", "fired (Red-eye reduction)"},
    {1, 37386, "Focal Length", "6.20 mm"},
    {1, 40960, "Flashpix Version", "0100"},
    {1, 40961, "Color Space", "sRGB"},
    {1, 40962, "Pixel X Demension", "37 Pixel"},
    {1, 40963, "Pixel Y Demension", "23 Pixel"},
    {1, 41728, "File Source", "DSC"},
    {1, 41729, "Scene Type", "A directly photographed image"},
    {1, 41987, "White Balance", "Auto"},
    {1, 41988, "Digital Zoom Ratio", "2/1"},
    {1, 0xA500, "  [Unknown TAG] 0xA500", ""},
    {2, 1, "Interoperability Index", "R98"},
    {2, 2, "Interoperability Version", "0100"},
    {3, 259, "Compression", "JPEG compression"},
    {3, 283, "Y Resolution", "1/72"},
    {3, 514, "JPEG Interchange Format Length", "377 Byte (0x00000179)"},
};

// A selection from the same files, mainly rows whose name or value is translated. The
// Interoperability rows keep their English names in this language too.
const Expect JAPANESE[] = {
    {0, 256, "画像の幅", "37 ピクセル"},
    {0, 274, "画像の方向", "右に 90 度回転"},
    {0, 296, "解像度 - 単位", "インチ (inch)"},
    {1, 33434, "露光時間", "1/250 秒"},
    {1, 34850, "露出制御モード", "標準プログラム"},
    {1, 37383, "測光モード", "　[未定義]"},
    {1, 37384, "光源", "昼光"},
    {1, 37385, "フラッシュ", "使用 (赤目軽減)"},
    {1, 41729, "シーンの種類", "直接撮影"},
    {1, 41987, "ホワイト バランス", "オート"},
    {1, 0xA500, "  [未知のタグ] 0xA500", ""},
    {2, 1, "Interoperability Index", "R98"},
    {3, 259, "圧縮", "JPEG 圧縮"},
};

// Splits the list into sections and looks up each expected row in its own section. It returns
// nothing because the ASSERT macros need a void function; a failed one leaves only this helper and
// the calling test goes on.
void checkRows(const KeyedList& rows, const Expect* table, size_t count, const char* const headings[4]) {
    std::vector<Section> s = sections(rows);
    // Must hold before the tables are used, as their section numbers index this vector without a
    // check.
    ASSERT_EQ(s.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s[i].heading, headings[i]);
    for (size_t i = 0; i < count; ++i) {
        const Expect& e = table[i];
        const ExifRow* row = rowOf(s[e.section], e.tag);
        ASSERT_NE(row, nullptr) << e.tag;
        EXPECT_STREQ(row->name, e.name) << e.tag;
        EXPECT_STREQ(row->value, e.value) << e.tag;
        // The orientation field carries the number behind the text, 6 for the clockwise quarter
        // turn, and stays 0 in the rows of other tags.
        EXPECT_EQ(row->orientation, e.tag == 274 ? 6 : 0) << e.tag;
        // Each row must tell where its entry lies in the file; Layout and the patch tests build on
        // that.
        EXPECT_GT(row->entryOffset, 0);
    }
}

TEST(ExifReader, ReadsBothByteOrdersInEnglish) {
    const char* headings[4] = {"Main Information", "Sub Information", "Interoperability IFD",
                               "Thumbnail Information"};
    for (const char* name : {"codecs/jpeg/exif_ii.jpg", "codecs/jpeg/exif_mm.jpg"}) {
        // Names the file in failure messages, including those that come from checkRows.
        SCOPED_TRACE(name);
        KeyedList rows;
        ExifReader exif;
        // The string returned by fixturePath is a temporary. It lives until the end of the whole
        // call, so its c_str may be passed straight on.
        ASSERT_EQ(exif.read(lmtest::fixturePath(name).c_str(), nullptr, 0, &rows, EXIF_ENGLISH), 0);
        checkRows(rows, ENGLISH, sizeof ENGLISH / sizeof ENGLISH[0], headings);
        // The same from memory.
        Bytes data = lmtest::readFixture(name);
        KeyedList fromMemory;
        ExifReader again;
        ASSERT_EQ(again.read(nullptr, data.data(), static_cast<int>(data.size()), &fromMemory, EXIF_ENGLISH), 0);
        // Only the number of rows is compared here; their contents were checked on the list read
        // from the path.
        EXPECT_EQ(fromMemory.count(), rows.count());
    }
}

TEST(ExifReader, ReadsBothByteOrdersInJapanese) {
    const char* headings[4] = {"メイン情報", "サブ情報", "Interoperability IFD", "サムネイル情報"};
    for (const char* name : {"codecs/jpeg/exif_ii.jpg", "codecs/jpeg/exif_mm.jpg"}) {
        SCOPED_TRACE(name);
        KeyedList rows;
        ExifReader exif;
        ASSERT_EQ(exif.read(lmtest::fixturePath(name).c_str(), nullptr, 0, &rows, EXIF_JAPANESE), 0);
        checkRows(rows, JAPANESE, sizeof JAPANESE / sizeof JAPANESE[0], headings);
        // Texts can also be asked for by number, in the language of the last read. This is the
        // unit that ends the exposure time "1/250 秒".
        EXPECT_STREQ(exif.getText(104), "秒");
    }
}

// Positions inside a copy of the little-endian fixture.
struct Layout {
    Bytes file;
    // Offsets stored in the entries count from here and not from the start of the file.
    size_t tiff;  // the TIFF header
    // Finds an entry by running the reader itself and taking the first row with the tag, so the
    // main directory wins over the thumbnail. The result is a position in the file, or 0 if there
    // is no such row. Look up entries before damaging the copy: a read that stops early does not
    // list the entries behind the damage.
    size_t entryOf(int tag) const {
        KeyedList rows;
        ExifReader exif;
        exif.read(nullptr, file.data(), static_cast<int>(file.size()), &rows, EXIF_ENGLISH);
        for (KeyedListNode* n = rows.head(); n; n = n->next) {
            const ExifRow* row = static_cast<const ExifRow*>(n->data);
            if (row->tag == tag) return static_cast<size_t>(row->entryOffset);
        }
        return 0;
    }
    // Little-endian only, as is put32, so Layout does not suit the exif_mm.jpg fixture.
    uint32_t le32(size_t at) const {
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<uint32_t>(file[at + 3]) << 24;
    }
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
    // Where a rational entry's value lies.
    size_t valueOf(int tag) const { return tiff + le32(entryOf(tag) + 8); }
};

Layout littleEndian() {
    Layout l;
    l.file = lmtest::readFixture("codecs/jpeg/exif_ii.jpg");
    // Segment lengths are big-endian even in a file whose Exif data is little-endian. The length
    // counts from its own position at byte 4, so adding 4 leads to the next marker. The other 10
    // skip that marker (2), its length (2) and the Exif identifier (6). With a JFIF length of 16
    // the TIFF header is at 30.
    l.tiff = (static_cast<size_t>(l.file[4]) << 8 | l.file[5]) + 4 + 10;  // after the JFIF segment
    return l;
}

// Reads the image afresh and gives the text of the first row with the tag, or "(none)", which no
// expected value equals. The return code goes to result even if the row is missing.
std::string valueOf(const Bytes& file, int tag, int* result) {
    KeyedList rows;
    ExifReader exif;
    *result = exif.read(nullptr, file.data(), static_cast<int>(file.size()), &rows, EXIF_ENGLISH);
    for (KeyedListNode* n = rows.head(); n; n = n->next) {
        const ExifRow* row = static_cast<const ExifRow*>(n->data);
        if (row->tag == tag) return row->value;
    }
    return "(none)";
}

TEST(ExifReader, ZeroDivisorsGiveATextAndTheReadGoesOn) {
    Layout l = littleEndian();
    // entryOf gives 0 for a missing tag, and the writes below would then hit unrelated bytes.
    ASSERT_GT(l.entryOf(282), 0u);
    // A rational is a numerator followed by a denominator, so + 4 clears the denominator.
    l.put32(l.valueOf(282) + 4, 0);    // XResolution x/0
    // Here the numerator is cleared. The time is shown as 1/n, and for a time of zero there is no
    // such n.
    l.put32(l.valueOf(33434), 0);      // ExposureTime 0/250
    l.put32(l.valueOf(33437) + 4, 0);  // FNumber x/0
    l.put32(l.valueOf(37377) + 4, 0);  // ShutterSpeedValue x/0
    // Starts at a value other than 0, so the 0 checked below must come from the read.
    int result = -1;
    EXPECT_EQ(valueOf(l.file, 282, &result), "Unknown");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(valueOf(l.file, 33434, &result), "Unknown");
    EXPECT_EQ(valueOf(l.file, 33437, &result), "Unknown");
    EXPECT_EQ(valueOf(l.file, 37377, &result), "Unknown");
    EXPECT_EQ(valueOf(l.file, 41988, &result), "2/1");  // rows after them are still there
}

// Each case damages a fresh copy in one place and must make read return 1. Positions are looked up
// in the copy while it is still whole.
TEST(ExifReader, RefusesDamagedSegmentsWithoutReadingOutsideThem) {
    const Layout base = littleEndian();
    std::vector<std::pair<const char*, Bytes>> cases;
    Layout l = base;
    l.file[1] = 0xD9;
    cases.push_back({"no start of image", l.file});
    l = base;  // a second APP0 in front of the Exif segment
    // The length of 4 covers its own two bytes and two bytes of content.
    Bytes app0 = {0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00};
    // The first APP0 ends at byte 20: two bytes for the start of image, two for the marker and a
    // length of 16.
    l.file.insert(l.file.begin() + 20, app0.begin(), app0.end());
    cases.push_back({"two APP0 segments", l.file});
    Bytes mm = lmtest::readFixture("codecs/jpeg/exif_mm.jpg");
    Bytes app2 = {0xFF, 0xE2, 0x00, 0x04, 0x00, 0x00};
    // Byte 2 is directly behind the start-of-image marker, so the new segment comes before all
    // others.
    mm.insert(mm.begin() + 2, app2.begin(), app2.end());
    cases.push_back({"Exif after APP2", mm});
    l = base;
    // The number 42 follows the two byte-order letters, with its low byte first in this file.
    l.file[l.tiff + 2] = 43;
    cases.push_back({"TIFF number 43", l.file});
    l = base;
    l.file[l.tiff] = 'X';
    cases.push_back({"byte order XX", l.file});
    l = base;
    // 65535 entries of 12 bytes would need 786420 bytes, more than a segment with a 16-bit length
    // can hold.
    l.file[l.tiff + 8] = 0xFF, l.file[l.tiff + 9] = 0xFF;
    cases.push_back({"directory count past the segment", l.file});
    l = base;
    // The type is the second field of an entry; TIFF defines the types 1 to 12.
    l.file[l.entryOf(274) + 2] = 13;
    cases.push_back({"entry type 13", l.file});
    l = base;
    // As a signed 32-bit number this is -16. A bounds check that adds it in 32 bits would wrap to
    // a place in front of the TIFF header and let it through.
    l.put32(l.entryOf(271) + 8, 0xFFFFFFF0u);
    cases.push_back({"ASCII value offset outside", l.file});
    l = base;
    // The largest positive signed 32-bit number: here it is the sum with a base or a length that
    // overflows, not the offset itself.
    l.put32(l.entryOf(282) + 8, 0x7FFFFFFFu);
    cases.push_back({"rational offset outside", l.file});
    l = base;
    // Tag 34665 holds the offset of the Exif directory, so this one is followed as a directory and
    // not fetched as a value.
    l.put32(l.entryOf(34665) + 8, 0xFFFFFFF0u);
    cases.push_back({"Exif directory outside", l.file});
    l = base;  // a segment that claims to be shorter than its directories
    // The segment length lies 8 bytes before the TIFF header. 0x0030 is 48; less 8 for the length
    // and the identifier, 40 bytes remain. The TIFF header and the entry count take 10 of them,
    // which leaves room for two and a half entries, although the file itself goes on.
    l.file[l.tiff - 8] = 0x00, l.file[l.tiff - 7] = 0x30;
    cases.push_back({"segment shorter than its data", l.file});
    cases.push_back({"file cut inside the segment", Bytes(base.file.begin(), base.file.begin() + 200)});
    // 26 bytes end inside the Exif identifier, in front of the TIFF header at 30. The cut at 200
    // leaves the header whole and breaks off in the data behind it.
    cases.push_back({"file cut in the header", Bytes(base.file.begin(), base.file.begin() + 26)});

    for (auto& c : cases) {
        KeyedList rows;
        ExifReader exif;
        EXPECT_EQ(exif.read(nullptr, c.second.data(), static_cast<int>(c.second.size()), &rows, EXIF_ENGLISH), 1)
            << c.first;
    }
    // A bad entry stops the read there; the rows before it stay.
    l = base;
    l.file[l.entryOf(274) + 2] = 13;
    KeyedList rows;
    ExifReader exif;
    ASSERT_EQ(exif.read(nullptr, l.file.data(), static_cast<int>(l.file.size()), &rows, EXIF_ENGLISH), 1);
    // Makes sure there is a last row before tail is used: at least the heading and one entry.
    ASSERT_GE(rows.count(), 2);
    // Entries are stored in rising tag order, so 272 is the last one before the damaged 274.
    EXPECT_EQ(static_cast<const ExifRow*>(rows.tail()->data)->tag, 272);
    ExifReader missing;
    EXPECT_EQ(missing.read(lmtest::scratchPath("exif/missing.jpg").c_str(), nullptr, 0, &rows, 0), 1);
}

// Entries whose values the reader never fetches (bytes, undefined bytes such
// as a maker note or a user comment, floats and doubles) may point anywhere:
// one bad offset there must not cost the rest of the camera information.
TEST(ExifReader, EntriesItNeverReadsMayPointOutsideTheSegment) {
    Layout base;
    base.file = lmtest::readFixture("codecs/jpeg/exif_comment.jpg");  // exif_ii.jpg with a user comment
    // The same sum as in littleEndian, as this file also begins with a JFIF segment.
    base.tiff = (static_cast<size_t>(base.file[4]) << 8 | base.file[5]) + 4 + 10;
    // Looked up once in the untouched file; each case then rewrites this same entry in its own
    // copy.
    const size_t comment = base.entryOf(37510);
    ASSERT_GT(comment, 0u);
    struct Case {
        int tag;
        int type;
        const char* name;
    };
    // Types 1 and 6 are unsigned and signed bytes, 7 is undefined, 11 and 12 are float and double.
    // The user comment's entry is relabelled as a maker note for all but the first case.
    const Case cases[] = {
        {37510, 7, "  [Under Development] User Comment"}, {37500, 7, "  [Under Development] Maker Note"},
        {37500, 1, "  [Under Development] Maker Note"},   {37500, 6, "  [Under Development] Maker Note"},
        {37500, 11, "  [Under Development] Maker Note"},  {37500, 12, "  [Under Development] Maker Note"},
    };
    const char* headings[4] = {"Main Information", "Sub Information", "Interoperability IFD",
                               "Thumbnail Information"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " type " + std::to_string(c.type));
        Layout l = base;
        // Tag and type are written low byte first: 37500 is 0x927C and is stored as 7C 92.
        l.file[comment] = static_cast<unsigned char>(c.tag), l.file[comment + 1] = static_cast<unsigned char>(c.tag >> 8);
        l.file[comment + 2] = static_cast<unsigned char>(c.type), l.file[comment + 3] = 0;
        l.put32(comment + 4, 0x7FFFFFF0u);  // a count no segment holds
        l.put32(comment + 8, 0xFFFFFFF0u);  // an offset far past the segment
        KeyedList rows;
        ExifReader exif;
        ASSERT_EQ(exif.read(nullptr, l.file.data(), static_cast<int>(l.file.size()), &rows, EXIF_ENGLISH), 0);
        // The full table is checked again, so rows behind the bad entry and the directories after
        // it must be present too.
        checkRows(rows, ENGLISH, sizeof ENGLISH / sizeof ENGLISH[0], headings);
        std::vector<Section> s = sections(rows);
        const ExifRow* row = rowOf(s[1], c.tag);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, c.name);
        // The row is listed by name, but its value stays empty because nothing is fetched for it.
        EXPECT_STREQ(row->value, "");
    }
}

TEST(ExifReader, SectionsWithoutTheirDirectoriesKeepTheirHeadings) {
    Layout l = littleEndian();
    size_t interop = l.entryOf(40965);
    ASSERT_GT(interop, 0u);
    // Only the low byte of the tag changes, from 0xA005 to 0xA0FF. The reader then has no pointer
    // to follow and lists the entry as an ordinary row.
    l.file[interop] = 0xFF;  // the Interoperability pointer becomes an unlisted tag 0xA0FF
    // The next-IFD offset after the 0th directory: no thumbnail directory.
    size_t count = l.file[l.tiff + 8] | l.file[l.tiff + 9] << 8;
    // The directory starts at tiff + 8 with a 2-byte count and 12 bytes for each entry; the offset
    // of the next directory comes right after them. A 0 there ends the chain.
    l.put32(l.tiff + 10 + 12 * count, 0);
    KeyedList rows;
    ExifReader exif;
    ASSERT_EQ(exif.read(nullptr, l.file.data(), static_cast<int>(l.file.size()), &rows, EXIF_ENGLISH), 0);
    std::vector<Section> s = sections(rows);
    // All four headings must still be there, because callers such as checkRows find a section by
    // its position.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[2].heading, "Interoperability IFD");
    EXPECT_TRUE(s[2].rows.empty());
    EXPECT_EQ(s[3].heading, "Thumbnail Information");
    EXPECT_TRUE(s[3].rows.empty());
    const ExifRow* last = static_cast<const ExifRow*>(rows.tail()->data);
    // With no rows under it, the thumbnail heading itself is the last row; no separator follows
    // it.
    EXPECT_EQ(last->heading, 1);
    const ExifRow* unlisted = rowOf(s[1], 0xA0FF);
    ASSERT_NE(unlisted, nullptr);
    EXPECT_STREQ(unlisted->name, "  [Unknown TAG] 0xA0FF");
}

// Rewrites the four size tags in place: SHORT entries take 2 bytes, LONG 4.
TEST(ExifReader, PatchRewritesOnlyTheSizeTags) {
    makeFolderPath(lmtest::scratchPath("exif\\").c_str());
    for (const char* name : {"codecs/jpeg/exif_ii.jpg", "codecs/jpeg/exif_mm.jpg"}) {
        SCOPED_TRACE(name);
        Bytes original = lmtest::readFixture(name);
        std::string path = lmtest::scratchPath("exif/patched.jpg");
        // patch changes the file in place, so it works on a scratch copy and the fixture stays as
        // it is.
        ASSERT_TRUE(codectest::writeBytes(path, original));
        // The sixth character from the end is the first letter of the pair in "mm.jpg" or
        // "ii.jpg".
        bool bigEndian = name[std::strlen(name) - 6] == 'm';
        const int tags[4] = {256, 257, 40962, 40963};
        // 70000 and 70001 do not fit in 16 bits, so they show what happens to a SHORT entry; 500
        // and 501 fit either type.
        const int values[4] = {70000, 500, 70001, 501};
        size_t entries[4];
        int types[4];
        {
            KeyedList rows;
            ExifReader exif;
            ASSERT_EQ(exif.read(path.c_str(), nullptr, 0, &rows, EXIF_ENGLISH), 0);
            for (int i = 0; i < 4; ++i) {
                entries[i] = 0;
                for (KeyedListNode* n = rows.head(); n; n = n->next) {
                    const ExifRow* row = static_cast<const ExifRow*>(n->data);
                    // Keeps the first match, since a later directory may hold the same tag.
                    if (row->tag == tags[i] && !entries[i]) entries[i] = row->entryOffset;
                }
                ASSERT_GT(entries[i], 0u);
                const unsigned char* t = original.data() + entries[i] + 2;
                // The type has to be read in the file's own byte order: SHORT is 00 03 in one file
                // and 03 00 in the other.
                types[i] = bigEndian ? t[0] << 8 | t[1] : t[1] << 8 | t[0];
            }
        }
        ExifReader patcher;
        for (int i = 0; i < 4; ++i) patcher.addOverride(tags[i], values[i]);
        patcher.addOverride(256, 1);  // the first override of a tag counts
        KeyedList patchRows;
        ASSERT_EQ(patcher.patch(path.c_str(), &patchRows), 0);

        Bytes patched = codectest::readBytes(path);
        // Patching overwrites bytes and must not insert or remove any; the comparison below also
        // relies on equal sizes.
        ASSERT_EQ(patched.size(), original.size());
        for (size_t at = 0; at < patched.size(); ++at) {
            if (patched[at] == original[at]) continue;
            bool inside = false;
            for (int i = 0; i < 4; ++i) {
                // Type 3 is SHORT. A short value fills the first two bytes of the value field in
                // both byte orders, so the allowed range starts at entry + 8 either way.
                size_t width = types[i] == 3 ? 2 : 4;
                inside = inside || (at >= entries[i] + 8 && at < entries[i] + 8 + width);
            }
            EXPECT_TRUE(inside) << "byte " << at << " changed";
        }
        KeyedList rows;
        ExifReader exif;
        ASSERT_EQ(exif.read(path.c_str(), nullptr, 0, &rows, EXIF_ENGLISH), 0);
        for (int i = 0; i < 4; ++i) {
            // A SHORT entry keeps the low 16 bits: 70000 is read back as 4464. A LONG entry
            // returns the full number.
            int expected = types[i] == 3 ? (values[i] & 0xFFFF) : values[i];
            std::string want = std::to_string(expected) + " Pixel";
            for (KeyedListNode* n = rows.head(); n; n = n->next) {
                const ExifRow* row = static_cast<const ExifRow*>(n->data);
                // The offset is compared as well, so a row with the same tag in another directory
                // is not mistaken for the patched one.
                if (row->tag == tags[i] && row->entryOffset == static_cast<int>(entries[i])) {
                    EXPECT_EQ(want, row->value) << tags[i] << " type " << types[i];
                }
            }
        }
    }
}

// The Orientation of the 0th directory is rewritten when asked: each of
// exiftool's orientations 1 to 8, patched to 1, is exiftool's orientation 1
// byte for byte; without that override the orientation stays.
TEST(ExifReader, PatchSetsTheOrientationWhenAsked) {
    makeFolderPath(lmtest::scratchPath("exif\\").c_str());
    std::string path = lmtest::scratchPath("exif/oriented.jpg");
    // The expected result for all eight files. Comparing whole files shows that they differ in
    // nothing but the orientation and that the patch touches nothing else.
    Bytes upright = lmtest::readFixture("viewer/geometry/orient_1.jpg");
    for (int n = 1; n <= 8; ++n) {
        std::string name = "viewer/geometry/orient_" + std::to_string(n) + ".jpg";
        ASSERT_TRUE(codectest::writeBytes(path, lmtest::readFixture(name.c_str())));
        ExifReader patcher;
        patcher.addOverride(EXIF_TAG_ORIENTATION, 1);
        // The list of rows is optional; null is passed where only the file matters.
        ASSERT_EQ(patcher.patch(path.c_str(), nullptr), 0) << n;
        EXPECT_EQ(codectest::readBytes(path), upright) << n;
    }
    Bytes turned = lmtest::readFixture("viewer/geometry/orient_6.jpg");
    ASSERT_TRUE(codectest::writeBytes(path, turned));
    ExifReader sizesOnly;
    // An override for another tag makes patch run without asking for a new orientation, which must
    // then stay 6.
    sizesOnly.addOverride(256, 10);
    ASSERT_EQ(sizesOnly.patch(path.c_str(), nullptr), 0);
    EXPECT_EQ(codectest::readBytes(path), turned);
}

TEST(ExifReader, PatchWithoutOverridesOrExifLeavesTheFileAlone) {
    makeFolderPath(lmtest::scratchPath("exif\\").c_str());
    std::string path = lmtest::scratchPath("exif/untouched.jpg");
    Bytes original = lmtest::readFixture("codecs/jpeg/exif_ii.jpg");
    ASSERT_TRUE(codectest::writeBytes(path, original));
    ExifReader exif;
    // With nothing to change, patch reports success and the bytes stay the same.
    EXPECT_EQ(exif.patch(path.c_str(), nullptr), 0);
    EXPECT_EQ(codectest::readBytes(path), original);

    Bytes plain = lmtest::readFixture("codecs/jpeg/gray.jpg");
    ASSERT_TRUE(codectest::writeBytes(path, plain));
    ExifReader other;
    other.addOverride(256, 5);
    // Here an override is set but the file offers no Exif data to put it in, which is a failure;
    // the file must still come out unchanged.
    EXPECT_EQ(other.patch(path.c_str(), nullptr), 1);
    EXPECT_EQ(codectest::readBytes(path), plain);
}

}  // namespace
