/*
 * Lists the Exif metadata of a JPEG as display rows in English or Japanese, and overwrites chosen
 * values in place in the file. Both read and patch load the whole picture into buffer_, let locate
 * find the TIFF header, the byte order and the end of the segment, then walk directories of
 * 12-byte entries. readValue decodes one entry into shared members such as value16_ and
 * numerator_, and the format and patch methods turn these into rows, so it must run first for each
 * entry. Directory offsets are also passed on through members: exifOffset_ and interopOffset_ are
 * filled while one directory is listed and used to find the next. Overrides have to be added
 * before patch is called.
 */
#include "formats/exif_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/byte_order.h"
#include "core/file_handle.h"
#include "core/file_system.h"

namespace {

// Length of both language lists and the bound getText checks. A list with fewer initializers would
// still compile and leave null pointers at its end, so a text has to be added to both.
const int TEXT_COUNT = 105;

// The first index is the language (0 English, 1 Japanese), the second the text number. The
// formatters use these numbers as plain literals, for example 5 for tag 256, so inserting a text
// in the middle shifts the names of all later tags.
const char* const TEXTS[2][TEXT_COUNT] = {
    {
        "Main Information",  // 0
        "Sub Information",  // 1
        "Thumbnail Information",  // 2
        "Interoperability IFD",  // 3
        "Unknown TAG",  // 4
        "Image Width",  // 5
        "Image Length",  // 6
        "Bits Per Sample",  // 7
        "Compression",  // 8
        "Photometric Interpretation",  // 9
        "Orientation",  // 10
        "Samples Per Pixel",  // 11
        "Planar Configuration",  // 12
        "Y:Cb:Cr Sub Sampling",  // 13
        "Y:Cb:Cr Positioning",  // 14
        "X Resolution",  // 15
        "Y Resolution",  // 16
        "Resolution Unit",  // 17
        "  [Under Development] Strip Offsets",  // 18
        "Rows Per Strip",  // 19
        "  [Under Development] Strip Byte Conunts",  // 20
        "JPEG Interchange Format",  // 21
        "JPEG Interchange Format Length",  // 22
        "  [Under Development] Transfer Function",  // 23
        "  [Under Development] White Point",  // 24
        "  [Under Development] Primary Chromaticities",  // 25
        "  [Under Development] Y:Cb:Cr Coefficients",  // 26
        "  [Under Development] Reference Black White",  // 27
        "Date Time",  // 28
        "Image Description",  // 29
        "Make",  // 30
        "Model",  // 31
        "Software",  // 32
        "Artist",  // 33
        "Copyright",  // 34
        "Offset to Exif IFD Pointer",  // 35
        "Offset to GPS Info",  // 36
        "Offset to PrintIM IFD",  // 37
        "Exif Version",  // 38
        "Flashpix Version",  // 39
        "Color Space",  // 40
        "Components Configuration",  // 41
        "Compressed Bits Per Pixel",  // 42
        "Pixel X Demension",  // 43
        "Pixel Y Demension",  // 44
        "  [Under Development] Maker Note",  // 45
        "  [Under Development] User Comment",  // 46
        "Related Sound File",  // 47
        "Date Time Original",  // 48
        "Date Time Digitized",  // 49
        "Subsec Time",  // 50
        "Subsec Time Original",  // 51
        "Subsec Time Digitized",  // 52
        "Exposure Time",  // 53
        "F Number",  // 54
        "Exposure Program",  // 55
        "Spectral Sensitivity",  // 56
        "ISO Speed Ratings",  // 57
        "  [Under Development] OECF",  // 58
        "Shutter Speed Value",  // 59
        "Aperture Value",  // 60
        "Brightness Value",  // 61
        "Exposure Bias Value",  // 62
        "Max Aperture Value",  // 63
        "Subject Distance",  // 64
        "Metering Mode",  // 65
        "Light Source",  // 66
        "Flash",  // 67
        "Focal Length",  // 68
        "  [Under Development] Subject Area",  // 69
        "Flash Energy",  // 70
        "  [Under Development] Spatial Frequency Response",  // 71
        "Focal Plane X Resolution",  // 72
        "Focal Plane Y Resolution",  // 73
        "Focal Plane Resolution Unit",  // 74
        "  [Under Development] Subject Location",  // 75
        "Exposure Index",  // 76
        "Sensing Method",  // 77
        "File Source",  // 78
        "Scene Type",  // 79
        "  [Under Development] CFA Pattern",  // 80
        "Custom Rendered",  // 81
        "Exposure Mode",  // 82
        "White Balance",  // 83
        "Digital Zoom Ratio",  // 84
        "Focal Length In 35mm Film",  // 85
        "Scene Capture Type",  // 86
        "Gain Control",  // 87
        "Contrast",  // 88
        "Saturation",  // 89
        "Sharpness",  // 90
        "  [Under Development] Device Setting Description",  // 91
        "Subject Distance Range",  // 92
        "Image Unique ID",  // 93
        "Interoperability IFD Pointer",  // 94
        "Interoperability Index",  // 95
        "Interoperability Version",  // 96
        "Related Image File Format",  // 97
        "Related Image Width",  // 98
        "Related Image Length",  // 99
        "  [Undefined]",  // 100
        "Unknown",  // 101
        "Pixel",  // 102
        "Byte",  // 103
        "Second",  // 104
    },
    {
        "メイン情報",  // 0
        "サブ情報",  // 1
        "サムネイル情報",  // 2
        "Interoperability IFD",  // 3
        "未知のタグ",  // 4
        "画像の幅",  // 5
        "画像の高さ",  // 6
        "画素のビット深度",  // 7
        "圧縮",  // 8
        "ピクセル構成",  // 9
        "画像の方向",  // 10
        "ピクセルあたりのサンプル数",  // 11
        "Planar Configuration",  // 12
        "Y:Cb:Cr Sub Sampling",  // 13
        "Y:Cb:Cr Positioning",  // 14
        "解像度 - 幅",  // 15
        "解像度 - 高さ",  // 16
        "解像度 - 単位",  // 17
        "　[開発中] StripOffsets",  // 18
        "Rows Per Strip",  // 19
        "　[開発中] Strip Byte Conunts",  // 20
        "JPEG Interchange Format",  // 21
        "JPEG Interchange Format Length",  // 22
        "　[開発中] Transfer Function",  // 23
        "　[開発中] White Point",  // 24
        "　[開発中] Primary Chromaticities",  // 25
        "　[開発中] Y:Cb:Cr Coefficients",  // 26
        "　[開発中] Reference Black White",  // 27
        "作成日時",  // 28
        "タイトル",  // 29
        "メーカー名",  // 30
        "機種名",  // 31
        "ソフトウェア",  // 32
        "アーティスト名",  // 33
        "コピーライト",  // 34
        "Exif IFD へのオフセット",  // 35
        "GPS IFD へのオフセット",  // 36
        "PrintIM IFD へのオフセット",  // 37
        "Exif バージョン",  // 38
        "FlashPix バージョン",  // 39
        "色空間",  // 40
        "チャンネルの構成",  // 41
        "Compressed Bits Per Pixel",  // 42
        "画像の幅",  // 43
        "画像の高さ",  // 44
        "　[開発中] メーカー ノート",  // 45
        "　[開発中] ユーザー コメント",  // 46
        "音声ファイルの名前",  // 47
        "撮影日時",  // 48
        "保存日時",  // 49
        "作成日時 (精細)",  // 50
        "撮影日時 (精細)",  // 51
        "保存日時 (精細)",  // 52
        "露光時間",  // 53
        "F ナンバー",  // 54
        "露出制御モード",  // 55
        "Spectral Sensitivity",  // 56
        "ISO 感度",  // 57
        "　[開発中] OECF",  // 58
        "シャッター スピード",  // 59
        "絞り値",  // 60
        "撮影対象物の明るさ",  // 61
        "露光補正量",  // 62
        "開放絞り値",  // 63
        "被写体までの距離",  // 64
        "測光モード",  // 65
        "光源",  // 66
        "フラッシュ",  // 67
        "焦点距離",  // 68
        "　[開発中] Subject Area",  // 69
        "Flash Energy",  // 70
        "　[開発中] Spatial Frequency Response",  // 71
        "CCD 画素密度 - 幅",  // 72
        "CCD 画素密度 - 高さ",  // 73
        "CCD 画素密度 - 単位",  // 74
        "　[開発中] Subject Location",  // 75
        "CCD 感度",  // 76
        "イメージ センサーの種類",  // 77
        "ファイル ソース",  // 78
        "シーンの種類",  // 79
        "　[開発中] CFAPattern",  // 80
        "Custom Rendered",  // 81
        "Exposure Mode",  // 82
        "ホワイト バランス",  // 83
        "デジタル ズーム率",  // 84
        "焦点距離 (35mm フィルム カメラ換算)",  // 85
        "Scene Capture Type",  // 86
        "ゲイン コントロール",  // 87
        "コントラスト",  // 88
        "彩度",  // 89
        "シャープネス",  // 90
        "　[開発中] Device Setting Description",  // 91
        "Subject Distance Range",  // 92
        "Image Unique ID",  // 93
        "Interoperability IFD へのオフセット",  // 94
        "Interoperability Index",  // 95
        "Interoperability Version",  // 96
        "Related Image File Format",  // 97
        "Related Image Width",  // 98
        "Related Image Length",  // 99
        "　[未定義]",  // 100
        "不明",  // 101
        "ピクセル",  // 102
        "バイト",  // 103
        "秒",  // 104
    },
};

// The last five texts are not tag names: they stand in for a value that can't be shown or follow a
// number as its unit. The constants must keep matching the positions in both lists.
const int TEXT_UNDEFINED = 100;
const int TEXT_UNKNOWN = 101;
const int TEXT_PIXEL = 102;
const int TEXT_BYTE = 103;
const int TEXT_SECOND = 104;

// Bytes per value of the TIFF types 0 to 12.
const int TYPE_SIZES[13] = {-1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
// The types whose values readValue decodes. The other types up to 12 are accepted, but leave the
// decoded members at zero.
enum { TYPE_ASCII = 2, TYPE_SHORT = 3, TYPE_LONG = 4, TYPE_RATIONAL = 5, TYPE_SSHORT = 8,
       TYPE_SLONG = 9, TYPE_SRATIONAL = 10 };

// Indexed by a component byte of tag 37121. Index 0 is an empty text, which also serves for bytes
// above 6.
const char* const COMPONENTS[7] = {"", "Y", "Cb", "Cr", "R", "G", "B"};

// An enumerated value and its English and Japanese texts (one text serves both when the second is null).
struct EnumText {
    // Compared with the decoded 16-bit value of the entry.
    int value;
    // A null here ends the table. The -1 beside it is not what stops the search, so each table
    // needs this last row.
    const char* english;
    // May be null, in which case enumText falls back to the English text.
    const char* japanese;
};

// The number itself also goes into the row's orientation field, so callers need not parse these
// texts. The two languages may name one turn from opposite sides: 270 degrees clockwise in English
// is 90 degrees to the left in Japanese.
const EnumText ORIENTATIONS[] = {
    {1, "no transformation", "標準"},
    {2, "horizontal flip", "左右反転"},
    {3, "180-degree rotation", "180 度回転"},
    {4, "vertical flip", "上下反転"},
    {5, "horizontal flip + 270-degree clockwise", "左右反転 + 左に 90 度回転"},
    {6, "90-degree clockwise rotation", "右に 90 度回転"},
    {7, "horizontal flip + 90-degree clockwise rotation", "左右反転 + 右に 90 度回転"},
    {8, "270-degree clockwise", "左に 90 度回転"},
    {-1, nullptr, nullptr}};

// Value 0, which Exif reserves for "not defined", has no row here and so comes out as the
// undefined text.
const EnumText EXPOSURE_PROGRAMS[] = {
    {1, "Manual", "マニュアル"},
    {2, "Normal program", "標準プログラム"},
    {3, "Aperture priority", "絞り優先"},
    {4, "Shutter priority", "シャッター優先"},
    {5, "Creative program", "クリエイティブ プログラム"},
    {6, "Action program", "アクション プログラム"},
    {7, "Portrait mode", "ポートレート モード"},
    {8, "Landscape mode", "風景モード"},
    {-1, nullptr, nullptr}};

// The values jump from 6 to 255, so tables are searched by value and not indexed.
const EnumText METERING_MODES[] = {
    {0, "unknown", "不明"},
    {1, "Average", "平均"},
    {2, "Center Weighted Average", "中央部重点"},
    {3, "Spot", "スポット"},
    {4, "Multi Spot", "マルチ スポット"},
    {5, "Pattern", "マルチ パターン (分割)"},
    {6, "Partial", "部分"},
    {255, "other", "その他"},
    {-1, nullptr, nullptr}};

// Numbers in the gaps, such as 5 to 8 and 16, give the undefined text. Rows with a null third
// field show their English text in Japanese lists too.
const EnumText LIGHT_SOURCES[] = {
    {0, "unknown", "不明"},
    {1, "Daylight", "昼光"},
    {2, "Fluorescent", "蛍光燈"},
    {3, "Tungsten (incandescent light)", "白熱電球"},
    {4, "Flash", "フラッシュ"},
    {9, "Fine weather", "晴天"},
    {10, "Cloudy weather", "曇り"},
    {11, "Shade", nullptr},
    {12, "Daylight fluorescent (D 5700 to 7100K)", "D 5700 - 7100K"},
    {13, "Day white fluorescent (N 4600 to 5400K)", "N 4600 - 5400K"},
    {14, "Cool white fluorescent (W 3900 to 4500K)", "W 3900 - 4500K"},
    {15, "White fluorescent (WW 3200 to 3700K)", "WW 3200 - 3700K"},
    {17, "Standard light A", "標準ライト A"},
    {18, "Standard light B", "標準ライト B"},
    {19, "Standard light C", "標準ライト C"},
    {20, "D55", nullptr},
    {21, "D65", nullptr},
    {22, "D75", nullptr},
    {23, "D50", nullptr},
    {24, "ISO studio tungsten", nullptr},
    {255, "other light source", "その他"},
    {-1, nullptr, nullptr}};

const EnumText COMPRESSIONS[] = {
    {1, "uncompressed", "非圧縮"}, {6, "JPEG compression", "JPEG 圧縮"}, {-1, nullptr, nullptr}};
const EnumText PHOTOMETRICS[] = {{2, "R:G:B", nullptr}, {6, "Y:Cb:Cr", nullptr}, {-1, nullptr, nullptr}};
const EnumText PLANAR_CONFIGS[] = {
    {1, "Chunky Format", nullptr}, {2, "Planar Format", nullptr}, {-1, nullptr, nullptr}};
// Shared by the image resolution (tag 296) and the focal plane resolution (tag 41488), so a
// changed text shows up in both.
const EnumText RESOLUTION_UNITS[] = {
    {2, "inches (inch)", "インチ (inch)"}, {3, "centimeters (cm)", "センチ メートル (cm)"}, {-1, nullptr, nullptr}};
const EnumText POSITIONINGS[] = {{1, "Centered", nullptr}, {2, "Co-Sited", nullptr}, {-1, nullptr, nullptr}};
// 65535 is matched as an unsigned short, the way readU16 returns it; read as a signed value it
// would be -1 and find no row.
const EnumText COLOR_SPACES[] = {{1, "sRGB", nullptr}, {65535, "Uncalibrated", nullptr}, {-1, nullptr, nullptr}};
const EnumText SENSING_METHODS[] = {
    {2, "One-chip color area sensor", nullptr},   {3, "Two-chip color area sensor", nullptr},
    {4, "Three-chip color area sensor", nullptr}, {5, "Color sequential area sensor", nullptr},
    {7, "Trilinear sensor", nullptr},             {8, "Color sequential linear sensor", nullptr},
    {-1, nullptr, nullptr}};
const EnumText CUSTOM_RENDERED[] = {
    {0, "Normal process", nullptr}, {1, "Custom process", nullptr}, {-1, nullptr, nullptr}};
const EnumText EXPOSURE_MODES[] = {
    {0, "Auto exposure", nullptr}, {1, "Manual exposure", nullptr}, {2, "Auto bracket", nullptr},
    {-1, nullptr, nullptr}};
const EnumText WHITE_BALANCES[] = {
    {0, "Auto", "オート"}, {1, "Manual", "マニュアル"}, {-1, nullptr, nullptr}};
const EnumText SCENE_CAPTURE_TYPES[] = {
    {0, "Standard", nullptr}, {1, "Landscape", nullptr}, {2, "Portrait", nullptr},
    {3, "Night scene", nullptr}, {-1, nullptr, nullptr}};
const EnumText GAIN_CONTROLS[] = {
    {0, "None", nullptr},          {1, "Low gain up", nullptr},    {2, "High gain up", nullptr},
    {3, "Low gain down", nullptr}, {4, "High gain down", nullptr}, {-1, nullptr, nullptr}};
// Serves contrast (41992) and sharpness (41994) alike. Saturation has its own table because its
// values 1 and 2 read low and high.
const EnumText CONTRASTS[] = {
    {0, "Normal", "標準"}, {1, "Soft", "ソフト"}, {2, "Hard", "ハード"}, {-1, nullptr, nullptr}};
const EnumText SATURATIONS[] = {
    {0, "Normal", "標準"}, {1, "Low", "低い"}, {2, "High", "高い"}, {-1, nullptr, nullptr}};
const EnumText DISTANCE_RANGES[] = {
    {0, "unknown", "不明"}, {1, "Macro", "マクロ"}, {2, "Close view", nullptr},
    {3, "Distant view", nullptr}, {-1, nullptr, nullptr}};

// The terminating NUL is not counted, so buffers are declared with VALUE_LIMIT + 1, that is 514
// bytes.
const size_t VALUE_LIMIT = 513;  // characters of a value text

}  // namespace

// Byte order 0 is little-endian and 1 big-endian; locate sets the real one. The override list is
// created on the first addOverride, and English stays in force until read chooses a language.
ExifReader::ExifReader()
    : dataEnd_(0), language_(EXIF_ENGLISH), byteOrder_(0), tiffHeader_(0), exifOffset_(0),
      interopOffset_(0), text_(nullptr), textLength_(0), value16_(0), values16_{0, 0, 0}, value32_(0),
      numerator_(0), denominator_(0), overrides_(nullptr) {}

// The pointer is still null when no override was added, which delete accepts.
ExifReader::~ExifReader() { delete overrides_; }

// A number outside the list gives an empty text and not a null, so the result can go straight into
// a %s. Any language other than Japanese is served in English.
const char* ExifReader::getText(int number) const {
    if (number < 0 || number >= TEXT_COUNT) return "";
    return TEXTS[language_ == EXIF_JAPANESE ? 1 : 0][number];
}

// Depends on byteOrder_, so it gives meaningful values only after locate has seen the II or MM
// mark. The caller checks that both bytes lie inside the buffer.
uint16_t ExifReader::readU16(const unsigned char* p) const { return byteOrder_ ? readBe16(p) : readLe16(p); }

uint32_t ExifReader::readU32(const unsigned char* p) const { return byteOrder_ ? readBe32(p) : readLe32(p); }

// Mirror of readU16: an override has to be stored in the byte order of the picture, or the next
// reader would see its bytes swapped.
void ExifReader::encodeU16(unsigned char* p, uint16_t v) const { byteOrder_ ? writeBe16(p, v) : writeLe16(p, v); }

void ExifReader::encodeU32(unsigned char* p, uint32_t v) const { byteOrder_ ? writeBe32(p, v) : writeLe32(p, v); }

// Finds the APP1 "Exif" segment (first, or second after one APP0) and its TIFF header.
int ExifReader::locate() {
    // The callers append four zero bytes before calling, and these are taken off again here so
    // that the limits count real file bytes. Without that padding the subtraction would wrap
    // around for a buffer shorter than four bytes.
    size_t fileSize = buffer_.size() - 4;
    const unsigned char* b = buffer_.data();
    // The size is tested first, which covers b[0] to b[3]. FF D8 is the marker that starts a JPEG.
    if (fileSize < 4 || b[0] != 0xFF || b[1] != 0xD8) return 1;
    // Position of the first marker, right after the two start bytes.
    size_t segment = 2;
    // FF E0 is an APP0 segment, usually the JFIF header, which may stand before the Exif segment.
    if (b[2] == 0xFF && b[3] == 0xE0) {
        if (fileSize < 6) return 1;
        // The stored length counts its own two bytes but not the marker, so the next segment
        // begins at 2 + 2 + length. With the usual JFIF length of 16 that is byte 20. JPEG lengths
        // are big-endian whatever the TIFF byte order is.
        segment = (static_cast<size_t>(b[4]) << 8 | b[5]) + 4;
    }
    // 18 bytes are the marker (2), the length (2), the Exif identifier with its two padding bytes
    // (6) and the TIFF header (8).
    if (segment + 18 > fileSize) return 1;
    const unsigned char* s = b + segment;
    if (s[0] != 0xFF || s[1] != 0xE1 || std::memcmp(s + 4, "Exif", 4) != 0) return 1;
    // Nothing is read past the segment, nor past the end of a file cut short.
    size_t end = segment + 2 + (static_cast<size_t>(s[2]) << 8 | s[3]);
    // The limit for all later bounds checks, as a position in buffer_. A segment that claims more
    // bytes than the file has is cut at the end of the file.
    dataEnd_ = end < fileSize ? end : fileSize;
    // Skips marker, length and the six identifier bytes. Offsets stored in the directories count
    // from here and not from the start of the file.
    tiffHeader_ = segment + 10;
    // Repeats the size test against the segment's own length, which may be shorter than the file
    // allows.
    if (tiffHeader_ + 8 > dataEnd_) return 1;
    const unsigned char* t = b + tiffHeader_;
    if (t[0] == 'I' && t[1] == 'I')
        byteOrder_ = 0;
    else if (t[0] == 'M' && t[1] == 'M')
        byteOrder_ = 1;
    else
        return 1;
    // The number 42 is read in the order just chosen, so a mark that contradicts the data is
    // refused: the bytes 2A 00 under MM would read as 10752.
    return readU16(t + 2) == 42 ? 0 : 1;
}

// A directory at offset from the TIFF header: 1 when its count or entries leave the segment.
int ExifReader::directoryAt(uint64_t offset, uint32_t* count, size_t* firstEntry) const {
    // 64-bit arithmetic keeps a large 32-bit offset from wrapping to a small position that would
    // pass the checks below.
    uint64_t at = tiffHeader_ + offset;
    if (at + 2 > dataEnd_) return 1;
    uint32_t n = readU16(buffer_.data() + at);
    // A directory is a 2-byte count followed by 12 bytes for each entry. With n = 10 it needs 122
    // bytes from its start. Passing this test is what lets callers run readEntry on the whole list
    // without further checks.
    if (at + 2 + 12ull * n > dataEnd_) return 1;
    *count = n;
    *firstEntry = static_cast<size_t>(at + 2);
    // The two outputs are set only on success. A count of 0 is accepted and simply gives no
    // entries.
    return 0;
}

// Splits 12 bytes into tag (2), type (2), count (4) and value field (4). The value field is kept
// as a pointer into buffer_, so the entry must not outlive a change of the buffer's size. The
// caller has checked the range.
void ExifReader::readEntry(size_t position, Entry* entry) const {
    const unsigned char* p = buffer_.data() + position;
    entry->tag = readU16(p);
    entry->type = readU16(p + 2);
    entry->count = readU32(p + 4);
    entry->valueBytes = p + 8;
    entry->position = position;
}

// Decodes the entry's value into the members the formatters read. Returns 1 for a type above 12 or
// for a value that leaves the segment, and the callers then give up the whole listing.
int ExifReader::readValue(const Entry& entry) {
    // Everything is cleared first, so an entry of another type or with count 0 shows zeros or an
    // empty text and not the value of the entry before it.
    text_ = nullptr;
    textLength_ = 0;
    value16_ = 0;
    values16_[0] = values16_[1] = values16_[2] = 0;
    value32_ = 0;
    numerator_ = denominator_ = 0;
    if (entry.type > 12) return 1;
    // Bytes, undefined bytes (a maker note, a user comment), floats and
    // doubles are never fetched: their formatters look at the entry's own four
    // value bytes at most, so where such a value lies cannot fail the read.
    if (entry.type != TYPE_ASCII && entry.type != TYPE_SHORT && entry.type != TYPE_LONG &&
        entry.type != TYPE_RATIONAL && entry.type != TYPE_SSHORT && entry.type != TYPE_SLONG &&
        entry.type != TYPE_SRATIONAL)
        return 0;
    // Widened before multiplying, because a count near 2^32 times 8 would overflow 32 bits and
    // slip through the range check.
    uint64_t size = static_cast<uint64_t>(TYPE_SIZES[entry.type]) * entry.count;
    const unsigned char* at = entry.valueBytes;
    // Up to four bytes are stored in the entry itself; beyond that the field holds an offset. Two
    // shorts fit, three shorts (6 bytes) don't. A rational takes 8 bytes and can't fit, and naming
    // its types also sends a count of 0 this way.
    if (size > 4 || entry.type == TYPE_RATIONAL || entry.type == TYPE_SRATIONAL) {
        uint64_t offset = tiffHeader_ + static_cast<uint64_t>(readU32(entry.valueBytes));
        // The whole value is checked, not just its start, so the reads in the switch need no
        // limits of their own.
        if (offset + size > dataEnd_) return 1;
        at = buffer_.data() + offset;
    }
    switch (entry.type) {
    case TYPE_ASCII:
        text_ = at;
        // The count is the limit for copyAscii, since the text in the file may lack its NUL.
        textLength_ = entry.count;
        break;
    case TYPE_SHORT:
    case TYPE_SSHORT: {
        // At most three values are kept, enough for one bit depth per colour channel. Missing ones
        // stay 0.
        uint32_t n = entry.count < 3 ? entry.count : 3;
        for (uint32_t i = 0; i < n; ++i) values16_[i] = readU16(at + 2 * i);
        value16_ = values16_[0];
        // Copied into the wide member as well, so code that prints value32_ works for a SHORT
        // entry and a LONG one.
        value32_ = value16_;
        break;
    }
    case TYPE_LONG:
    case TYPE_SLONG:
        if (entry.count == 0) break;
        value32_ = readU32(at);
        // The low half lets the table lookups work when a small number is stored as a LONG.
        value16_ = static_cast<uint16_t>(value32_);
        break;
    case TYPE_RATIONAL:
    case TYPE_SRATIONAL:
        if (entry.count == 0) break;
        // Both halves are kept as raw unsigned numbers, for signed rationals too; formatExifEntry
        // converts them where the sign matters.
        numerator_ = readU32(at);
        denominator_ = readU32(at + 4);
        break;
    default:
        break;
    }
    return 0;
}

// Registers a value for patch to store in the entry with this tag. Returns 0 when it was stored or
// the tag already had one, and 1 when the memory or the list insertion fails.
int ExifReader::addOverride(int tag, int32_t value) {
    if (!overrides_) overrides_ = new KeyedList();
    if (overrides_->find(tag & 0xFFFF)) return 0;  // the first override of a tag is the one used
    int32_t* block = static_cast<int32_t*>(allocBlock(sizeof(int32_t)));
    if (!block) return 1;
    *block = value;
    return overrides_->put(tag & 0xFFFF, block) ? 1 : 0;
}

// Returns 0 when an override exists and -1 when not, leaving value untouched in that case. A
// missing override is the normal case and not an error.
int ExifReader::findOverride(int tag, int32_t* value) const {
    if (!overrides_) return -1;
    const int32_t* block = static_cast<const int32_t*>(overrides_->find(tag));
    if (!block) return -1;
    *value = *block;
    return 0;
}

// Builds one zeroed row and hands it to the list. With a null list nothing is stored, so a walk
// can still run for its checks and offsets alone. A failed allocation drops the row without
// telling the caller.
void ExifReader::appendRow(KeyedList* rows, uint16_t tag, const char* name, const char* value,
                           size_t position, int heading, int orientation) {
    if (!rows) return;
    ExifRow* row = static_cast<ExifRow*>(allocBlock(sizeof(ExifRow)));
    if (!row) return;
    std::memset(row, 0, sizeof *row);
    row->tag = tag;
    // Texts go through "%s" because they can come from the picture, where a percent sign would
    // otherwise be taken as a format. Names that are too long are cut.
    std::snprintf(row->name, sizeof row->name, "%s", name);
    // The limit is given by the constant, so the value field of ExifRow must hold at least 514
    // bytes.
    std::snprintf(row->value, VALUE_LIMIT + 1, "%s", value);
    // Position of the entry in the file, counted from its first byte. Headings and separators
    // carry 0.
    row->entryOffset = static_cast<int>(position);
    row->heading = heading;
    row->orientation = orientation;
    rows->append(row);
}

void ExifReader::appendHeading(KeyedList* rows, int text) { appendRow(rows, 0, getText(text), "", 0, 1, 0); }

void ExifReader::appendSeparator(KeyedList* rows) { appendRow(rows, 0, "", "", 0, 0, 0); }

// Keeps an entry without a formatter visible by its number. Tag 256 met in the Exif directory
// gives "  [Unknown TAG] 0x0100" with an empty value.
void ExifReader::appendUnlisted(const Entry& entry, KeyedList* rows) {
    char name[128];
    std::snprintf(name, sizeof name, "  [%s] 0x%04X", getText(4), entry.tag);
    appendRow(rows, entry.tag, name, "", entry.position, 0, 0);
}

// The ASCII value, cut at its count, its NUL or the value limit.
void ExifReader::copyAscii(char* out, size_t outSize) const {
    size_t n = 0;
    // The pointer is null when the entry was not of type ASCII, and the result is then an empty
    // text.
    if (text_) {
        // The count is tested before the byte is read, so a text without a NUL never leads past
        // the range readValue checked. One place is kept free for the terminator.
        while (n < textLength_ && n + 1 < outSize && text_[n]) {
            out[n] = static_cast<char>(text_[n]);
            ++n;
        }
    }
    out[n] = 0;
}

// Takes up to four characters straight from the value field, for versions stored as undefined
// bytes, which readValue doesn't fetch. The bytes 30 32 32 30 give "0220"; a NUL ends the text
// earlier.
void ExifReader::copyValueBytes(const Entry& entry, char* out, size_t outSize) const {
    size_t n = 0;
    while (n < 4 && n + 1 < outSize && entry.valueBytes[n]) {
        out[n] = static_cast<char>(entry.valueBytes[n]);
        ++n;
    }
    out[n] = 0;
}

namespace {

// Linear search that returns the given fallback when the value is not listed. The result points
// into the static texts, so there is nothing to free.
const char* enumText(const EnumText* table, int value, int language, const char* undefined) {
    for (; table->english; ++table)
        if (table->value == value) return language == EXIF_JAPANESE && table->japanese ? table->japanese : table->english;
    return undefined;
}

}  // namespace

// Formats one entry of the main or the thumbnail directory and appends its row. The switch picks a
// text number for the name and fills the value; cases that set only the name give a row with an
// empty value. Returns 1 only when the value can't be read.
int ExifReader::formatMainEntry(const Entry& entry, KeyedList* rows) {
    if (readValue(entry)) return 1;
    char value[VALUE_LIMIT + 1] = "";
    int name = -1;
    int orientation = 0;
    const char* undefined = getText(TEXT_UNDEFINED);
    switch (entry.tag) {
    case 256:
    case 257:
        name = entry.tag == 256 ? 5 : 6;
        std::snprintf(value, sizeof value, "%d %s",
                      entry.type == TYPE_SHORT ? value16_ : static_cast<int>(value32_), getText(TEXT_PIXEL));
        break;
    case 258:
        name = 7;
        // Three 8-bit channels give "8:8:8". An entry with a single value gives "8:0:0", because
        // readValue clears the rest.
        std::snprintf(value, sizeof value, "%d:%d:%d", values16_[0], values16_[1], values16_[2]);
        break;
    case 259:
        name = 8;
        std::snprintf(value, sizeof value, "%s", enumText(COMPRESSIONS, value16_, language_, undefined));
        break;
    case 262:
        name = 9;
        std::snprintf(value, sizeof value, "%s", enumText(PHOTOMETRICS, value16_, language_, undefined));
        break;
    case 270:
    case 271:
    case 272:
        name = entry.tag == 270 ? 29 : entry.tag == 271 ? 30 : 31;
        copyAscii(value, sizeof value);
        break;
    case 273: name = 18; break;
    case 274:
        name = 10;
        // Kept as a number beside the text, for exifOrientation to find later.
        orientation = value16_;
        std::snprintf(value, sizeof value, "%s", enumText(ORIENTATIONS, value16_, language_, undefined));
        break;
    case 277:
        name = 11;
        std::snprintf(value, sizeof value, "%d", value16_);
        break;
    case 278:
        name = 19;
        std::snprintf(value, sizeof value, "%d", entry.type == TYPE_SHORT ? value16_ : static_cast<int>(value32_));
        break;
    case 279: name = 20; break;
    case 282:
    case 283:
        name = entry.tag == 282 ? 15 : 16;
        // A zero denominator would divide by zero, so it is shown as unknown. Otherwise the
        // quotient is a whole number: 3000000/10000 gives "1/300".
        if (denominator_ == 0)
            std::snprintf(value, sizeof value, "%s", getText(TEXT_UNKNOWN));
        else
            std::snprintf(value, sizeof value, "1/%u", numerator_ / denominator_);
        break;
    case 284:
        name = 12;
        std::snprintf(value, sizeof value, "%s", enumText(PLANAR_CONFIGS, value16_, language_, undefined));
        break;
    case 296:
        name = 17;
        std::snprintf(value, sizeof value, "%s", enumText(RESOLUTION_UNITS, value16_, language_, undefined));
        break;
    case 301: name = 23; break;
    case 305:
    case 306:
    case 315:
    case 33432:
        name = entry.tag == 305 ? 32 : entry.tag == 306 ? 28 : entry.tag == 315 ? 33 : 34;
        copyAscii(value, sizeof value);
        break;
    case 318: name = 24; break;
    case 319: name = 25; break;
    case 513:
    case 514:
    case 34665:
    case 34853:
    case 50341:
        name = entry.tag == 513 ? 21 : entry.tag == 514 ? 22 : entry.tag == 34665 ? 35 : entry.tag == 34853 ? 36 : 37;
        // Offsets and lengths are shown in decimal and in hex: 216 gives "216 Byte (0x000000D8)".
        std::snprintf(value, sizeof value, "%d %s (0x%08X)", static_cast<int>(value32_), getText(TEXT_BYTE), value32_);
        // Besides making a row, this leaves the position of the Exif directory for read and patch,
        // which would otherwise skip that directory.
        if (entry.tag == 34665) exifOffset_ = value32_;
        break;
    case 529: name = 26; break;
    case 530:
        name = 13;
        // The pair holds the horizontal and the vertical subsampling factor. Two shorts fit into
        // the value field, so no offset is involved.
        if (values16_[0] == 2 && values16_[1] == 1)
            std::snprintf(value, sizeof value, "Y:Cb:Cr = 4:2:2");
        else if (values16_[0] == 2 && values16_[1] == 2)
            std::snprintf(value, sizeof value, "Y:Cb:Cr = 4:2:0");
        else
            std::snprintf(value, sizeof value, "%s", undefined);
        break;
    case 531:
        name = 14;
        std::snprintf(value, sizeof value, "%s", enumText(POSITIONINGS, value16_, language_, undefined));
        break;
    case 532: name = 27; break;
    default:
        // Tags not handled above are tried as Exif tags, since cameras may put them in the main
        // directory. The value is decoded a second time there, with the same result.
        return formatExifEntry(entry, rows);
    }
    appendRow(rows, entry.tag, getText(name), value, entry.position, 0, orientation);
    return 0;
}

// Formats one entry of the Exif directory, or one that formatMainEntry passed on. Tags without a
// case end up as unlisted rows and don't count as failures.
int ExifReader::formatExifEntry(const Entry& entry, KeyedList* rows) {
    if (readValue(entry)) return 1;
    char value[VALUE_LIMIT + 1] = "";
    int name = -1;
    const char* undefined = getText(TEXT_UNDEFINED);
    const char* unknown = getText(TEXT_UNKNOWN);
    // The quotients are prepared for all tags, and 0.0 only avoids the division by zero. Cases
    // that use them test the denominator themselves to tell a real zero from a missing value.
    const double ratio = denominator_ ? static_cast<double>(numerator_) / denominator_ : 0.0;
    // Reads the same 32 bits as a signed number, so 0xFFFFFFFF becomes -1.
    const int32_t signedNum = static_cast<int32_t>(numerator_);
    const int32_t signedDen = static_cast<int32_t>(denominator_);
    const double signedRatio = signedDen ? static_cast<double>(signedNum) / signedDen : 0.0;
    switch (entry.tag) {
    case 33434:
        name = 53;
        // The fraction is turned over to get the "1/n" form, so here the numerator is the divisor
        // and the one that must not be zero. 10/1250 gives 1250 / 10, shown as 1/125.
        if (numerator_ == 0)
            std::snprintf(value, sizeof value, "%s", unknown);
        else
            std::snprintf(value, sizeof value, "1/%u %s", denominator_ / numerator_, getText(TEXT_SECOND));
        break;
    case 33437:
        name = 54;
        if (denominator_ == 0)
            std::snprintf(value, sizeof value, "%s", unknown);
        else
            std::snprintf(value, sizeof value, "F %.1f", ratio);
        break;
    case 34850:
        name = 55;
        std::snprintf(value, sizeof value, "%s", enumText(EXPOSURE_PROGRAMS, value16_, language_, undefined));
        break;
    case 34852:
    case 36867:
    case 36868:
    case 37520:
    case 37521:
    case 37522:
    case 40964:
    case 42016:
        name = entry.tag == 34852   ? 56
               : entry.tag == 36867 ? 48
               : entry.tag == 36868 ? 49
               : entry.tag == 37520 ? 50
               : entry.tag == 37521 ? 51
               : entry.tag == 37522 ? 52
               : entry.tag == 40964 ? 47
                                    : 93;
        copyAscii(value, sizeof value);
        break;
    case 34855:
        name = 57;
        std::snprintf(value, sizeof value, "%d", value16_);
        break;
    case 34856: name = 58; break;
    case 36864:
    case 40960:
        name = entry.tag == 36864 ? 38 : 39;
        copyValueBytes(entry, value, sizeof value);
        break;
    case 37121: {
        name = 41;
        const char* letters[4];
        for (int i = 0; i < 4; ++i) {
            // Read from the entry itself, because readValue leaves undefined bytes alone. The
            // bytes 1, 2, 3, 0 give "Y:Cb:Cr:", with nothing after the last colon.
            unsigned char b = entry.valueBytes[i];
            letters[i] = COMPONENTS[b < 7 ? b : 0];
        }
        std::snprintf(value, sizeof value, "%s:%s:%s:%s", letters[0], letters[1], letters[2], letters[3]);
        break;
    }
    case 37122:
    case 37382:
    case 41486:
    case 41487:
    case 41493:
    case 41988:
        name = entry.tag == 37122   ? 42
               : entry.tag == 37382 ? 64
               : entry.tag == 41486 ? 72
               : entry.tag == 41487 ? 73
               : entry.tag == 41493 ? 76
                                    : 84;
        // These fractions are printed as stored, neither reduced nor divided, so a zero
        // denominator needs no special case. 150/100 for tag 37382 gives "150/100 m".
        std::snprintf(value, sizeof value, entry.tag == 37382 ? "%d/%d m" : "%d/%d", static_cast<int>(numerator_),
                      static_cast<int>(denominator_));
        break;
    case 37377: {
        name = 59;
        // The value is a base-2 logarithm of the reciprocal exposure time: 7/1 gives 2^7 = 128,
        // shown as 1/128.
        double seconds = signedDen ? std::pow(2.0, signedRatio) : 0.0;
        // From 2^31 on the result doesn't fit an int and the cast below would be undefined. The
        // negated comparison also refuses a NaN, which "greater or equal" would let through.
        if (!signedDen || !(seconds < 2147483648.0))
            std::snprintf(value, sizeof value, "%s", unknown);
        else
            std::snprintf(value, sizeof value, "1/%d %s", static_cast<int>(seconds), getText(TEXT_SECOND));
        break;
    }
    case 37378:
    case 37381:
        name = entry.tag == 37378 ? 60 : 63;
        if (denominator_ == 0)
            std::snprintf(value, sizeof value, "%s", unknown);
        else
            std::snprintf(value, sizeof value, "F %.1f", std::pow(std::sqrt(2.0), ratio));
        break;
    case 37379:
    case 37380:
        name = entry.tag == 37379 ? 61 : 62;
        // For brightness a numerator of FFFFFFFF means unknown in Exif. The test is limited to
        // that tag because the same bits are a valid -1 in an exposure bias, where -1/3 gives "EV
        // -0.33".
        if ((entry.tag == 37379 && numerator_ == 0xFFFFFFFFu) || signedDen == 0)
            std::snprintf(value, sizeof value, "%s", unknown);
        else
            std::snprintf(value, sizeof value, "EV %.2f", signedRatio);
        break;
    case 37383:
        name = 65;
        std::snprintf(value, sizeof value, "%s", enumText(METERING_MODES, value16_, language_, undefined));
        break;
    case 37384:
        name = 66;
        std::snprintf(value, sizeof value, "%s", enumText(LIGHT_SOURCES, value16_, language_, undefined));
        break;
    case 37385: {
        name = 67;
        bool japanese = language_ == EXIF_JAPANESE;
        // Bit 0 tells whether the flash fired and bit 6 (0x40) whether red-eye reduction was on;
        // the other bits are not shown. A value of 0x41 gives "fired (Red-eye reduction)".
        const char* fired = (value16_ & 1) ? (japanese ? "使用" : "fired") : (japanese ? "未使用" : "did not fire");
        const char* redEye = (value16_ & 0x40) ? (japanese ? " (赤目軽減)" : " (Red-eye reduction)") : "";
        std::snprintf(value, sizeof value, "%s%s", fired, redEye);
        break;
    }
    case 37386:
    case 41483:
        name = entry.tag == 37386 ? 68 : 70;
        if (denominator_ == 0)
            std::snprintf(value, sizeof value, "%s", unknown);
        else
            std::snprintf(value, sizeof value, entry.tag == 37386 ? "%.2f mm" : "%.2f BCPS", ratio);
        break;
    case 37396: name = 69; break;
    case 37500: name = 45; break;
    case 37510: name = 46; break;
    case 40961:
        name = 40;
        std::snprintf(value, sizeof value, "%s", enumText(COLOR_SPACES, value16_, language_, undefined));
        break;
    case 40962:
    case 40963:
        name = entry.tag == 40962 ? 43 : 44;
        std::snprintf(value, sizeof value, "%d %s",
                      entry.type == TYPE_SHORT ? value16_ : static_cast<int>(value32_), getText(TEXT_PIXEL));
        break;
    case 40965:
        name = 94;
        std::snprintf(value, sizeof value, "%d (0x%08X)", static_cast<int>(value32_), value32_);
        // Read picks this up when it reaches the Interoperability section, which is why the Exif
        // directory has to be listed before it.
        interopOffset_ = value32_;
        break;
    case 41484: name = 71; break;
    case 41488:
        name = 74;
        std::snprintf(value, sizeof value, "%s", enumText(RESOLUTION_UNITS, value16_, language_, undefined));
        break;
    case 41492: name = 75; break;
    case 41495:
        name = 77;
        std::snprintf(value, sizeof value, "%s", enumText(SENSING_METHODS, value16_, language_, undefined));
        break;
    case 41728:
        name = 78;
        // A single undefined byte, so it is taken from the value field. 3 is the number Exif gives
        // to a digital still camera.
        std::snprintf(value, sizeof value, "%s", entry.valueBytes[0] == 3 ? "DSC" : undefined);
        break;
    case 41729:
        name = 79;
        std::snprintf(value, sizeof value, "%s",
                      entry.valueBytes[0] == 1
                          ? (language_ == EXIF_JAPANESE ? "直接撮影" : "A directly photographed image")
                          : undefined);
        break;
    case 41730: name = 80; break;
    case 41985:
        name = 81;
        std::snprintf(value, sizeof value, "%s", enumText(CUSTOM_RENDERED, value16_, language_, undefined));
        break;
    case 41986:
        name = 82;
        std::snprintf(value, sizeof value, "%s", enumText(EXPOSURE_MODES, value16_, language_, undefined));
        break;
    case 41987:
        name = 83;
        std::snprintf(value, sizeof value, "%s", enumText(WHITE_BALANCES, value16_, language_, undefined));
        break;
    case 41989:
        name = 85;
        // Zero means the equivalent focal length is not known, so no "0 mm" is shown.
        if (value16_ == 0)
            std::snprintf(value, sizeof value, "%s", unknown);
        else
            std::snprintf(value, sizeof value, "%d mm", value16_);
        break;
    case 41990:
        name = 86;
        std::snprintf(value, sizeof value, "%s", enumText(SCENE_CAPTURE_TYPES, value16_, language_, undefined));
        break;
    case 41991:
        name = 87;
        std::snprintf(value, sizeof value, "%s", enumText(GAIN_CONTROLS, value16_, language_, undefined));
        break;
    case 41992:
    case 41994:
        name = entry.tag == 41992 ? 88 : 90;
        std::snprintf(value, sizeof value, "%s", enumText(CONTRASTS, value16_, language_, undefined));
        break;
    case 41993:
        name = 89;
        std::snprintf(value, sizeof value, "%s", enumText(SATURATIONS, value16_, language_, undefined));
        break;
    case 41995: name = 91; break;
    case 41996:
        name = 92;
        std::snprintf(value, sizeof value, "%s", enumText(DISTANCE_RANGES, value16_, language_, undefined));
        break;
    default:
        // Makes its own row and returns, so the shared append below is reached only with a valid
        // text number.
        appendUnlisted(entry, rows);
        return 0;
    }
    appendRow(rows, entry.tag, getText(name), value, entry.position, 0, 0);
    return 0;
}

// Has its own switch because this directory numbers its tags from 1, apart from the main and Exif
// tags. Other tags are listed by number.
int ExifReader::formatInteropEntry(const Entry& entry, KeyedList* rows) {
    if (readValue(entry)) return 1;
    char value[VALUE_LIMIT + 1] = "";
    int name;
    switch (entry.tag) {
    case 1:
    case 4096:
        name = entry.tag == 1 ? 95 : 97;
        copyAscii(value, sizeof value);
        break;
    case 2:
        name = 96;
        copyValueBytes(entry, value, sizeof value);
        break;
    case 4097:
    case 4098:
        name = entry.tag == 4097 ? 98 : 99;
        // The wide member holds the value for SHORT and LONG entries alike, so the type isn't
        // tested.
        std::snprintf(value, sizeof value, "%d", static_cast<int>(value32_));
        break;
    default:
        appendUnlisted(entry, rows);
        return 0;
    }
    appendRow(rows, entry.tag, getText(name), value, entry.position, 0, 0);
    return 0;
}

// Appends rows for the main, Exif, Interoperability and thumbnail directories, in this order.
// Returns 0 on success and 1 on the first unreadable part; rows appended up to then stay in the
// list, so a caller has to expect a partial listing.
int ExifReader::read(const char* path, const unsigned char* data, int size, KeyedList* rows, int language) {
    language_ = language == EXIF_JAPANESE ? EXIF_JAPANESE : EXIF_ENGLISH;
    buffer_.clear();
    // Data in memory takes precedence and is copied into buffer_; the path is used only when there
    // is no data or its size is not positive.
    if (size > 0 && data) {
        buffer_.assign(data, data + size);
    } else if (readWholeFile(path, buffer_) != 0) {
        return 1;
    }
    // The four spare bytes locate subtracts from the size. They must be added on both routes and
    // before locate is called.
    buffer_.insert(buffer_.end(), 4, 0);
    if (locate()) return 1;

    appendHeading(rows, 0);
    // A reader can be used for several pictures, so offsets left from the last one have to be
    // cleared before the main directory sets them.
    exifOffset_ = interopOffset_ = 0;
    uint32_t count = 0;
    size_t entries = 0;
    // Offset 8 is the first byte behind the 8-byte TIFF header.
    if (directoryAt(8, &count, &entries)) return 1;
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        readEntry(entries + 12 * i, &entry);
        // One entry that can't be read ends the whole listing, while an unknown tag merely gets an
        // unlisted row.
        if (formatMainEntry(entry, rows)) return 1;
    }
    // The next-IFD offset after the entries; a directory that ends the segment has none.
    size_t nextAt = entries + 12 * static_cast<size_t>(count);
    // Taken now, because the loop below reuses count and entries for the other directories.
    uint32_t thumbnailOffset = nextAt + 4 <= dataEnd_ ? readU32(buffer_.data() + nextAt) : 0;

    struct Section {
        int heading;
        int which;  // 0 Exif, 1 Interoperability, 2 thumbnail
    };
    const Section sections[3] = {{1, 0}, {3, 1}, {2, 2}};
    // The order matters: the Exif directory supplies the offset of the Interoperability directory.
    // Each section is visited once and offsets are not followed any deeper, so directories that
    // point at each other can't cause an endless loop.
    for (const Section& section : sections) {
        appendSeparator(rows);
        appendHeading(rows, section.heading);
        // Chosen inside the loop so that interopOffset_ already holds what the Exif pass found.
        uint32_t offset = section.which == 0 ? exifOffset_ : section.which == 1 ? interopOffset_ : thumbnailOffset;
        // Offset 0 means the directory is absent. Its separator and heading have been added by
        // then, so the list shows all sections for every picture that gets this far.
        if (!offset) continue;
        if (directoryAt(offset, &count, &entries)) return 1;
        for (uint32_t i = 0; i < count; ++i) {
            Entry entry;
            readEntry(entries + 12 * i, &entry);
            // The thumbnail directory uses the same tags as the main one and therefore the same
            // formatter. An Exif pointer in it has no effect, as that section is already done.
            int result = section.which == 0   ? formatExifEntry(entry, rows)
                         : section.which == 1 ? formatInteropEntry(entry, rows)
                                              : formatMainEntry(entry, rows);
            if (result) return 1;
        }
    }
    return 0;
}

// Writes an override over the entry's value: 2 bytes for SHORT, 4 for LONG.
// Entries of any other shape hold no plain size and are not touched.
int ExifReader::writeOverride(const Entry& entry, int32_t value, FileHandle* file) {
    if (entry.count != 1 || (entry.type != TYPE_SHORT && entry.type != TYPE_LONG)) return 0;
    unsigned char bytes[4] = {0, 0, 0, 0};
    // A SHORT fills the first two bytes of the four-byte field in either byte order, so the other
    // two are left as they were.
    unsigned int n = entry.type == TYPE_SHORT ? 2 : 4;
    if (n == 2)
        encodeU16(bytes, static_cast<uint16_t>(value));
    else
        encodeU32(bytes, static_cast<uint32_t>(value));
    // The value field begins 8 bytes into the entry. One SHORT or LONG fits in it, so this is the
    // value itself and not an offset, and the file keeps its length.
    size_t at = entry.position + 8;
    // The buffer is changed along with the file, so both stay equal. Because the buffer starts at
    // the first byte of the file, one position serves for both.
    std::memcpy(buffer_.data() + at, bytes, n);
    return file->write(bytes, static_cast<unsigned int>(at), n);
}

// Counterpart of formatMainEntry for patch: lists the entry and stores the override if its tag has
// one. Returns 1 when the value can't be read.
int ExifReader::patchMainEntry(const Entry& entry, KeyedList* rows, FileHandle* file) {
    if (readValue(entry)) return 1;
    int32_t override = 0;
    if (entry.tag == 256 || entry.tag == 257) {
        // Without an override the size entry is left alone and gets no row.
        if (findOverride(entry.tag, &override) != 0) return 0;
        char value[VALUE_LIMIT + 1];
        // Made from the decoded members before anything is written, so the row shows the old size
        // and not the new one.
        std::snprintf(value, sizeof value, "%d %s",
                      entry.type == TYPE_SHORT ? value16_ : static_cast<int>(value32_), getText(TEXT_PIXEL));
        appendRow(rows, entry.tag, getText(entry.tag == 256 ? 5 : 6), value, entry.position, 0, 0);
        return writeOverride(entry, override, file);
    }
    // Run for its side effect as much as for its row: it sets exifOffset_, without which patch
    // would not enter the Exif directory.
    if (entry.tag == 34665) return formatMainEntry(entry, rows);
    // A picture whose pixels were turned upright is saved with its Orientation set back.
    if (entry.tag == EXIF_TAG_ORIENTATION && findOverride(EXIF_TAG_ORIENTATION, &override) == 0) {
        // Listed before the write, so the row and its orientation number keep the value the file
        // had.
        if (formatMainEntry(entry, rows)) return 1;
        return writeOverride(entry, override, file);
    }
    patchExifEntry(entry, rows, file);
    return 0;
}

// Handles the two pixel dimensions of the Exif directory, which repeat the picture's size and have
// to be overridden under their own tags, 40962 and 40963, apart from 256 and 257.
int ExifReader::patchExifEntry(const Entry& entry, KeyedList* rows, FileHandle* file) {
    if (readValue(entry)) return 1;
    int32_t override = 0;
    if ((entry.tag == 40962 || entry.tag == 40963) && findOverride(entry.tag, &override) == 0) {
        char value[VALUE_LIMIT + 1];
        std::snprintf(value, sizeof value, "%d %s",
                      entry.type == TYPE_SHORT ? value16_ : static_cast<int>(value32_), getText(TEXT_PIXEL));
        appendRow(rows, entry.tag, getText(entry.tag == 40962 ? 43 : 44), value, entry.position, 0, 0);
        return writeOverride(entry, override, file);
    }
    // Values are not formatted here: an entry that isn't overridden is listed by its number only.
    appendUnlisted(entry, rows);
    return 0;
}

// Stores the overrides in an existing file and lists what it met. It covers the main and the Exif
// directory, not the thumbnail or Interoperability ones, and uses the language of the last read,
// or English. Values are written entry by entry, so after a failure earlier ones may already be in
// the file.
int ExifReader::patch(const char* path, KeyedList* rows) {
    if (readWholeFile(path, buffer_) != 0) return 1;
    buffer_.insert(buffer_.end(), 4, 0);
    FileHandle file(path);
    if (file.open(FileHandle::READ_WRITE) != 0) return 1;
    if (locate()) return 1;

    appendHeading(rows, 0);
    // Cleared so that an offset from an earlier picture can't send the second loop to a wrong
    // place in this one.
    exifOffset_ = 0;
    uint32_t count = 0;
    size_t entries = 0;
    if (directoryAt(8, &count, &entries)) return 1;
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        readEntry(entries + 12 * i, &entry);
        if (patchMainEntry(entry, rows, &file)) return 1;
    }
    appendSeparator(rows);
    appendHeading(rows, 1);
    // Set by the loop above when the main directory holds tag 34665; otherwise the heading stands
    // alone.
    if (exifOffset_) {
        if (directoryAt(exifOffset_, &count, &entries)) return 1;
        for (uint32_t i = 0; i < count; ++i) {
            Entry entry;
            readEntry(entries + 12 * i, &entry);
            if (patchExifEntry(entry, rows, &file)) return 1;
        }
    }
    // The result of closing is the result of the call, so an error reported at that point isn't
    // lost.
    return file.close();
}

// Searches the rows that read produced and returns the orientation number, or 0 when no row has
// that tag.
int exifOrientation(const KeyedList& rows) {
    for (KeyedListNode* node = rows.head(); node; node = node->next) {
        const ExifRow* row = static_cast<const ExifRow*>(node->data);
        // The first match wins. Rows of the main directory come before those of the thumbnail, so
        // the picture's own orientation is returned when both have one.
        if (row && row->tag == EXIF_TAG_ORIENTATION) return row->orientation;
    }
    return 0;
}
