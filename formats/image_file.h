// The one door to picture files: opens a picture from a file (at an offset)
// or from memory by trying every codec's header checks in a fixed order,
// decodes it into 32-bit BGRA pixels, saves pixels in any format, and answers
// the format questions (names, extensions, save formats, capabilities).
#pragma once

#include "formats/picture_info.h"

class BmpCodec;
class DdsCodec;
class JpegCodec;
class PcxCodec;
class PicCodec;
class PngCodec;
class PsdCodec;
class SgiCodec;
class TgaCodec;
class TiffCodec;
class FntCodec;
class JabCodec;

// One slot per codec; after a successful open only the accepting codec's is set.
struct CodecSlots {
    BmpCodec* bmp;
    DdsCodec* dds;
    JpegCodec* jpeg;
    PcxCodec* pcx;
    PicCodec* pic;
    PngCodec* png;
    PsdCodec* psd;
    SgiCodec* sgi;
    TgaCodec* tga;
    TiffCodec* tiff;
    FntCodec* fnt;
    JabCodec* jab;
};

class ImageFile {
public:
    // describe 0 leaves every descriptive text of the PictureInfo empty.
    explicit ImageFile(int describe);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Path mode when path is not null (the picture starts offset bytes into
    // the file), else memory mode: buffer holds size bytes of the file image
    // and must outlive decode. 0 when a codec accepted the picture.
    int open(const char* path, const unsigned char* buffer, int offset, int size);
    int formatId() const { return formatId_; }
    // Null while nothing is open.
    PictureInfo* getInfo();
    int getPixelCount() const;
    // out holds width x height BGRA pixels, rows top-down.
    void decode(unsigned char* out);
    // width x height BGRA pixels, rows top-down, in the options' format.
    int save(const unsigned char* pixels, int width, int height, SaveOptions* options);

    // Format questions; they leave the open picture alone. Text outputs are
    // buffers of 260 bytes.
    void getCaps(int formatId, FormatCaps* caps);
    const char* getSaveFormat(int formatId, int index, int* bits);
    int adjustSaveFormat(const PictureInfo* info, int alpha);
    int getFormatCount();
    int getFormatAt(int position);
    void getFormatName(int formatId, int withPattern, char* out);
    void getFormatExtension(int formatId, char* out, int index);
    int getFilterCount();
    void getFilterExtension(int row, char* out);
    int getFilterFormat(int row);

private:
    void closeCodecs();

    int formatId_;
    CodecSlots codecs_;
    PictureInfo info_;
    int describe_;
};
