// Records that cross every boundary of the picture pipeline: format ids,
// the description of a stored picture, a save request and what a format can save.
#pragma once

enum FormatId {
    FORMAT_NONE = -1,
    FORMAT_BMP = 1,
    FORMAT_DDS = 2,
    FORMAT_JPEG = 4,
    FORMAT_PCX = 5,
    FORMAT_PNG = 6,
    FORMAT_SGI = 7,
    FORMAT_TGA = 8,
    FORMAT_TIFF = 9,
    FORMAT_PSD = 15,
    FORMAT_PIC = 16,
    FORMAT_FNT = 17,
    FORMAT_JAB = 18,
};

enum ColorModel {
    COLOR_UNSET = 0,
    COLOR_GRAY = 1,
    COLOR_PALETTE = 2,
    COLOR_RGB = 3,
    COLOR_CMYK = 4,
};

struct PictureInfo {
    int formatId;
    int saveFormat;
    int colorModel;
    int width;
    int height;
    int bitsPerPixel;
    int channels;
    int hasAlpha;
    char shortName[48];
    char extension[32];
    char pixelFormat[48];
    char compression[48];
    char extra[48];
    int imageCount;
};

struct SaveOptions {
    char path[260];
    unsigned char* memoryOut;
    int formatId;
    int saveFormat;
    int toMemory;
    int option;
    int quality;
    char sourcePath[260];
    char jabJpegPath[260];
    char jabBmpPath[260];
    char fntCode[48];
    int bytesWritten;
    int orientation;  // JPEG: nonzero is written into the carried Exif segment's Orientation
};

enum FormatCapsFlags {
    CAPS_OPTION = 0x100000,
    CAPS_OPTION_ON = 0x200000,
    CAPS_QUALITY = 0x1000000,
};

struct FormatCaps {
    int saveFormatCount;
    int defaultSaveFormat;
    int flags;
};
