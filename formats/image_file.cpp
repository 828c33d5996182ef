/*
 * Opens a picture by trying one codec after another until one accepts the data, then decodes
 * through that codec. The accepted codec stays in its slot, formatId_ names the slot, and info_
 * holds what the codec reported; getInfo, getPixelCount and decode depend on formatId_ and so need
 * a successful open. Saving goes through a temporary codec and leaves the open picture alone. The
 * format and filter queries are passed on to the format table.
 */
#include "formats/image_file.h"

#include <cstring>
#include <type_traits>

#include "formats/bmp_codec.h"
#include "formats/codec_support.h"
#include "formats/dds_codec.h"
#include "formats/fnt_codec.h"
#include "formats/format_table.h"
#include "formats/jab_codec.h"
#include "formats/jpeg_codec.h"
#include "formats/pcx_codec.h"
#include "formats/pic_codec.h"
#include "formats/png_codec.h"
#include "formats/psd_codec.h"
#include "formats/sgi_codec.h"
#include "formats/tga_codec.h"
#include "formats/tiff_codec.h"

namespace {

// The text getters receive no buffer length and pass this one on, so callers must provide 260
// bytes.
const int TEXT_SIZE = 260;

// Magic numbers first; TGA, which has none, last.
const int OPEN_ORDER[] = {FORMAT_BMP, FORMAT_DDS, FORMAT_FNT,  FORMAT_JAB,
                          FORMAT_JPEG, FORMAT_PCX, FORMAT_PIC,  FORMAT_PNG,
                          FORMAT_PSD,  FORMAT_SGI, FORMAT_TIFF, FORMAT_TGA};
// Each id of OPEN_ORDER must be here too, or a codec left in its slot would not be deleted.
const int CLOSE_ORDER[] = {FORMAT_TIFF, FORMAT_TGA, FORMAT_SGI, FORMAT_PSD,
                           FORMAT_PNG,  FORMAT_PIC, FORMAT_PCX, FORMAT_JPEG,
                           FORMAT_JAB,  FORMAT_FNT, FORMAT_DDS, FORMAT_BMP};

// The one place that knows which codec class serves a format id: calls visit
// with that codec's slot. Formats whose codec is not built in answer -1, so
// they never open, decode or save.
template <class Visit>
int withCodecSlot(CodecSlots& slots, int formatId, Visit visit) {
    // The slots have different pointer types, so visit must be generic. It gets the slot by
    // reference and can therefore fill or clear it.
    switch (formatId) {
    case FORMAT_BMP: return visit(slots.bmp);
    case FORMAT_DDS: return visit(slots.dds);
    case FORMAT_FNT: return visit(slots.fnt);
    case FORMAT_JAB: return visit(slots.jab);
    case FORMAT_JPEG: return visit(slots.jpeg);
    case FORMAT_PCX: return visit(slots.pcx);
    case FORMAT_PIC: return visit(slots.pic);
    case FORMAT_PNG: return visit(slots.png);
    case FORMAT_PSD: return visit(slots.psd);
    case FORMAT_SGI: return visit(slots.sgi);
    case FORMAT_TGA: return visit(slots.tga);
    case FORMAT_TIFF: return visit(slots.tiff);
    default: return -1;
    }
}

// Takes the reference and the pointer off a slot's type: FntCodec*& becomes FntCodec.
template <class Slot>
using CodecOf = typename std::remove_pointer<typename std::remove_reference<Slot>::type>::type;

}  // namespace

// codecs_() sets the slots to null, which closeCodecs relies on when nothing was opened.
ImageFile::ImageFile(int describe) : formatId_(FORMAT_NONE), codecs_(), info_(), describe_(describe) {}

ImageFile::~ImageFile() { closeCodecs(); }

void ImageFile::closeCodecs() {
    for (int id : CLOSE_ORDER)
        withCodecSlot(codecs_, id, [](auto*& slot) {
            delete slot;
            // Both open and the destructor come through here, so a slot left set would be deleted
            // twice.
            slot = nullptr;
            return 0;
        });
    formatId_ = FORMAT_NONE;
}

int ImageFile::open(const char* path, const unsigned char* buffer, int offset, int size) {
    // The previous picture is gone even when the new one cannot be opened.
    closeCodecs();
    for (int id : OPEN_ORDER) {
        // A codec that refuses the data may already have written some fields, which must not reach
        // the next one.
        std::memset(&info_, 0, sizeof info_);
        int result = withCodecSlot(codecs_, id, [&](auto*& slot) {
            slot = new CodecOf<decltype(slot)>(&info_, describe_);
            if (slot->open(path, buffer, offset, size) == 0) return 0;
            delete slot;
            slot = nullptr;
            return 1;
        });
        if (result == 0) {
            formatId_ = id;
            return 0;
        }
    }
    return 1;
}

// Points at the member itself, so the next call of open changes what the caller sees.
PictureInfo* ImageFile::getInfo() { return formatId_ == FORMAT_NONE ? nullptr : &info_; }

// Counts pixels, not bytes: 100 by 50 gives 5000, for which FntCodec::decode writes 20000 bytes.
int ImageFile::getPixelCount() const {
    return formatId_ == FORMAT_NONE ? 0 : info_.width * info_.height;
}

void ImageFile::decode(unsigned char* out) {
    if (formatId_ == FORMAT_NONE || !out) return;
    withCodecSlot(codecs_, formatId_, [&](auto*& slot) {
        if (slot) slot->decode(out);
        return 0;
    });
}

int ImageFile::save(const unsigned char* pixels, int width, int height, SaveOptions* options) {
    if (!options || (!options->toMemory && !options->path[0])) return 1;
    // These slots serve to pick the codec type and stay null.
    CodecSlots scratch = {};
    int result = withCodecSlot(scratch, options->formatId, [&](auto*& slot) {
        // The codec has no PictureInfo here, so a codec's save must work without info_.
        CodecOf<decltype(slot)> codec(nullptr, 0);
        return codec.save(pixels, width, height, options);
    });
    // Turns the -1 of an unknown format id into the same 1 as a failed save.
    return result == 0 ? 0 : 1;
}

void ImageFile::getCaps(int formatId, FormatCaps* caps) { formatCaps(formatId, caps); }

const char* ImageFile::getSaveFormat(int formatId, int index, int* bits) {
    return formatSaveFormat(formatId, index, bits);
}

// Goes by the format id in info, not by the picture that is open; a null info gives -1.
int ImageFile::adjustSaveFormat(const PictureInfo* info, int alpha) {
    return info ? formatAdjustSaveFormat(info->formatId, info->saveFormat, alpha) : -1;
}

int ImageFile::getFormatCount() { return formatCount(); }

int ImageFile::getFormatAt(int position) { return formatAt(position); }

void ImageFile::getFormatName(int formatId, int withPattern, char* out) {
    setInfoText(out, TEXT_SIZE, formatName(formatId, withPattern));
}

void ImageFile::getFormatExtension(int formatId, char* out, int index) {
    setInfoText(out, TEXT_SIZE, formatExtension(formatId, index));
}

int ImageFile::getFilterCount() { return filterCount(); }

void ImageFile::getFilterExtension(int row, char* out) {
    setInfoText(out, TEXT_SIZE, filterExtension(row));
}

int ImageFile::getFilterFormat(int row) { return filterFormat(row); }
