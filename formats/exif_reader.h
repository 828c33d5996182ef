// The Exif segment of a JPEG file: its 0th, Exif, Interoperability and
// thumbnail directories as display rows in English or Japanese, and an in-place
// patch of the image-size tags after a picture was saved at a new size (and of
// the Orientation after its pixels were turned upright).
#pragma once

#include <cstdint>
#include <vector>

#include "core/keyed_list.h"

class FileHandle;

const int EXIF_TAG_ORIENTATION = 274;

enum ExifLanguage {
    EXIF_ENGLISH = 0,
    EXIF_JAPANESE = 1,
};

// One display row; the rows live in the caller's KeyedList (allocBlock blocks).
struct ExifRow {
    uint16_t tag;        // 0 for headings and separators
    char name[128];
    char value[514];
    int entryOffset;     // position of the entry's 12 bytes in the file
    int heading;         // 1 for a section heading
    int orientation;     // the Orientation value in that tag's row
};

// The Orientation of the first row of that tag (ExifReader::read lists the
// 0th directory first); 0 when the rows have none.
int exifOrientation(const KeyedList& rows);

class ExifReader {
public:
    ExifReader();
    ~ExifReader();
    ExifReader(const ExifReader&) = delete;
    ExifReader& operator=(const ExifReader&) = delete;

    // Uses data when size is nonzero, else reads the file at path. 0 when the
    // rows were appended; 1 when it is no readable Exif JPEG (rows appended
    // before the failure stay in the list).
    int read(const char* path, const unsigned char* data, int size, KeyedList* rows, int language);
    // Value that patch writes into every size tag of this number, or into
    // the Orientation (274) of the 0th directory.
    int addOverride(int tag, int32_t value);
    // Rewrites the overridden tags of the file in place. rows may be null.
    int patch(const char* path, KeyedList* rows);
    const char* getText(int number) const;

private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        const unsigned char* valueBytes;  // the entry's last four bytes, as stored
        size_t position;                  // of the entry in the buffer
    };

    uint16_t readU16(const unsigned char* p) const;
    uint32_t readU32(const unsigned char* p) const;
    void encodeU16(unsigned char* p, uint16_t v) const;
    void encodeU32(unsigned char* p, uint32_t v) const;
    int locate();
    int directoryAt(uint64_t offset, uint32_t* count, size_t* firstEntry) const;
    void readEntry(size_t position, Entry* entry) const;
    int readValue(const Entry& entry);
    int findOverride(int tag, int32_t* value) const;

    int formatMainEntry(const Entry& entry, KeyedList* rows);
    int formatExifEntry(const Entry& entry, KeyedList* rows);
    int formatInteropEntry(const Entry& entry, KeyedList* rows);
    int patchMainEntry(const Entry& entry, KeyedList* rows, FileHandle* file);
    int patchExifEntry(const Entry& entry, KeyedList* rows, FileHandle* file);
    int writeOverride(const Entry& entry, int32_t value, FileHandle* file);

    void appendRow(KeyedList* rows, uint16_t tag, const char* name, const char* value,
                   size_t position, int heading, int orientation);
    void appendHeading(KeyedList* rows, int text);
    void appendSeparator(KeyedList* rows);
    void appendUnlisted(const Entry& entry, KeyedList* rows);
    void copyAscii(char* out, size_t outSize) const;
    void copyValueBytes(const Entry& entry, char* out, size_t outSize) const;

    std::vector<unsigned char> buffer_;  // the file, then 4 zero bytes
    size_t dataEnd_;                     // end of the Exif segment inside the buffer
    int language_;
    int byteOrder_;                      // 0 "II", 1 "MM"
    size_t tiffHeader_;
    uint32_t exifOffset_;
    uint32_t interopOffset_;

    // The value of the entry being formatted.
    const unsigned char* text_;
    uint32_t textLength_;
    uint16_t value16_;
    uint16_t values16_[3];
    uint32_t value32_;
    uint32_t numerator_;
    uint32_t denominator_;

    KeyedList* overrides_;
};
