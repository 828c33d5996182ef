/*
 * Starts the program under test, finds its windows by polling, and prepares and reads the files
 * and screen colours that tests compare. Every start ends in createProcess, either plainly through
 * the startProgram overloads or under a debug loop that collects the program's debugger output.
 * The window searches share one enumeration callback, driven by a Search record that carries both
 * the criteria and the result. Process handles from a successful plain start belong to the caller,
 * while the debug run closes its own. Folder strings are joined to file names directly, so they
 * must end in a backslash.
 */
#include "tests/program/program_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/message_pump.h"
#include "tests/support/wide_names.h"

namespace lmtest {

// Follows the LM_BITS the tests were built with: 64 gives lm64.exe, any other value lm32.exe.
const char* programFileName() { return LM_BITS == 64 ? "lm64.exe" : "lm32.exe"; }

int startProgram(const std::string& program, const std::string& arguments, PROCESS_INFORMATION* out) {
    return startProgram(program, wideOf(arguments), out);
}

// The empty folder makes the new process inherit the test's own current folder.
int startProgram(const std::string& program, const std::wstring& arguments, PROCESS_INFORMATION* out) {
    return startProgramIn(wideOf(program), arguments, std::wstring(), out);
}

namespace {

// Once in several loaded runs of the suite, Wine failed a start of the
// program that the same test had just started twice, and never when the
// test ran alone: a failed start is tried once more, and each failure says
// its code in the test's output.
int createProcess(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder,
                  DWORD flags, PROCESS_INFORMATION* out) {
    // The loop has no condition because it leaves only by return: on success, or after the second
    // failure.
    for (int attempt = 1;; ++attempt) {
        // Built anew for each attempt, since CreateProcessW may write into the buffer it is given.
        // With no separate application name, the quotes keep a path with spaces in one piece.
        std::wstring commandLine = L"\"" + program + L"\"";
        if (!arguments.empty()) commandLine += L" " + arguments;
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        *out = PROCESS_INFORMATION{};
        if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, flags, nullptr,
                           folder.empty() ? nullptr : folder.c_str(), &si, out))
            return 1;
        // Taken before printf, which may change the last error; it is set again below so that the
        // caller can still read it.
        const DWORD error = GetLastError();
        std::printf("[test] the program did not start (error %lu)%s\n", static_cast<unsigned long>(error),
                    attempt == 1 ? ": trying once more" : "");
        std::fflush(stdout);
        if (attempt == 2) {
            SetLastError(error);
            return 0;
        }
    }
}

}  // namespace

int startProgramIn(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder,
                   PROCESS_INFORMATION* out) {
    return createProcess(program, arguments, folder, 0, out);
}

namespace {

// The text of a line the program wrote on the debugger output.
std::string debugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    const size_t units = info.nDebugStringLength;
    if (units == 0) return std::string();
    SIZE_T got = 0;
    if (info.fUnicode) {
        std::vector<wchar_t> wide(units);
        ReadProcessMemory(process, info.lpDebugStringData, wide.data(), units * sizeof(wchar_t), &got);
        const int n = static_cast<int>(got / sizeof(wchar_t));
        // Room for two bytes per wide character and one more: 10 characters get 21 bytes. The
        // resize then cuts the text to what the conversion returned, and 0 leaves it empty.
        std::string text(static_cast<size_t>(n) * 2 + 1, '\0');
        text.resize(static_cast<size_t>(
            WideCharToMultiByte(CP_ACP, 0, wide.data(), n, &text[0], static_cast<int>(text.size()), nullptr, nullptr)));
        // The reported length can include the terminating null, which would otherwise stay in the
        // string and spoil comparisons.
        if (!text.empty() && text.back() == '\0') text.pop_back();
        return text;
    }
    std::string text(units, '\0');
    ReadProcessMemory(process, info.lpDebugStringData, &text[0], units, &got);
    text.resize(got);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

}  // namespace

long runForReport(const std::string& program, const std::string& arguments, std::vector<std::string>* lines,
                  const std::string& folder, DWORD timeoutMs) {
    return runForReportW(wideOf(program), wideOf(arguments), lines, wideOf(folder), timeoutMs);
}

// Runs the program as its debugger, so the thread that calls this must also be the one that
// receives the events. The loop ends only at the exit event, even after the process has been
// terminated here, so that the last output is collected and the code is taken from the process
// itself.
long runForReportW(const std::wstring& program, const std::wstring& arguments, std::vector<std::string>* lines,
                   const std::wstring& folder, DWORD timeoutMs) {
    PROCESS_INFORMATION pi = {};
    if (!createProcess(program, arguments, folder, DEBUG_ONLY_THIS_PROCESS, &pi)) return -1000;
    const DWORD start = GetTickCount();
    long code = 99;
    for (;;) {
        DEBUG_EVENT event = {};
        // When 50 ms pass without an event, the windows and the clock are checked. A window search
        // with timeout 0 looks once and does not hold up the loop.
        if (!WaitForDebugEvent(&event, 50)) {
            if (waitForWindowOfClass(pi.dwProcessId, "KIB_LM", 0) || waitForDialog(pi.dwProcessId, nullptr, 0) ||
                GetTickCount() - start >= timeoutMs)
                TerminateProcess(pi.hProcess, 99);
            // There is no event to continue here; after a termination the next rounds receive the
            // exit event, with code 99.
            continue;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            // The system hands this file handle to the debugger, which has to close it; the same
            // goes for each loaded DLL below.
            if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
            break;
        case OUTPUT_DEBUG_STRING_EVENT:
            // The text is read while the process is still halted by the event, so its memory
            // cannot change or go away before the copy is made.
            lines->push_back(debugString(pi.hProcess, event.u.DebugString));
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's first breakpoint is a debugger's to take; the
            // program's own exceptions are left to it.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            code = static_cast<long>(event.u.ExitProcess.dwExitCode);
            break;
        default:
            break;
        }
        // The process stays halted until its event is continued, so this also runs for the exit
        // event, before the loop is left.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

namespace {

// The criteria of a window search, with the result in the last field. The positional initialisers
// below depend on the order of the fields.
struct Search {
    DWORD pid;
    // Turns the process test round: any process but pid matches.
    bool otherThanPid;
    const char* windowClass;
    HWND except;       // a window that does not count
    bool enabledOnly;  // a dialog with a dialog of its own open is disabled
    HWND window;
};

// Returning FALSE stops the enumeration, so the first match is kept.
BOOL CALLBACK findWindow(HWND window, LPARAM param) {
    Search* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // Zeroed, so a failed lookup compares as an empty name.
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    bool pidMatches = search->otherThanPid ? pid != search->pid : pid == search->pid;
    if (pidMatches && window != search->except && std::string(cls) == search->windowClass &&
        IsWindowVisible(window) && (!search->enabledOnly || IsWindowEnabled(window))) {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

// Looks at least once, so a timeout of 0 is a single check. Search is taken by value, and the
// callback writes into this copy.
HWND waitFor(Search search, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        search.window = nullptr;
        EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
        // The unsigned difference stays right when the tick count wraps round to 0.
        if (search.window || GetTickCount() - start >= timeoutMs) return search.window;
        Sleep(50);
    }
}

}  // namespace

HWND waitForWindowOfClass(DWORD pid, const char* windowClass, DWORD timeoutMs) {
    return waitFor(Search{pid, false, windowClass, nullptr, false, nullptr}, timeoutMs);
}

HWND waitForOtherProgramWindow(DWORD exceptPid, DWORD timeoutMs) {
    return waitFor(Search{exceptPid, true, "KIB_LM", nullptr, false, nullptr}, timeoutMs);
}

HWND waitForDialog(DWORD pid, HWND except, DWORD timeoutMs) {
    // "#32770" is the window class of standard Windows dialogs, message boxes included.
    return waitFor(Search{pid, false, "#32770", except, true, nullptr}, timeoutMs);
}

int waitForWindowGone(HWND window, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (IsWindow(window)) {
        if (GetTickCount() - start >= timeoutMs) return 0;
        Sleep(50);
    }
    return 1;
}

// The handles stay open for the caller to close. The -1 marks a run that was killed, whose own
// code of 99 is not passed on.
long waitForExit(const PROCESS_INFORMATION& pi, DWORD timeoutMs) {
    if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        // Termination is not immediate; this gives the process up to five seconds to be gone.
        WaitForSingleObject(pi.hProcess, 5000);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<long>(code);
}

// Empties the tree without recursion: files are deleted as they are found, folders are noted and
// removed afterwards.
std::string freshScratchFolder(const char* name) {
    std::string folder = scratchPath(name);
    if (folder.back() != '\\') folder += '\\';
    std::vector<std::string> stack{folder};
    std::vector<std::string> folders;
    while (!stack.empty()) {
        std::string dir = stack.back();
        stack.pop_back();
        folders.push_back(dir);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            std::string n = found.cFileName;
            if (n == "." || n == "..") continue;
            std::string path = dir + n;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                stack.push_back(path + "\\");
            } else {
                // A read-only file cannot be deleted until that attribute is cleared.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryA(it->c_str());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string copyProgramInto(const std::string& folder) {
    std::string program = folder + programFileName();
    CopyFileA(LM_PROGRAM_PATH, program.c_str(), FALSE);
    return program;
}

std::string copyRoadPictures(const char* name) {
    std::string folder = freshScratchFolder(name);
    for (const char* picture : {"a.png", "b.jpg", "c.png", "d.bmp", "e.png"}) {
        std::string from = fixturePath((std::string("viewer/road/") + picture).c_str());
        CopyFileA(from.c_str(), (folder + picture).c_str(), FALSE);
    }
    return folder;
}

std::string windowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The prefix comparison looks at the first title.size() characters, so a shorter window title does
// not match. A window that is destroyed ends the wait early.
bool waitForTitle(HWND window, const std::string& title, DWORD timeoutMs, bool prefix) {
    DWORD start = GetTickCount();
    while (prefix ? windowText(window).compare(0, title.size(), title) != 0 : windowText(window) != title) {
        if (GetTickCount() - start >= timeoutMs || !IsWindow(window)) return false;
        Sleep(50);
    }
    return true;
}

// For 200 and 150 the path is followed by " (100.00% / 200x150) - " and the build tag.
std::string titleAtFullSize(const std::string& path, int width, int height) {
    char text[1024];
    std::snprintf(text, sizeof text, "%s (100.00%% / %dx%d) - %s", path.c_str(), width, height, LM_BUILD_TAG);
    return text;
}

namespace {

// Reads the screen itself and not the window's own surface, so anything lying over the window is
// what gets read.
Rgb screenColour(HWND window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    HDC dc = GetDC(nullptr);
    COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

}  // namespace

// In the order top left, top right, bottom left, bottom right, matching the centres in
// expectQuadrants.
const Rgb ROAD_QUADRANTS[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

void expectQuadrants(HWND window, const Rgb (&colours)[4], int tolerance, const char* what) {
    SetForegroundWindow(window);
    // Changes only the stacking order; both flags keep the place and size, so the zeros are
    // ignored.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The picture is on the screen once the program has painted it, which
    // an emulated program on a busy machine does late: the colours are read
    // until they match (a minute at most, for a picture that is wrong).
    const POINT centres[4] = {{50, 37}, {150, 37}, {50, 112}, {150, 112}};
    // Each quadrant is 100 x 75, so the first centre is 50, 37 and the last 150, 112, in client
    // coordinates.
    auto matches = [&](int i) {
        Rgb got = screenColour(window, centres[i].x, centres[i].y);
        return std::abs(got.r - colours[i].r) <= tolerance && std::abs(got.g - colours[i].g) <= tolerance &&
               std::abs(got.b - colours[i].b) <= tolerance;
    };
    // The result is not needed: the loop below reads the colours again and reports each channel
    // that is off.
    waitUntil([&] { return matches(0) && matches(1) && matches(2) && matches(3); }, [] { Sleep(100); }, 60000);
    for (int i = 0; i < 4; ++i) {
        Rgb got = screenColour(window, centres[i].x, centres[i].y);
        EXPECT_LE(std::abs(got.r - colours[i].r), tolerance) << what << " quadrant " << i;
        EXPECT_LE(std::abs(got.g - colours[i].g), tolerance) << what << " quadrant " << i;
        EXPECT_LE(std::abs(got.b - colours[i].b), tolerance) << what << " quadrant " << i;
    }
}

// With a window returned, the process handles are the caller's to close. With null, nothing is
// left to close.
HWND startWithFirstPicture(const char* name, std::string* folder, PROCESS_INFORMATION* pi) {
    *folder = copyRoadPictures(name);
    std::string program = copyProgramInto(*folder);
    if (!startProgram(program, "\"" + *folder + "a.png\"", pi)) {
        ADD_FAILURE() << "cannot start " << program;
        return nullptr;
    }
    HWND window = waitForWindowOfClass(pi->dwProcessId, "KIB_LM", START_TIMEOUT);
    if (!window) {
        ADD_FAILURE() << "no visible KIB_LM window appeared";
        // The caller gets no window to close, so the process is ended here and does not outlive
        // the test.
        TerminateProcess(pi->hProcess, 1);
        CloseHandle(pi->hThread);
        CloseHandle(pi->hProcess);
    }
    return window;
}

void expectFirstPictureShown(HWND window, const std::string& folder) {
    // The title is waited for first, as the client size below is read just once. Tolerance 0 suits
    // a PNG, which keeps its colours exactly.
    EXPECT_TRUE(waitForTitle(window, titleAtFullSize(folder + "a.png", 200, 150), START_TIMEOUT)) << windowText(window);
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 300);
    expectQuadrants(window, ROAD_QUADRANTS, 0, "a.png");
}

// Binary mode keeps line ends as given, and an existing file is replaced.
void writeBytes(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

std::string readBytes(const std::string& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    // The marker tells an unreadable file from an empty one, which gives an empty string.
    if (!f) return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

}  // namespace lmtest
