// The Exif rows of the shown picture, in Japanese, and its orientation.
#include "viewer/viewer.h"

#include "formats/exif_reader.h"

int Viewer::readExifEntries(ExifReader& reader, KeyedList* rows) {
    if (!rows) return 1;
    if (source_ == SOURCE_FILE) return reader.read(viewState_.path, nullptr, 0, rows, EXIF_JAPANESE);
#if LM_BITS == 32
    if (source_ == SOURCE_ARCHIVE_ENTRY) return readArchiveEntryExif(reader, rows);
#endif
    return 1;
}

int Viewer::fileOrientation() {
    ExifReader reader;
    KeyedList rows;
    return readExifEntries(reader, &rows) == 0 ? exifOrientation(rows) : 0;
}
