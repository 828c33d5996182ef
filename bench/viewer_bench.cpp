// The viewer's speed as a user meets it, run by scripts/bench-viewer.sh:
//
//   viewer_bench --startup PROGRAM PICTURE RUNS R,G,B [djpeg=MS]
//       starts PROGRAM with PICTURE on its command line RUNS times (after one
//       start that is not counted) and times each start until the window's
//       title holds the picture's file name and the screen pixel at the centre
//       of the client area shows the picture's colour R,G,B there; prints every
//       run, the median, and the median of djpeg's decode of the same file when
//       the script passes it.
//   viewer_bench --open PICTURE RUNS [djpeg=MS]
//       opens PICTURE into a picture surface in this process (what the viewer's
//       open does before it draws) RUNS times after one that is not counted,
//       into the surface that holds the last picture (the viewer's next open)
//       and into a new engine's (a fresh block, as at the program's start);
//       prints the medians beside djpeg's and their ratios.
//   viewer_bench --screen-for CLIENT_W CLIENT_H
//       prints the screen size whose work area makes a fitted window's view
//       exactly CLIENT_W x CLIENT_H when the picture is larger.
//   viewer_bench --tick PICTURE
//       an in-process Viewer and main window as the program makes them, the
//       picture opened through Viewer::open, then the time of one frame tick
//       (and of a tick with its paint) at 100 % and at 73.5 % with each zoom filter;
//       then the effect preview at 100 % with no effect, an effect that makes
//       each pixel from that pixel alone and effects that read the whole
//       picture: a tick while nothing changes, after a parameter moved, after a scroll.
//   viewer_bench --hyper-list PICTURE RUNS
//       the same Viewer opening PICTURE, one of a large folder, to its first
//       painted frame with the hyper list off and on, and with it on the time
//       until every cell is made and the longest frame meanwhile.
//   viewer_bench --batch FOLDER TARGET [vips=S]
//       a batch over the JPEG files of FOLDER: resize to 1920x1080 with
//       Lanczos-3, save as JPEG (quality 90) into TARGET; prints the pictures
//       per second beside vips thumbnail's of the same files when the script
//       passes its seconds.
//
// Each one checks, after its timing, that the work it timed was done: the
// picture on the screen, the decoded pixels, the composed view, the cells,
// the batch's pictures; and fails with exit code 1 and a line that says what
// was missing when it was not.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "core/menu_bar.h"
#include "core/scroll_bar.h"
#include "core/sjis_string.h"
#include "formats/image_file.h"
#include "resources/resource.h"
#include "surface/surface_engine.h"
#include "viewer/batch_run.h"
#include "viewer/geometry_records.h"
#include "viewer/hyper_list.h"
#include "viewer/main_window.h"
#include "viewer/on_screen_display.h"
#include "viewer/view_state.h"
#include "viewer/viewer.h"

namespace {

double nowMilliseconds() {
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void pumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// ---- what the checks share ----

// A value no decode or composition here writes: a pixel that still holds it
// was not written.
const uint32_t UNWRITTEN = 0x5A3C96A5u;

size_t countUnwritten(const uint32_t* pixels, size_t count) {
    return static_cast<size_t>(std::count(pixels, pixels + count, UNWRITTEN));
}

int sameColour(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return 0;
    return 1;
}

// The files of pattern in folder (with its trailing backslash), counted
// apart from the code under test.
int countFiles(const std::string& folder, const char* pattern) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

// The colours of the pixels, alpha left out (a surface of a picture without
// alpha holds 255 there), as one number.
uint64_t colourHash(const uint32_t* pixels, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i) h = (h ^ (pixels[i] & 0xFFFFFF)) * 1099511628211ull;
    return h;
}

std::string folderOfPath(const char* path) {
    return std::string(path, static_cast<size_t>(fileNamePart(path, nullptr)));
}

// ---- open into the picture surface ----

// Median milliseconds of RUNS opens of picture into surface 1 of the engine
// (after one that is not counted); fresh deletes the surface before each, as
// closing a picture does.
double openMedian(SurfaceEngine& engine, const char* picture, int runs, bool fresh, std::vector<double>* all) {
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        if (fresh) engine.deleteSurface(1);
        double t0 = nowMilliseconds();
        int result = engine.loadSurface(1, picture, nullptr, 0, 0, 0, nullptr);
        double ms = nowMilliseconds() - t0;
        if (result != 0 || !engine.findSurface(1)) return -1.0;
        if (i > 0) times.push_back(ms);
    }
    if (all) *all = times;
    return median(times);
}

int openBench(const char* picture, int runs, double djpeg) {
    SurfaceEngine engine(0, 0, 32);
    std::vector<double> times;
    double next = openMedian(engine, picture, runs, false, &times);
    double freshOpen = openMedian(engine, picture, runs, true, nullptr);
    const Surface* s = engine.findSurface(1);
    if (next < 0 || freshOpen < 0 || !s) benchFailed("open: cannot open %s into a picture surface", picture);
    const int width = s->width, height = s->height;
    const uint64_t opened = colourHash(s->pixels, static_cast<size_t>(width) * height);
    engine.deleteSurface(1);
    // The two parts of it: the open that reads the header, and the decode.
    std::vector<double> opens, decodes;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    int headerWidth = 0, headerHeight = 0;
    for (int i = 0; i <= runs; ++i) {
        std::fill(pixels.begin(), pixels.end(), UNWRITTEN);
        ImageFile file(0);
        double t0 = nowMilliseconds();
        if (file.open(picture, nullptr, 0, 0) != 0) benchFailed("open: ImageFile::open refuses %s", picture);
        double t1 = nowMilliseconds();
        file.decode(reinterpret_cast<unsigned char*>(pixels.data()));
        double t2 = nowMilliseconds();
        if (i > 0) opens.push_back(t1 - t0), decodes.push_back(t2 - t1);
        headerWidth = file.getInfo()->width;
        headerHeight = file.getInfo()->height;
    }
    // Every pixel the header promises, in the surface as in the buffer.
    if (width != headerWidth || height != headerHeight)
        benchFailed("open: a %dx%d surface from %s, whose header says %dx%d", width, height, picture, headerWidth,
                    headerHeight);
    const size_t unwritten = countUnwritten(pixels.data(), pixels.size());
    if (unwritten) benchFailed("open: the decode left %zu of %zu pixels unwritten", unwritten, pixels.size());
    if (colourHash(pixels.data(), pixels.size()) != opened)
        benchFailed("open: the decoded pixels are not those the open put into the surface");
    // What a fresh block of the surface's size costs when first written (the
    // system's page faults), which every open pays.
    std::vector<double> fresh;
    for (int i = 0; i <= runs; ++i) {
        double t0 = nowMilliseconds();
        const size_t bytes = pixels.size() * 4;
        unsigned char* block = new (std::nothrow) unsigned char[bytes];
        if (!block) break;
        std::memset(block, i, bytes);
        double ms = nowMilliseconds() - t0;
        std::printf("%s", block[bytes / 2] == 255 ? " " : "");  // keeps the writes
        delete[] block;
        if (i > 0) fresh.push_back(ms);
    }
    double m = median(times);
    std::printf("(parts: ImageFile::open %.1f ms and decode %.1f ms into a buffer already written; a fresh block of "
                "that size first written %.1f ms; medians)\n",
                median(opens), median(decodes), median(fresh));
    std::printf("%s: open of the %dx%d picture into the surface of the last one, in process: %.1f ms median of %d "
                "(min %.1f, max %.1f); after the last one was deleted %.1f ms\n",
                LM_BUILD_TAG, width, height, m, runs, *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), freshOpen);
    if (djpeg > 0)
        std::printf("djpeg decoding the same file (median): %.1f ms; the open is %.2f times djpeg (after the "
                    "last one was deleted %.2f times)\n",
                    djpeg, m / djpeg, freshOpen / djpeg);
    return 0;
}

// ---- start to first painted frame ----

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK findProgramWindow(HWND window, LPARAM param) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (pid == search->processId && IsWindowVisible(window) && std::strcmp(className, "KIB_LM") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

struct StartTimes {
    double window;   // the main window is visible
    double title;    // its title names the picture
    double painted;  // the picture's colour is on the screen
};

int closeTo(COLORREF c, int r, int g, int b) {
    const int tolerance = 8;  // JPEG's rounding in a flat area
    return std::abs(GetRValue(c) - r) <= tolerance && std::abs(GetGValue(c) - g) <= tolerance &&
           std::abs(GetBValue(c) - b) <= tolerance;
}

// One start; 0 when the picture was seen within the time limit.
int timeOneStart(const std::string& program, const std::string& picture, const char* fileName, int r, int g,
                 int b, StartTimes* times) {
    std::string folder = program.substr(0, program.find_last_of('\\') + 1);
    std::string commandLine = "\"" + program + "\" \"" + picture + "\"";
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    times->window = times->title = times->painted = -1.0;
    double start = nowMilliseconds();
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process)) {
        std::printf("cannot start %s (error %lu)\n", program.c_str(), GetLastError());
        return 1;
    }
    HDC screen = GetDC(nullptr);
    HWND window = nullptr;
    const double limit = 60000.0;
    while (nowMilliseconds() - start < limit && times->painted < 0) {
        if (!window) {
            WindowSearch search = {process.dwProcessId, nullptr};
            EnumWindows(findProgramWindow, reinterpret_cast<LPARAM>(&search));
            window = search.found;
            if (window) times->window = nowMilliseconds() - start;
        }
        if (window && times->title < 0) {
            char title[1024] = {};
            GetWindowTextA(window, title, sizeof title);
            if (std::strstr(title, fileName)) times->title = nowMilliseconds() - start;
        }
        if (times->title >= 0) {
            RECT client;
            GetClientRect(window, &client);
            POINT centre = {client.right / 2, client.bottom / 2};
            ClientToScreen(window, &centre);
            if (closeTo(GetPixel(screen, centre.x, centre.y), r, g, b)) times->painted = nowMilliseconds() - start;
        }
        if (times->painted < 0) Sleep(1);
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    }
    ReleaseDC(nullptr, screen);
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        std::printf("the program did not close; ended\n");
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return times->painted >= 0 ? 0 : 1;
}

// One line of the table; a step never reached shows as "-".
void printTimes(const char* name, const StartTimes& times, const char* note) {
    std::printf("%-10s", name);
    for (double ms : {times.window, times.title, times.painted}) {
        if (ms < 0) std::printf(" %10s", "-");
        else std::printf(" %10.0f", ms);
    }
    std::printf("%s%s\n", note[0] ? "   " : "", note);
}

int startupBench(int argc, char** argv) {
    std::string program = argv[2], picture = argv[3];
    int runs = std::max(1, std::atoi(argv[4]));
    int r = 0, g = 0, b = 0;
    if (std::sscanf(argv[5], "%d,%d,%d", &r, &g, &b) != 3) {
        std::printf("the colour must be R,G,B\n");
        return 1;
    }
    double djpeg = 0.0;
    for (int i = 6; i < argc; ++i)
        if (std::strncmp(argv[i], "djpeg=", 6) == 0) djpeg = std::atof(argv[i] + 6);
    const char* fileName = picture.c_str() + fileNamePart(picture.c_str(), nullptr);

    std::printf("%s: start with %s on the command line to its first painted frame (ms)\n", LM_BUILD_TAG, fileName);
    std::printf("%-10s %10s %10s %10s\n", "", "window", "title", "painted");
    StartTimes times;
    // The first start fills the file cache and makes the settings file; not counted.
    if (timeOneStart(program, picture, fileName, r, g, b, &times) != 0) {
        printTimes("first", times, "the picture was not seen on the screen");
        benchFailed("startup: the first start never showed %s", fileName);
    }
    printTimes("first", times, "(not counted)");
    std::vector<double> windows, titles, painted;
    for (int i = 0; i < runs; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "run %d", i + 1);
        if (timeOneStart(program, picture, fileName, r, g, b, &times) != 0) {
            printTimes(name, times, "the picture was not seen on the screen");
            continue;
        }
        windows.push_back(times.window);
        titles.push_back(times.title);
        painted.push_back(times.painted);
        printTimes(name, times, "");
    }
    if (painted.empty()) benchFailed("startup: no start showed %s", fileName);
    double m = median(painted);
    std::vector<double> afterWindow;
    for (size_t i = 0; i < painted.size(); ++i) afterWindow.push_back(painted[i] - windows[i]);
    const double after = median(afterWindow);
    std::printf("%-10s %10.0f %10.0f %10.0f\n", "median", median(windows), median(titles), m);
    if (djpeg > 0)
        std::printf("djpeg decoding the same file (median): %.0f ms; the start to the painted frame is %.1f times "
                    "that, and from the window to the painted frame %.0f ms (median), %.1f times that\n",
                    djpeg, m / djpeg, after, after / djpeg);
    if (static_cast<int>(painted.size()) != runs)
        benchFailed("startup: %d of %d starts never showed %s", runs - static_cast<int>(painted.size()), runs,
                    fileName);
    return 0;
}

// ---- the screen whose work area gives a view of a wanted size ----

int screenFor(int clientWidth, int clientHeight) {
    // The window fitting's limits, inverted: a picture larger than the work
    // area gets the limit less a scroll bar on each axis.
    int width = clientWidth + GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    int height = clientHeight + GetSystemMetrics(SM_CYHSCROLL) + 2 * GetSystemMetrics(SM_CYDLGFRAME) +
                 GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU);
    std::printf("%dx%d\n", width, height);
    return 0;
}

// ---- one frame tick in-process ----

// An in-process Viewer and main window as the program makes them, with a
// settings file of its own beside the working folder, made with the defaults.
Viewer* startViewer() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    appInstance = instance;
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    std::string programFolderText = std::string(folder) + "\\viewer_bench\\";
    CreateDirectoryA(programFolderText.c_str(), nullptr);
    DeleteFileA((programFolderText + "savedata\\system.sav").c_str());
    lstrcpynA(programFolderPath, programFolderText.c_str(), sizeof programFolderPath);

    viewerInstance = new Viewer();
    if (registerMainWindowClass(instance) != 0 || !createMainWindow(instance, 0, 0)) {
        std::printf("no main window\n");
        return nullptr;
    }
    ShowWindow(mainWindow, SW_SHOWNORMAL);
    UpdateWindow(mainWindow);
    attachWindowParts(viewerInstance);
    return viewerInstance;
}

void endViewer() {
    DestroyWindow(mainWindow);
    pumpMessages();
    mainWindow = nullptr;
    releaseWindowParts();
    delete viewerInstance;
    viewerInstance = nullptr;
}

// A sum of the view's colours, which an effect shown changes.
unsigned long long viewSum(Viewer& viewer) {
    const Surface* view = viewer.surfaceEngine() ? viewer.surfaceEngine()->findSurface(SURFACE_VIEW) : nullptr;
    unsigned long long sum = 0;
    if (view)
        for (int i = 0; i < view->width * view->height; ++i) sum += view->pixels[i] & 0xFFFFFF;
    return sum;
}

// The effect dialog's preview at 100 % on the picture opened, larger than
// the view: a tick while nothing changes, a tick after a parameter moved
// (as a slider drags it) and a tick after a scroll, for an effect that
// makes each pixel from that pixel alone and for effects that read the
// whole picture. A preview that does not show fails the benchmark.
void previewBench(Viewer& viewer) {
    struct Row {
        const char* name;
        int index;  // -1: no effect
        int p1, p2, p3, p4;
    } rows[] = {{"none", -1, 0, 0, 0, 0},
                {"brightness (each pixel alone)", 0, 40, -30, 10, 0},
                {"sharpness (neighbours)", 3, 500, 0, 0, 0},
                {"mosaic (blocks from the corner)", 20, 8, 0, 0, 0},
                {"blur (the whole picture)", 19, 50, 1, 0, 0}};
    viewer.viewState().zoomX = viewer.viewState().zoomY = 25600;
    viewer.fitWindowToImage();
    SetWindowPos(mainWindow, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pumpMessages();
    const Surface* view = viewer.surfaceEngine()->findSurface(SURFACE_VIEW);
    std::printf("\n%s: effect preview at 100 %%, view %dx%d on the %dx%d picture\n", LM_BUILD_TAG,
                view ? view->width : 0, view ? view->height : 0, viewer.viewState().imageWidth,
                viewer.viewState().imageHeight);
    std::printf("%-32s %13s %18s %14s\n", "effect", "ms per tick", "ms after a change", "ms scrolling");
    viewer.tick(0);
    const unsigned long long plain = viewSum(viewer);
    for (const Row& row : rows) {
        ViewState& vs = viewer.viewState();
        if (row.index >= 0) {
            viewer.effectCommand(row.index, 0);
            pumpMessages();
            if (!viewer.effectDialog()) benchFailed("preview, %s: the effect dialog did not open", row.name);
            vs.effectP1 = row.p1;
            vs.effectP2 = row.p2;
            vs.effectP3 = row.p3;
            vs.effectP4 = row.p4;
        }
        viewer.tick(0);
        if (row.index >= 0 && viewSum(viewer) == plain) benchFailed("preview, %s: the preview did not show", row.name);
        std::vector<double> steady, changed, scrolled;
        for (int round = 0; round < 5; ++round) {
            double t0 = nowMilliseconds();
            for (int i = 0; i < 10; ++i) viewer.tick(0);
            steady.push_back((nowMilliseconds() - t0) / 10);
            pumpMessages();
            double spent = 0;
            for (int i = 0; i < 5; ++i) {
                vs.effectP1 = row.p1 + (i & 1);
                t0 = nowMilliseconds();
                viewer.tick(0);
                spent += nowMilliseconds() - t0;
            }
            vs.effectP1 = row.p1;
            changed.push_back(spent / 5);
            pumpMessages();
            spent = 0;
            for (int i = 0; i < 5; ++i) {
                if (horizontalBar) horizontalBar->onScroll(i & 1 ? SB_LINELEFT : SB_LINERIGHT);
                if (verticalBar) verticalBar->onScroll(i & 1 ? SB_LINEUP : SB_LINEDOWN);
                t0 = nowMilliseconds();
                viewer.tick(0);
                spent += nowMilliseconds() - t0;
            }
            scrolled.push_back(spent / 5);
            pumpMessages();
        }
        if (row.index < 0) std::printf("%-32s %13.2f %18s %14.2f\n", row.name, median(steady), "-", median(scrolled));
        else
            std::printf("%-32s %13.2f %18.2f %14.2f\n", row.name, median(steady), median(changed), median(scrolled));
        viewer.closeEffectDialog();
        pumpMessages();
    }
    std::printf("(median of 5 rounds; after a change: a tick after the first parameter moved by one; scrolling:\n"
                " a tick after the view moved by the scroll bars' line step across and down, or back)\n");
}

// After a row's rounds: a tick after a change composes the whole view, the
// view that the scrolls left is the one composing it whole gives, and its
// centre shows the picture's pixel there (the flat patch in the middle of
// the benchmark's picture, where resampling keeps the colour).
void checkView(Viewer& viewer, const char* zoomName, const char* filterName) {
    SurfaceEngine& engine = *viewer.surfaceEngine();
    Surface* view = engine.findSurface(SURFACE_VIEW);
    Surface* picture = engine.findSurface(SURFACE_IMAGE);
    if (!view || !picture) benchFailed("tick at %s, %s: no view or no picture", zoomName, filterName);
    const size_t count = static_cast<size_t>(view->width) * view->height;
    const std::vector<uint32_t> scrolled(view->pixels, view->pixels + count);
    std::fill(view->pixels, view->pixels + count, UNWRITTEN);
    engine.markChanged(picture);
    viewer.tick(0);
    pumpMessages();
    const size_t unwritten = countUnwritten(view->pixels, count);
    if (unwritten)
        benchFailed("tick at %s, %s: %zu of the view's %zu pixels not composed", zoomName, filterName, unwritten,
                    count);
    size_t differing = 0;
    for (size_t i = 0; i < count; ++i) differing += scrolled[i] != view->pixels[i];
    if (differing)
        benchFailed("tick at %s, %s: %zu pixels of the view after the scrolls differ from the view composed whole",
                    zoomName, filterName, differing);
    const ViewState& vs = viewer.viewState();
    const int x = view->width / 2, y = view->height / 2;
    const long long px = (static_cast<long long>(horizontalBar ? horizontalBar->position() : 0) + x) * 25600 / vs.zoomX;
    const long long py = (static_cast<long long>(verticalBar ? verticalBar->position() : 0) + y) * 25600 / vs.zoomY;
    if (px < 0 || py < 0 || px >= picture->width || py >= picture->height)
        benchFailed("tick at %s, %s: the view's centre lies outside the picture", zoomName, filterName);
    const uint32_t shown = view->pixels[static_cast<size_t>(y) * view->width + x];
    const uint32_t held = picture->pixels[static_cast<size_t>(py) * picture->width + px];
    if (!sameColour(shown, held, 8))
        benchFailed("tick at %s, %s: the view's centre shows %06X, the picture there holds %06X", zoomName, filterName,
                    static_cast<unsigned>(shown & 0xFFFFFF), static_cast<unsigned>(held & 0xFFFFFF));
}

int tickBench(const char* picture) {
    if (!startViewer()) return 1;
    Viewer& viewer = *viewerInstance;

    double start = nowMilliseconds();
    int opened = viewer.open(picture, -1, -1, nullptr);
    double openMs = nowMilliseconds() - start;
    pumpMessages();
    if (opened != 0 || !(viewer.viewState().flags & VS_OPEN)) {
        std::printf("Viewer::open failed for %s\n", picture);
        return 1;
    }
    std::printf("\n%s: Viewer::open of %s: %.0f ms (decoding into the picture surface %d ms)\n", LM_BUILD_TAG,
                picture, openMs, viewer.viewState().loadTime);
    // The same picture opened again, as the next one of a folder walk is
    // (the last one closed first), to its painted frame.
    std::vector<double> again;
    for (int i = 0; i < 9; ++i) {
        start = nowMilliseconds();
        viewer.open(picture, -1, -1, nullptr);
        viewer.tick(0);
        UpdateWindow(mainWindow);
        again.push_back(nowMilliseconds() - start);
        pumpMessages();
    }
    std::printf("%s: the same picture opened again, as the next one of a folder, to its painted frame: %.1f ms "
                "(median of 9)\n",
                LM_BUILD_TAG, median(again));

    // The fractional zoom with each resampling filter of the zoom menu (0
    // nearest to 4 Lanczos-3, 1 bilinear by default), chosen through its command.
    struct Row {
        const char* zoomName;
        int zoom;
        int filter;  // -1: as set (100 % draws without resampling)
        const char* filterName;
    } rows[] = {{"100 %", 25600, -1, "-"},
                {"73.5 %", 18816, 0, "nearest"},
                {"73.5 %", 18816, 1, "bilinear"},
                {"73.5 %", 18816, 2, "bicubic"},
                {"73.5 %", 18816, 3, "Lanczos-2"},
                {"73.5 %", 18816, 4, "Lanczos-3"},
                // Zooms whose source positions seldom repeat, as a fitted
                // window's often do: at 73.4 % a column's weights come back
                // every 587 columns and no row's do; at 73.44 % neither
                // (every pixel has weights of its own).
                {"73.4 %", 18790, 2, "bicubic"},
                {"73.4 %", 18790, 4, "Lanczos-3"},
                {"73.44 %", 18800, 2, "bicubic"},
                {"73.44 %", 18800, 4, "Lanczos-3"}};
    std::printf("%-8s %-10s %6s %11s %13s %15s %14s %14s\n", "zoom", "filter", "flags", "view", "ms per tick",
                "ms tick+paint", "ms composing", "ms scrolling");
    for (const Row& row : rows) {
        if (row.filter >= 0) viewer.setZoomFilter(row.filter);
        // What the zoom commands do: both axes take the value, then the window is fitted.
        viewer.viewState().zoomX = row.zoom;
        viewer.viewState().zoomY = row.zoom;
        viewer.fitWindowToImage();
        // The whole window on the screen, wherever the anchor put it.
        SetWindowPos(mainWindow, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        pumpMessages();
        Surface* view = viewer.surfaceEngine() ? viewer.surfaceEngine()->findSurface(SURFACE_VIEW) : nullptr;
        char size[32] = "none";
        if (view) std::snprintf(size, sizeof size, "%dx%d", view->width, view->height);
        // Warm-up (a resampler builds its weights on first use), which also
        // sizes the rounds to about a third of a second each.
        double t0 = nowMilliseconds();
        for (int i = 0; i < 3; ++i) viewer.tick(0);
        double once = (nowMilliseconds() - t0) / 3;
        pumpMessages();
        int perRound = std::max(3, std::min(300, static_cast<int>(300.0 / std::max(once, 0.01))));
        std::vector<double> tickRounds, paintRounds, composeRounds, scrollRounds;
        for (int round = 0; round < 5; ++round) {
            t0 = nowMilliseconds();
            for (int i = 0; i < perRound; ++i) viewer.tick(0);
            tickRounds.push_back((nowMilliseconds() - t0) / perRound);
            pumpMessages();
            t0 = nowMilliseconds();
            for (int i = 0; i < perRound; ++i) {
                viewer.tick(0);
                UpdateWindow(mainWindow);  // the WM_PAINT the tick asked for, at once
            }
            paintRounds.push_back((nowMilliseconds() - t0) / perRound);
            pumpMessages();
            // The tick after an edit: the picture counts as changed, so it composes again.
            int composeCount = std::max(3, perRound / 10);
            double spent = 0;
            SurfaceEngine& engine = *viewer.surfaceEngine();
            for (int i = 0; i < composeCount; ++i) {
                engine.markChanged(engine.findSurface(SURFACE_IMAGE));
                t0 = nowMilliseconds();
                viewer.tick(0);
                spent += nowMilliseconds() - t0;
            }
            composeRounds.push_back(spent / composeCount);
            pumpMessages();
            // The tick after the view moved a line across and down, then back,
            // as the scroll bars move it.
            spent = 0;
            for (int i = 0; i < composeCount; ++i) {
                if (horizontalBar) horizontalBar->onScroll(i & 1 ? SB_LINELEFT : SB_LINERIGHT);
                if (verticalBar) verticalBar->onScroll(i & 1 ? SB_LINEUP : SB_LINEDOWN);
                t0 = nowMilliseconds();
                viewer.tick(0);
                spent += nowMilliseconds() - t0;
            }
            scrollRounds.push_back(spent / composeCount);
            pumpMessages();
        }
        std::printf("%-8s %-10s %6d %11s %13.2f %15.2f %14.2f %14.2f\n", row.zoomName, row.filterName,
                    row.filter >= 0 ? viewer.zoomFilterFlags() : 0, size, median(tickRounds),
                    median(paintRounds), median(composeRounds), median(scrollRounds));
        std::fflush(stdout);
        checkView(viewer, row.zoomName, row.filterName);
    }
    std::printf("(median of 5 rounds; flags: the resampling flags the tick's stretch got; composing: a tick\n"
                " after the picture changed, which composes the view again; scrolling: a tick after the view\n"
                " moved by the scroll bars' line step across and down, or back)\n");
    previewBench(viewer);
    endViewer();
    return 0;
}

// ---- opening a picture of a large folder with the hyper list ----

int hyperListBench(const char* picture, int runs) {
    if (!startViewer()) return 1;
    Viewer& viewer = *viewerInstance;
    const int pictures = countFiles(folderOfPath(picture), "*.jpg");
    std::printf("%s: open %s, a picture of a folder of small pictures, to its first painted frame (ms)\n",
                LM_BUILD_TAG, picture);
    std::printf("%-16s %8s %8s %8s   %s\n", "hyper list", "min", "median", "max", "then, with the list on");
    for (int on = 0; on <= 1; ++on) {
        std::vector<double> firstFrame, allCells, longestTick, ticks;
        for (int run = 0; run < runs + 1; ++run) {
            viewer.closeImage(1);
            // Off and freed; on again afterwards, so that the open builds it anew.
            viewer.closeHyperList();
            if (on) menuBar->setChecked(IDM_VIEW_HYPER_LIST, 1);
            pumpMessages();
            double t0 = nowMilliseconds();
            if (viewer.open(picture, -1, -1, nullptr) != 0) {
                std::printf("Viewer::open failed for %s\n", picture);
                return 1;
            }
            viewer.tick(0);
            UpdateWindow(mainWindow);
            double painted = nowMilliseconds() - t0;
            if (!on && viewer.osd().hyperList().entryCount() != 0)
                benchFailed("hyper list: the list of %d entries started with the list off",
                            viewer.osd().hyperList().entryCount());
            // The frames while the worker makes the cells, to the last one.
            double longest = 0.0;
            int count = 0;
            HyperList& list = viewer.osd().hyperList();
            while (on && list.pending() > 0 && nowMilliseconds() - t0 < 600000.0) {
                double t = nowMilliseconds();
                viewer.tick(0);
                UpdateWindow(mainWindow);
                longest = std::max(longest, nowMilliseconds() - t);
                ++count;
                pumpMessages();
                Sleep(1);
            }
            // Every picture of the folder has its cell.
            const int made = static_cast<int>(list.cells().size());
            if (on && (list.pending() != 0 || list.entryCount() != pictures || made != pictures))
                benchFailed("hyper list: %d cells made of %d entries (%d pending); the folder holds %d pictures", made,
                            list.entryCount(), list.pending(), pictures);
            for (int cell : list.cells())
                if (!viewer.surfaceEngine()->findSurface(hyperListCellId(cell)))
                    benchFailed("hyper list: the cell of entry %d has no surface", cell);
            // The first run fills the file cache; not counted.
            if (run == 0) continue;
            firstFrame.push_back(painted);
            allCells.push_back(nowMilliseconds() - t0);
            longestTick.push_back(longest);
            ticks.push_back(count);
        }
        std::sort(firstFrame.begin(), firstFrame.end());
        std::printf("%-16s %8.1f %8.1f %8.1f", on ? "on" : "off", firstFrame.front(), median(firstFrame),
                    firstFrame.back());
        if (on)
            std::printf("   all %d cells after %.0f ms (median), %.0f frames meanwhile, the longest %.1f ms",
                        static_cast<int>(viewer.osd().hyperList().cells().size()), median(allCells), median(ticks),
                        median(longestTick));
        std::printf("\n");
    }
    std::printf("(%d runs each after one that is not counted)\n", runs);
    endViewer();
    return 0;
}

// ---- a batch over a folder of photos ----

// A picture that fails is passed by.
int goOn(void*, const char*, int, const char*) { return BATCH_GO_ON; }

int batchBench(const char* folder, const char* target, double vipsSeconds) {
    if (!startViewer()) return 1;
    Viewer& viewer = *viewerInstance;
    std::vector<BatchOperation> ops(2);
    ops[0] = makeBatchOperation(BATCH_RESIZE);
    *batchRecord<ResizeParams>(ops[0]) = ResizeParams{1920, 1080, 128};
    ops[1] = makeBatchOperation(BATCH_SAVE);
    *batchRecord<SaveChoice>(ops[1]) = SaveChoice{FORMAT_JPEG, 1, 24, 0, 90};
    int pictures = 0;
    BatchRun run;
    std::memset(&run, 0, sizeof run);
    run.folder = folder;
    run.patterns = "*.jpg";
    run.targetFolder = target;
    run.operations = &ops;
    run.askAbort = goOn;
    run.progress = [](void* context, int, int, const char*) { ++*static_cast<int*>(context); };
    run.context = &pictures;
    double t0 = nowMilliseconds();
    int result = viewer.runBatch(run);
    double seconds = (nowMilliseconds() - t0) / 1000.0;
    // Every picture of the folder, resized, in the target folder.
    const int inFolder = countFiles(std::string(folder) + "\\", "*.jpg");
    const int written = countFiles(std::string(target) + "\\", "*.jpg");
    if (result != 0 || viewer.batchFailedPictures() != 0 || pictures != inFolder || written != inFolder || !inFolder)
        benchFailed("batch: %d of the folder's %d pictures run (%d failed, result %d), %d written", pictures, inFolder,
                    viewer.batchFailedPictures(), result, written);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(target) + "\\*.jpg").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            ImageFile file(0);
            const std::string out = std::string(target) + "\\" + found.cFileName;
            if (file.open(out.c_str(), nullptr, 0, 0) != 0 || file.getInfo()->width != 1920 ||
                file.getInfo()->height != 1080)
                benchFailed("batch: %s is no 1920x1080 picture", out.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    std::printf("%s: batch [resize 1920x1080 Lanczos-3, save JPEG 90] over %d pictures of %s: %.1f s, "
                "%.2f pictures per second%s\n",
                LM_BUILD_TAG, pictures, folder, seconds, seconds > 0 ? pictures / seconds : 0.0,
                result == 0 ? "" : " (aborted)");
    if (vipsSeconds > 0 && pictures > 0)
        std::printf("vips thumbnail of the same files (Linux, not under Wine): %.1f s, %.2f pictures per second; "
                    "ratio %.2f\n",
                    vipsSeconds, pictures / vipsSeconds, seconds / vipsSeconds);
    endViewer();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], "--startup") == 0) return startupBench(argc, argv);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--open") == 0)
        return openBench(argv[2], std::max(1, std::atoi(argv[3])),
                         argc == 5 && std::strncmp(argv[4], "djpeg=", 6) == 0 ? std::atof(argv[4] + 6) : 0.0);
    if (argc == 4 && std::strcmp(argv[1], "--screen-for") == 0) return screenFor(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--tick") == 0) return tickBench(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--hyper-list") == 0)
        return hyperListBench(argv[2], std::max(1, std::atoi(argv[3])));
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--batch") == 0)
        return batchBench(argv[2], argv[3],
                          argc == 5 && std::strncmp(argv[4], "vips=", 5) == 0 ? std::atof(argv[4] + 5) : 0.0);
    std::printf("usage: viewer_bench --startup PROGRAM PICTURE RUNS R,G,B [djpeg=MS]\n"
                "       viewer_bench --open PICTURE RUNS [djpeg=MS]\n"
                "       viewer_bench --screen-for CLIENT_W CLIENT_H\n"
                "       viewer_bench --tick PICTURE\n"
                "       viewer_bench --hyper-list PICTURE RUNS\n"
                "       viewer_bench --batch FOLDER TARGET [vips=S]\n");
    return 1;
}
