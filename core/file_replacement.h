// A new version of a file, written beside it and put in its place only when it
// is complete. Until commit the old file is not touched; a failed write, a
// failed commit or a writer that gives up leaves the old file byte for byte as
// it was and no temporary file behind. Every writer that replaces a file the
// user may care about goes through here.
//
//     FileReplacement out(path);
//     out.write(header, 0, sizeof header);
//     out.write(body, sizeof header, bodySize);
//     return out.commit();          // 0 replaced; 1 the old file is still there
//
// A library that writes by path writes the temporary file instead:
//
//     FileReplacement out(path);
//     if (out.create() != 0 || libraryWrite(out.temporaryPath()) != 0) return 1;
//     return out.commit();
#pragma once

#include <cstddef>
#include <vector>

class FileHandle;

class FileReplacement {
public:
    explicit FileReplacement(const char* target);
    // Removes the temporary file unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Makes the empty temporary file in the target's folder (and the folder
    // when it is missing). write does it on its first call. 0 success, 1 failure.
    int create();
    const char* target() const { return target_; }
    // The temporary file, "" before create.
    const char* temporaryPath() const { return temp_; }
    // Writes into the temporary file at an offset from its start. A failure
    // is remembered: commit then fails too.
    int write(const void* data, unsigned int offset, unsigned int size);
    // Closes the temporary file, so that a library or a reader may open it.
    int close();
    // Closes the temporary file and puts it in the target's place (a read-only
    // target too). 1 when anything failed: the target is then unchanged and
    // the temporary file is gone.
    int commit();
    // The same, but a read-only target is kept as it is and the commit fails,
    // as the system's own copy refuses one.
    int commitOverWritable();
    // The same, but the target must not exist yet: an existing one stays as
    // it is and the commit fails.
    int commitAsNew();

private:
    int commitReplacing(int readOnlyToo);
    void discard();

    char target_[260];
    char temp_[260];
    FileHandle* file_;  // open while writing
    int failed_;
};

// Puts complete replacements in their targets' places, all or none: each old
// target is moved aside before its new file moves in, and the old files are
// deleted only once every new one is in place; when a step fails, the new
// files already placed are taken away and the old ones put back. A target
// that is a folder, or held open by a program that does not share it, fails
// the whole before or where it comes. 0 done; 1 with *failed naming the
// target that could not be replaced.
int commitTogether(const std::vector<FileReplacement*>& files, const char** failed);

// Writes that put a file in place of another, over FileReplacement. Results:
// 0 success, 1 failure.

// Replaces path's content (a read-only file too): a failure leaves the old
// file whole.
int replaceFileContents(const char* path, const void* data, size_t size);

// A copy that never leaves half a file: written beside the destination and
// put in its place only once it holds as many bytes as the source. replace 0
// fails when the destination exists, replace 1 when it is read-only (as the
// system's copy does) or is the source itself under any name (sameFile). 1 on
// failure: an existing destination is as it was and no part of the copy is left.
int copyFileVerified(const char* destination, const char* source, int replace);
// Overwrites the destination, making its folders when needed; as the
// system's copy, a read-only destination is kept and the copy fails. The
// file itself, under any of its names, is never its own destination.
int copyFile(const char* destination, const char* source);
// A copy as copyFile makes it, then the source deleted; a file in the
// destination's place is put aside until the source is gone. 1 when either
// fails: the source (with its attributes) and any file at the destination
// are then as they were, and no copy is left.
int moveFile(const char* destination, const char* source);

// Whole-file rewriters. The new content is written to a temporary file beside
// the target, which then replaces it: a failure leaves the old file whole.
// The target's bytes become head's bytes followed by its own.
int prependFile(const char* target, const char* head);
// direction 0: b is appended to a; 1: a is appended to b. A missing
// destination counts as empty.
int appendFileContents(const char* a, const char* b, int direction);
// 1 when the bytes begin with a UTF-16 byte-order mark (either order): text
// whose two-byte units a byte-wise rewrite would break.
int startsWithUtf16Mark(const std::vector<unsigned char>& bytes);

// Why a rewrite of a text file left it as it was; the rewriters that take a
// fault argument set it whenever they return 1.
enum RewriteFault {
    REWRITE_NOT_READ = 1,     // the file could not be read
    REWRITE_UTF16 = 2,        // UTF-16 text (a byte-order mark): its two-byte units would break
    REWRITE_NUL = 3,          // a NUL byte: no Shift_JIS text a rewrite would give back whole
    REWRITE_NOT_WRITTEN = 4,  // the new file could not take the old one's place
};
// A rewriter's failure: *fault (when asked for) gets why; returns 1.
inline int rewriteFailed(int* fault, int why) {
    if (fault) *fault = why;
    return 1;
}

// Lone CR and lone LF become CR LF; rewritten only when something changed.
// A CR or LF after a lead byte is a line end too (no trail byte is one).
// 1 (the file kept) for text that begins with a UTF-16 byte-order mark or
// holds a NUL byte.
int normalizeLineEnds(const char* path, int* fault = nullptr);
// Both texts are unescaped first; *count gets the number of replacements.
// The find text matches only where a character of the file begins and ends,
// so no part of a double-byte character is ever taken or changed. 1 (the
// file kept) for empty texts and for a file that is UTF-16 or holds a NUL byte.
int replaceInFile(const char* path, const char* find, const char* replacement, int* count, int* fault = nullptr);
