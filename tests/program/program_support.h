// Starting the program as a user would and finding its windows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/window_shot.h"

namespace lmtest {

// Where Wine's 32-bit half runs under emulation, a start of lm32 takes about a minute.
const DWORD START_TIMEOUT = 240000;

// The program's file name in its own folder: lm32.exe or lm64.exe.
const char* programFileName();
// Starts a program with arguments (the program path is quoted here); 0 on failure.
int startProgram(const std::string& program, const std::string& arguments, PROCESS_INFORMATION* out);
// The same with arguments in wide characters, as the shell hands them over:
// names the code page cannot spell among them.
int startProgram(const std::string& program, const std::wstring& arguments, PROCESS_INFORMATION* out);
// The same by the names the system holds (which the code page may not
// spell), in a current folder of the caller's.
int startProgramIn(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder,
                   PROCESS_INFORMATION* out);
// Runs a program with arguments (in folder, when given) as a debugger would,
// keeping each line it writes on the debugger output: the tool modes'
// reports. Its exit code; 99 when it showed a window (the viewer's, or a
// message) or had not ended after the timeout, and was ended; -1000 when it
// could not be started.
long runForReport(const std::string& program, const std::string& arguments, std::vector<std::string>* lines,
                  const std::string& folder = "", DWORD timeoutMs = START_TIMEOUT);
// The same by the names the system holds.
long runForReportW(const std::wstring& program, const std::wstring& arguments, std::vector<std::string>* lines,
                   const std::wstring& folder, DWORD timeoutMs = START_TIMEOUT);
// The first visible top-level window of the class in the process, or null after the timeout.
HWND waitForWindowOfClass(DWORD pid, const char* windowClass, DWORD timeoutMs);
// A visible KIB_LM window of a process other than the given one, or null after the timeout.
HWND waitForOtherProgramWindow(DWORD exceptPid, DWORD timeoutMs);
// A visible, enabled dialog of the process other than except, or null after the timeout.
HWND waitForDialog(DWORD pid, HWND except, DWORD timeoutMs);
// 1 when the window is gone before the timeout.
int waitForWindowGone(HWND window, DWORD timeoutMs);
// Waits for the process to end (killing it after the timeout) and gives its exit code, or -1.
long waitForExit(const PROCESS_INFORMATION& pi, DWORD timeoutMs);
// An emptied folder below the scratch folder, with a trailing backslash.
std::string freshScratchFolder(const char* name);
// A copy of the program in the folder, where it keeps its settings; its path.
std::string copyProgramInto(const std::string& folder);
// A fresh scratch folder holding the pictures of the road fixtures: a.png,
// b.jpg, d.bmp (200 x 150 in four quadrants), the damaged c.png and e.png
// (64 x 48 with an alpha ramp).
std::string copyRoadPictures(const char* name);

std::string windowText(HWND window);
// Waits for the window's whole title, or only its beginning; false after the timeout.
bool waitForTitle(HWND window, const std::string& title, DWORD timeoutMs, bool prefix = false);
// The viewer's title for a picture shown at 100 %.
std::string titleAtFullSize(const std::string& path, int width, int height);

struct Rgb {
    int r, g, b;
};
// The quadrants of a.png and b.jpg: red, green, blue, yellow.
extern const Rgb ROAD_QUADRANTS[4];
// The colours of the four quadrants of a 200 x 150 picture at the client's
// top-left, as the screen shows them, within a tolerance (for JPEG).
void expectQuadrants(HWND window, const Rgb (&colours)[4], int tolerance, const char* what);

// Starts a copy of the program in a fresh scratch folder of the road pictures
// with a.png on its command line; its window, or null (recorded as a failure)
// when none appeared. The folder has a trailing backslash.
HWND startWithFirstPicture(const char* name, std::string* folder, PROCESS_INFORMATION* pi);
// a.png shown at 100 %: its title, the 400 x 300 client area and its colours.
void expectFirstPictureShown(HWND window, const std::string& folder);

// A file made of the bytes; the bytes of a file, "<missing>" when it cannot be read.
void writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);

}  // namespace lmtest
