// Paths of the committed test fixtures and of the scratch folder, as Windows
// paths with backslashes; names may use either slash.
#pragma once
#include <string>
#include <vector>

#include "core/emulated_processor.h"

namespace lmtest {

std::string fixturePath(const char* name);
// Below the scratch folder, by a short name of it where the test command gave
// one (drive T:), so that the tests' paths do not grow with the checkout's depth.
std::string scratchPath(const char* name);
// True when both name one existing folder, by what the program's sameFile
// reads of each (not by sameFile, which the tests try): never by the volume's
// serial number, which GetFileInformationByHandle asks Wine's mount manager
// for, and which crashes or hangs an emulated 32-bit Wine while the dialog
// watch's thread makes window calls.
bool sameFolder(const std::string& a, const std::string& b);
// Where the tests start in the scratch folder (as ctest starts them), the
// current folder becomes the scratch folder by the name scratchPath uses;
// then it is taken as the start folder, as the program takes its own.
void startInTheScratchFolder();
// The program as started in folder, while in scope: the current folder made
// it and taken as the start folder (every relative name is made whole
// against it); afterwards both as they were.
class StartedIn {
public:
    explicit StartedIn(const std::string& folder);
    explicit StartedIn(const std::wstring& folder);
    ~StartedIn();
    StartedIn(const StartedIn&) = delete;
    StartedIn& operator=(const StartedIn&) = delete;

private:
    wchar_t previous_[260];
};
// Whole file as bytes; empty when it cannot be read.
std::vector<unsigned char> readFixture(const char* name);
// True on a processor emulated in software (core/emulated_processor.h).
// Wine's shell parts have crashed or hung there in tests that pass natively.
using ::onEmulatedProcessor;
// The names of the files (not the folders) in a folder given with a trailing
// backslash, as the file system spells them, sorted.
std::vector<std::string> fileNamesIn(const std::string& folder);

}  // namespace lmtest
