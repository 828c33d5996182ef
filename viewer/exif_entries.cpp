// The Exif rows of the shown picture, in Japanese.
#include "viewer/viewer.h"

#include "formats/exif_reader.h"

int Viewer::readExifEntries(ExifReader& reader, KeyedList* rows) {
    // Archive entries are read through plug-ins, which this program does not load yet.
    if (source_ != SOURCE_FILE || !rows) return 1;
    return reader.read(viewState_.path, nullptr, 0, rows, EXIF_JAPANESE);
}
