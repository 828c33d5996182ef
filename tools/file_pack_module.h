// The work of the File Pack Module, without its window: the 32 projects of
// savedata\tool_hbx32.sav, the option bits behind the window's check boxes
// and type combo, the packing job, and the list text of a dropped folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/sjis_string.h"
#include "tools/job_progress.h"

const int PACK_PROJECT_COUNT = 32;
const int PACK_PREFIX_SIZE = 64;

struct PackProject {
    char listPath[260];      // "in"
    char datPath[260];       // "out"
    char exportFolder[260];  // "path": the text files and the define table
    char prefix[PACK_PREFIX_SIZE];
    uint32_t options;
    uint8_t zero[12];
};
static_assert(sizeof(PackProject) == 860, "a project holds 860 bytes");

// The whole of tool_hbx32.sav.
struct PackProjects {
    uint32_t current;  // 0 to 31
    PackProject projects[PACK_PROJECT_COUNT];
};
static_assert(sizeof(PackProjects) == 27524, "tool_hbx32.sav holds 27,524 bytes");

// Project 0; every project with empty paths, "FID_" and PACK_INDEPENDENT.
void defaultPackProjects(PackProjects* projects);
// 0 read; 1 when the file is missing, of another size or damaged: the defaults.
int loadPackProjects(PackProjects* projects);
// 0 written; 1 when the file could not be replaced, the old one whole.
// path (PATH_SIZE bytes), when given, gets the file's path for a message.
int savePackProjects(const PackProjects& projects, char* path = nullptr);

// The check-box bits the window shows, and the type combo's items: "No
// Independent", "Independent", "Independent & Time table".
const uint32_t PACK_OUTPUT_BITS = 0x10 | 0x20 | 0x40 | 0x80 | 0x100;
int packTypeOf(uint32_t options);
// The checked boxes' bits and the type's bits; any other bit is dropped.
uint32_t packOptionsOf(uint32_t checkedBits, int type);
// An empty export folder becomes the folder of the .dat.
void fillExportFolder(PackProject* project);
// The first project whose list path is the path exactly, or -1.
int findProjectOfList(const PackProjects& projects, const char* listPath);

struct PackRequest {
    char listPath[PATH_SIZE];
    char datPath[PATH_SIZE];
    char exportFolder[PATH_SIZE];  // a trailing backslash is added
    char prefix[PACK_PREFIX_SIZE];
    uint32_t options;
    int threadCount;  // of the builder; 0 one per core
    JobProgress progress;
    std::vector<std::string> errors;  // the builder's texts, in the order raised
    std::string refusedOutput;        // an output that was one of the build's inputs: nothing was written
};
// The build from the window: the export folder is both script and text
// folder. 0 built (or up to date), 1 failed; the errors, or the output for
// which the build was refused, are kept in the request.
int runPackRequest(PackRequest* request);

// The list-file lines of the files in the folder, sorted by path: each path
// relative to the folder with '/' for '\', quoted, a comma and CR LF; paths
// that begin with ".svn" are left out. Subfolders too on request. Names the
// code page cannot spell make no line; they are counted in skipped when given.
std::string folderListText(const char* folder, int recursive, SkippedNames* skipped = nullptr);

// The window's texts: 0 to 3 and 8 to 10; "" for the rest.
const char* filePackMessage(int n);
extern const char* const FILE_PACK_CAPTION;
