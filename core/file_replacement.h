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
