// Packing the entries: threads read and compress the sources ahead, in any
// order, while the calling thread writes them into the archive in list order.
// Each entry's bytes depend on that entry alone and every offset is set by
// the writer, so any number of threads writes the same archive.
#include "tools/pack_builder.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "core/chunk_codec.h"
#include "core/emulated_processor.h"
#include "core/file_handle.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/pack_archive.h"
#include "core/sjis_string.h"
#include "formats/jab_codec.h"
#include "formats/picture_info.h"

namespace {

enum ItemKind {
    ITEM_PLACEHOLDER,
    ITEM_BYTES,      // bytes holds what is stored
    ITEM_STREAM,     // a large stored source, copied in pieces by the writer
    ITEM_MISSING,    // the source cannot be opened
    ITEM_NOT_FILE,   // a folder or a device, not a file on disk
    ITEM_FAILED,     // it could not be encoded (or held in memory)
    ITEM_TOO_LARGE,  // a source of 4 GB or more
};

const uint64_t ARCHIVE_LIMIT = 0xFFFFFFFFull;
// Larger stored sources are copied in pieces of this size (a multiple of 4,
// so that scrambling piece by piece gives the bytes of one whole pass).
const uint32_t PIECE = 8u << 20;
// Memory the threads may hold ahead of the writer; one entry larger than this
// is read when nothing else is held.
// Buffers given back by the writer are kept for the next entries up to
// SPARE_LIMIT bytes; a thread keeps its read buffer up to KEPT_READ_BUFFER.
// The 32-bit build's threads are fewer, for its address space.
#if LM_BITS == 64
const uint64_t MEMORY_BUDGET = 1024ull << 20;
const uint64_t SPARE_LIMIT = 256ull << 20;
const int MAX_THREADS = 64;
#else
const uint64_t MEMORY_BUDGET = 256ull << 20;
const uint64_t SPARE_LIMIT = 64ull << 20;
const int MAX_THREADS = 16;
#endif
const uint64_t KEPT_READ_BUFFER = 16ull << 20;

unsigned char* allocate(uint64_t size) {
    if (size > 0x7FFFFFFFull) return nullptr;
    return new (std::nothrow) unsigned char[size ? static_cast<size_t>(size) : 1];
}

// Bytes that keep their room from one entry to the next: fresh memory is
// dear to touch, above all while several threads take it and give it back.
struct PackBuffer {
    std::unique_ptr<unsigned char[]> data;
    uint64_t room = 0;
    // Room for size bytes, the old ones not kept; false without memory.
    bool reserve(uint64_t size) {
        if (data && size <= room) return true;
        data.reset(allocate(size));
        room = data ? size : 0;
        return data != nullptr;
    }
};

struct PackedItem {
    int kind;
    int ready;
    int compression;  // as used: a .jpg or a made JAB is stored
    PackBuffer bytes;
    uint32_t size;    // stored bytes, or the source's bytes for ITEM_STREAM
    uint64_t cost;    // memory held until the writer is done with it
};

// Opens a source and gives its size; 1 when it cannot be opened, 2 when it
// holds 4 GB or more (the handle's size is only the low 32 bits: a byte at
// that offset means there are more), 3 when it is no file on disk (a folder,
// which does not open as a file, or a device: read, it gives nothing or
// never answers).
int openSource(FileHandle& file, uint32_t* size) {
    if (file.open(FileHandle::READ) != 0) return isFolderPath(file.path()) ? 3 : 1;
    if (!file.isDiskFile()) return 3;
    *size = file.size();
    unsigned char probe;
    unsigned int got = 0;
    if (file.read(&probe, *size, 1, &got) == 0 && got != 0) return 2;
    return 0;
}

int readAll(FileHandle& file, unsigned char* out, uint32_t size) {
    unsigned int got = 0;
    return size && (file.read(out, 0, size, &got) != 0 || got != size) ? 1 : 0;
}

// The JPEG a JAB picture of the BMP is made from: <folder>z\<name>.jpg; 1
// when its path does not fit.
int jabJpegOf(const char* bmp, char* jpeg) {
    char folder[PATH_SIZE];
    fileFolderOf(folder, bmp);
    const char* name = bmp + fileNamePart(bmp, nullptr);
    if (std::snprintf(jpeg, PATH_SIZE, "%sz\\%s", folder, name) >= PATH_SIZE) return 1;
    return changeNameExtension(jpeg, ".jpg");
}

// The JAB picture made from that JPEG and the BMP's alpha, in memory. 1 when
// there is no such JPEG or the picture cannot be made: the BMP is then packed
// as it is.
int makeJab(const char* bmp, int keepFile, PackedItem& item) {
    char jpeg[PATH_SIZE], jab[PATH_SIZE];
    if (jabJpegOf(bmp, jpeg) != 0 || fileMissing(jpeg)) return 1;
    std::strcpy(jab, jpeg);
    changeNameExtension(jab, ".jab");
    SaveOptions options;
    std::memset(&options, 0, sizeof options);
    std::strcpy(options.path, jab);
    options.formatId = FORMAT_JAB;
    options.toMemory = 1;
    std::strcpy(options.jabJpegPath, jpeg);
    std::strcpy(options.jabBmpPath, bmp);
    // Once for the size, once for the bytes.
    if (JabCodec(nullptr, 0).save(nullptr, 0, 0, &options) != 0 || options.bytesWritten < 0) return 1;
    const uint32_t size = static_cast<uint32_t>(options.bytesWritten);
    std::unique_ptr<unsigned char[]> bytes(allocate(size));
    if (!bytes) return 1;
    options.memoryOut = bytes.get();
    if (JabCodec(nullptr, 0).save(nullptr, 0, 0, &options) != 0 ||
        static_cast<uint32_t>(options.bytesWritten) != size)
        return 1;
    // Made in memory, so the same BMP listed twice never meets a half-written
    // file; written out only when made files are to stay.
    if (keepFile) replaceFileContents(jab, bytes.get(), size);
    item.bytes.data = std::move(bytes);
    item.bytes.room = size;
    item.size = size;
    item.compression = PACK_STORED;
    item.kind = ITEM_BYTES;
    return 0;
}

// The threads' shared state; the lock guards every field but the items'
// contents, which belong to the one thread working on them until ready is set.
struct PackQueue {
    std::mutex lock;
    std::condition_variable changed;
    int next = 0;       // the next entry to take
    int written = 0;    // the entry the writer waits for
    uint64_t held = 0;  // memory held by entries taken and not yet written
    bool abort = false;
    std::vector<PackedItem> items;
    std::vector<PackBuffer> spare;
    uint64_t spareRoom = 0;
};

class PackWorkers {
public:
    PackWorkers(const PackBuilder& builder, const std::vector<PackEntry>& entries, const char* listFolder,
                int deleteMadeJab, int threads)
        : builder_(builder), entries_(entries), listFolder_(listFolder), keepJab_(!deleteMadeJab) {
        queue_.items.resize(entries.size());
        for (int i = 0; i < threads; ++i) threads_.emplace_back(&PackWorkers::run, this);
    }
    ~PackWorkers() {
        {
            std::lock_guard<std::mutex> hold(queue_.lock);
            queue_.abort = true;
        }
        queue_.changed.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    // Waits until entry i is ready.
    PackedItem& item(int i) {
        std::unique_lock<std::mutex> hold(queue_.lock);
        queue_.changed.wait(hold, [&] { return queue_.items[static_cast<size_t>(i)].ready != 0; });
        return queue_.items[static_cast<size_t>(i)];
    }
    // The writer is done with entry i: its memory goes back to the threads.
    void release(int i) {
        PackedItem& it = queue_.items[static_cast<size_t>(i)];
        PackBuffer bytes = std::move(it.bytes);
        {
            std::lock_guard<std::mutex> hold(queue_.lock);
            queue_.held -= it.cost;
            queue_.written = i + 1;
            if (bytes.data && queue_.spareRoom + bytes.room <= SPARE_LIMIT) {
                queue_.spareRoom += bytes.room;
                queue_.spare.push_back(std::move(bytes));
            }
        }
        queue_.changed.notify_all();
    }

private:
    // A spare buffer for size bytes: the smallest that fits, else the largest
    // made larger, else a new one. Its data is null when there is no memory.
    PackBuffer take(uint64_t size) {
        PackBuffer b;
        {
            std::lock_guard<std::mutex> hold(queue_.lock);
            std::vector<PackBuffer>& spare = queue_.spare;
            int fit = -1, largest = -1;
            for (size_t k = 0; k < spare.size(); ++k) {
                const uint64_t room = spare[k].room;
                if (room >= size && (fit < 0 || room < spare[static_cast<size_t>(fit)].room)) fit = static_cast<int>(k);
                if (largest < 0 || room > spare[static_cast<size_t>(largest)].room) largest = static_cast<int>(k);
            }
            const int best = fit >= 0 ? fit : largest;
            if (best >= 0) {
                b = std::move(spare[static_cast<size_t>(best)]);
                spare.erase(spare.begin() + best);
                queue_.spareRoom -= b.room;
            }
        }
        b.reserve(size);
        return b;
    }

    void run() {
        const int count = static_cast<int>(entries_.size());
        PackBuffer raw;  // this thread's read buffer
        for (;;) {
            int i;
            {
                std::lock_guard<std::mutex> hold(queue_.lock);
                if (queue_.abort || queue_.next >= count) return;
                i = queue_.next++;
            }
            PackedItem& it = queue_.items[static_cast<size_t>(i)];
            std::string source = listFolder_;
            source += entries_[static_cast<size_t>(i)].path;
            std::unique_ptr<FileHandle> opened(prepare(entries_[static_cast<size_t>(i)], source, it));
            {
                // Within the memory budget, or when the writer waits for this
                // very entry: so the writer always gets the entry it needs next.
                std::unique_lock<std::mutex> hold(queue_.lock);
                queue_.changed.wait(hold, [&] {
                    return queue_.abort || queue_.written == i || queue_.held + it.cost <= MEMORY_BUDGET;
                });
                if (queue_.abort) return;
                queue_.held += it.cost;
            }
            if (opened) {
                fill(entries_[static_cast<size_t>(i)], source, *opened, raw, it);
                if (raw.room > KEPT_READ_BUFFER) raw = PackBuffer();
            }
            {
                std::lock_guard<std::mutex> hold(queue_.lock);
                it.ready = 1;
            }
            queue_.changed.notify_all();
        }
    }

    // Decides what entry e becomes and what it will hold in memory; returns
    // the opened source when its bytes are still to be read.
    FileHandle* prepare(const PackEntry& e, const std::string& source, PackedItem& it) {
        it.compression = e.compression;
        it.cost = 0;
        if (e.placeholder) {
            it.kind = ITEM_PLACEHOLDER;
            return nullptr;
        }
        if (source.size() >= static_cast<size_t>(PATH_SIZE)) {
            it.kind = ITEM_MISSING;
            return nullptr;
        }
        char extension[PATH_SIZE];
        extensionOf(extension, source.c_str(), 1);
        if (std::strcmp(extension, ".jpg") == 0) it.compression = PACK_STORED;
        if (std::strcmp(extension, ".bmp") == 0 && e.makeJab && makeJab(source.c_str(), keepJab_, it) == 0) {
            it.cost = it.size;
            return nullptr;
        }
        std::unique_ptr<FileHandle> file(new FileHandle(source.c_str()));
        uint32_t size = 0;
        int opened = openSource(*file, &size);
        if (opened != 0) {
            it.kind = opened == 1 ? ITEM_MISSING : opened == 2 ? ITEM_TOO_LARGE : ITEM_NOT_FILE;
            return nullptr;
        }
        it.size = size;
        const bool clean = e.cleanText && std::strcmp(extension, ".txt") == 0;
        if (it.compression == PACK_STORED && !clean && size > PIECE) {
            it.kind = ITEM_STREAM;
            return nullptr;
        }
        it.kind = ITEM_BYTES;
        it.cost = it.compression == PACK_STORED ? size : 2ull * size + CHUNK_HEADER_SIZE;
        return file.release();
    }

    // Reads, cleans, scrambles and compresses a source into its item.
    void fill(const PackEntry& e, const std::string& source, FileHandle& file, PackBuffer& raw, PackedItem& it) {
        char extension[PATH_SIZE];
        extensionOf(extension, source.c_str(), 1);
        const bool clean = e.cleanText && std::strcmp(extension, ".txt") == 0;
        if (it.compression == PACK_STORED && !clean) {
            // Read straight into the bytes to store.
            it.bytes = take(it.size);
            if (!it.bytes.data) {
                it.kind = ITEM_FAILED;
            } else if (readAll(file, it.bytes.data.get(), it.size) != 0) {
                it.kind = ITEM_MISSING;
            } else if (e.scrambleKey) {
                xorScramble(it.bytes.data.get(), it.size, e.scrambleKey);
            }
            return;
        }
        if (!raw.reserve(it.size)) {
            it.kind = ITEM_FAILED;
            return;
        }
        if (readAll(file, raw.data.get(), it.size) != 0) {
            it.kind = ITEM_MISSING;
            return;
        }
        unsigned char* bytes = raw.data.get();
        uint32_t length = it.size;
        std::vector<unsigned char> text;
        if (clean) {
            text.assign(bytes, bytes + length);
            builder_.cleanText(text);
            if (text.size() > ARCHIVE_LIMIT) {
                it.kind = ITEM_TOO_LARGE;
                return;
            }
            bytes = text.data();
            length = static_cast<uint32_t>(text.size());
        }
        if (e.scrambleKey) xorScramble(bytes, length, e.scrambleKey);
        const bool stored = it.compression == PACK_STORED;
        it.bytes = take(static_cast<uint64_t>(length) + (stored ? 0 : CHUNK_HEADER_SIZE));
        if (!it.bytes.data) {
            it.kind = ITEM_FAILED;
            return;
        }
        unsigned char* out = it.bytes.data.get();
        int size = stored ? static_cast<int>(length)
                   : it.compression == PACK_LZSS ? LzssEncoder().encode(out, bytes, length)
                                                 : ZlibChunkCodec().compress(out, bytes, length, it.compression);
        if (stored && length) std::memcpy(out, bytes, length);
        if (size < 0) {
            it.kind = ITEM_FAILED;
            return;
        }
        it.size = static_cast<uint32_t>(size);
    }

    const PackBuilder& builder_;
    const std::vector<PackEntry>& entries_;
    std::string listFolder_;
    int keepJab_;
    PackQueue queue_;
    std::vector<std::thread> threads_;
};

}  // namespace

void PackBuilder::sourcePaths(const char* listFolder, std::vector<std::string>& out) const {
    for (const PackEntry& e : entries_) {
        if (e.placeholder) continue;
        std::string source = std::string(listFolder) + e.path;
        char extension[PATH_SIZE], jpeg[PATH_SIZE];
        if (e.makeJab && source.size() < static_cast<size_t>(PATH_SIZE)) {
            extensionOf(extension, source.c_str(), 1);
            if (std::strcmp(extension, ".bmp") == 0 && jabJpegOf(source.c_str(), jpeg) == 0) out.push_back(jpeg);
        }
        out.push_back(std::move(source));
    }
}

void PackBuilder::showProgress(int done, const char* path) const {
    if (done == 0) showJobStart(progress_, path, entryCount());
    else showJobStep(progress_, done, entryCount(), path);
}

// Copies a large stored source in pieces, scrambled piece by piece: 0 done,
// 1 when the source cannot be read (any more), 2 when the archive cannot be
// written.
static int copySource(const char* source, uint32_t size, uint32_t key, FileReplacement* dat, uint32_t at) {
    FileHandle file(source);
    std::unique_ptr<unsigned char[]> piece(allocate(PIECE));
    if (!piece || file.open(FileHandle::READ) != 0) return 1;
    for (uint32_t done = 0; done < size;) {
        uint32_t n = std::min(PIECE, size - done);
        unsigned int got = 0;
        if (file.read(piece.get(), done, n, &got) != 0 || got != n) return 1;
        if (key) xorScramble(piece.get(), n, key);
        if (dat->write(piece.get(), at + done, n) != 0) return 2;
        done += n;
    }
    return 0;
}

int PackBuilder::packEntries(const char* listFolder, uint32_t startOffset, FileReplacement* dat) {
    const int count = entryCount();
    // One a core; one in all where the processor is emulated, whose 32-bit
    // processes die with several threads compressing.
    int threads = threadCount_ > 0          ? threadCount_
                  : onEmulatedProcessor() ? 1
                                          : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::max(1, std::min(threads, std::min(count, MAX_THREADS)));
    showProgress(0, listFolder);

    PackWorkers workers(*this, entries_, listFolder, deleteMadeJab_, threads);
    uint64_t p = startOffset;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        if (stopRequested_) return 2;
        PackEntry& e = entries_[static_cast<size_t>(i)];
        showProgress(i + 1, e.path);
        PackedItem& it = workers.item(i);
        std::string source = std::string(listFolder) + e.path;
        const uint64_t alignment = static_cast<uint64_t>(e.alignment);
        const uint64_t padding = p % alignment ? alignment - p % alignment : 0;
        switch (it.kind) {
        case ITEM_MISSING:
        case ITEM_NOT_FILE:
            // Each is reported, named by its source or its list line.
            if (it.kind == ITEM_MISSING) queueError("dat: ファイルが見つかりません。[%s]", source.c_str());
            else queueError(PACK_NOT_DISK_FILE, e.rawLine);
            e.missing = 1;
            e.offset = 0xFFFFFFFFu;
            e.storedSize = 0;
            failed = 1;
            workers.release(i);
            continue;
        case ITEM_FAILED:
            queueError("dat: エンコードに失敗しました。[%s]", source.c_str());
            return 1;
        case ITEM_TOO_LARGE:
            queueError("dat: アーカイブのファイル サイズが 4 GB を超えました。[%s]", source.c_str());
            return 1;
        default:
            break;
        }
        const uint64_t size = it.kind == ITEM_PLACEHOLDER ? 0 : it.size;
        if (p + padding + size > ARCHIVE_LIMIT) {
            queueError("dat: アーカイブのファイル サイズが 4 GB を超えました。[%s]", source.c_str());
            return 1;
        }
        const uint32_t at = static_cast<uint32_t>(p + padding);
        e.offset = at;
        e.storedSize = static_cast<uint32_t>(size);
        e.compression = it.compression;
        p = at + size;
        if (it.kind == ITEM_PLACEHOLDER) {
            workers.release(i);
            continue;  // nothing written
        }
        // The padding is left to the file system, which fills a gap before a
        // write with zeros, as it does for the gap a placeholder leaves.
        int written = it.kind == ITEM_STREAM ? copySource(source.c_str(), it.size, e.scrambleKey, dat, at)
                                             : (dat->write(it.bytes.data.get(), at, it.size) != 0 ? 2 : 0);
        workers.release(i);
        if (written == 1) {
            queueError("dat: ファイルが見つかりません。[%s]", source.c_str());
            return 1;
        }
        if (written != 0) return writeFailed(dat);
    }
    return failed;
}
