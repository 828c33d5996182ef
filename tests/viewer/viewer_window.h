// A Viewer with a real main window of class KIB_LM, its menu from the
// program's resources and its scroll bars, as WinMain sets them up; and
// pictures written for the tests.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/menu_bar.h"
#include "core/scroll_bar.h"
#include "formats/exif_reader.h"
#include "shell/frame_timer.h"
#include "surface/surface_engine.h"
#include "tests/support/desktop_lock.h"
#include "tests/support/fixtures.h"
#include "tests/support/message_pump.h"
#include "viewer/geometry_records.h"
#include "viewer/main_window.h"
#include "viewer/viewer.h"

namespace lmtest {

// The pattern every test picture carries: distinct in each pixel's colour.
inline std::uint32_t patternPixel(int x, int y) {
    return static_cast<std::uint32_t>(((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | ((x + y) & 0xFF));
}

// Writes a picture of the pattern as a 24-bit BMP (or with alpha = x as a
// 32-bit one); returns its path.
inline std::string writePatternPicture(const std::string& path, int width, int height, int withAlpha = 0) {
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(1, width, height, 1);
    Surface* s = engine.findSurface(1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s->pixels[y * width + x] = patternPixel(x, y) | (withAlpha ? static_cast<std::uint32_t>(x & 0xFF) << 24 : 0);
    engine.saveSurface(1, path.c_str(), withAlpha ? 32 : 24, nullptr);
    return path;
}

// The bytes of a file; empty when it cannot be read.
inline std::vector<unsigned char> fileBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    readWholeFile(path.c_str(), bytes);
    return bytes;
}

// The bytes of such a picture, for files a test makes by other calls.
inline std::vector<unsigned char> patternPictureBytes(int width, int height) {
    char temp[PATH_SIZE];
    if (makeTempFileName("lmp", temp) != 0) return {};
    std::string path = std::string(temp) + ".bmp";
    writePatternPicture(path, width, height);
    std::vector<unsigned char> bytes = fileBytes(path);
    DeleteFileA(path.c_str());
    DeleteFileA(temp);
    return bytes;
}

// A fixture copied over path (a read-only file there too); returns path.
inline std::string copyFixtureTo(const char* fixture, const std::string& path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    CopyFileA(fixturePath(fixture).c_str(), path.c_str(), FALSE);
    return path;
}

// The Exif Orientation of a JPEG file: 0 without the tag, -1 without Exif data.
inline int exifOrientationOf(const std::string& path) {
    ExifReader reader;
    KeyedList rows;
    if (reader.read(path.c_str(), nullptr, 0, &rows, EXIF_ENGLISH) != 0) return -1;
    return exifOrientation(rows);
}

// A clock the test sets: the viewer's load times, throttle and job times.
inline unsigned int& testNow() {
    static unsigned int now = 100000;
    return now;
}
inline unsigned int testClock() { return testNow(); }

const int FRESH_SETTINGS = 1;
const int KEPT_SETTINGS = 0;

class ViewerWindow {
public:
    // The program folder is scratch/view_<name>\, its settings file made
    // anew unless kept from an earlier window of the same name. A name is
    // one test's alone: the parts of the test program run side by side.
    explicit ViewerWindow(const char* name, MillisecondClock clock = millisecondTime,
                          int settings = FRESH_SETTINGS)
        : lock_() {
        GetCurrentDirectoryA(sizeof workingFolder_, workingFolder_);
        folder_ = scratchPath((std::string("view_") + name + "\\").c_str());
        CreateDirectoryA(folder_.c_str(), nullptr);
        if (settings == FRESH_SETTINGS) {
            std::string file = folder_ + "savedata\\system.sav";
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.c_str());
        }
        lstrcpynA(programFolderPath, folder_.c_str(), sizeof programFolderPath);
        appInstance = GetModuleHandleA(nullptr);
        registerMainWindowClass(appInstance);
        viewer_ = new Viewer(clock);
        viewerInstance = viewer_;
        createMainWindow(appInstance, 0, 0);
        ShowWindow(mainWindow, SW_SHOW);
        attachWindowParts(viewer_);
    }
    ~ViewerWindow() {
        // Nothing asks about edits when the test ends.
        viewer_->viewState().flags &= ~VS_MODIFIED;
        if (mainWindow && IsWindow(mainWindow)) DestroyWindow(mainWindow);
        pumpMessages();
        mainWindow = nullptr;
        viewerInstance = nullptr;
        delete viewer_;
        releaseWindowParts();
        // A test may move the working folder; later tests rely on it.
        SetCurrentDirectoryA(workingFolder_);
    }
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    Viewer& viewer() { return *viewer_; }
    SurfaceEngine& engine() { return *viewer_->surfaceEngine(); }
    ViewState& state() { return viewer_->viewState(); }
    const std::string& folder() const { return folder_; }
    std::string title() const {
        char text[1024] = {};
        GetWindowTextA(mainWindow, text, sizeof text);
        return text;
    }
    // A fixture copied (writable) into the window's folder under name; its path.
    std::string copyFixture(const char* fixture, const char* name) const {
        return copyFixtureTo(fixture, folder_ + name);
    }
    std::uint32_t viewPixel(int x, int y) { return engine().getPixel(SURFACE_VIEW, x, y) & 0xFFFFFF; }
    void check(int id, int on) { menuBar->setChecked(id, on); }

private:
    SharedDesktopLock lock_;  // the window takes the foreground
    char workingFolder_[MAX_PATH] = {};
    std::string folder_;
    Viewer* viewer_;
};

typedef std::vector<std::uint32_t> Pixels;

// Every pixel of a surface, rows top-down; empty for a missing id.
inline Pixels surfacePixels(SurfaceEngine& engine, int id) {
    const Surface* s = engine.findSurface(id);
    if (!s) return Pixels();
    return Pixels(s->pixels, s->pixels + s->width * s->height);
}

// A window with a picture of the pattern open (its alpha channel x with alpha).
struct PatternPictureWindow {
    ViewerWindow window;
    std::string path;
    PatternPictureWindow(const char* name, int width, int height, int alpha) : window(name) {
        path = writePatternPicture(window.folder() + "picture.bmp", width, height, alpha);
        opened = window.viewer().open(path.c_str(), -1, -1, nullptr);
    }
    Viewer& viewer() { return window.viewer(); }
    ViewState& state() { return window.state(); }
    SurfaceEngine& engine() { return window.engine(); }
    int opened;
};

// Made before the test's window: the desktop lock is held until the
// clipboard is emptied again, after the window is gone.
struct ClipboardEmptied {
    SharedDesktopLock lock;
    ~ClipboardEmptied() {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
};

// A bitmap of the depth given holding color(x, y), on the clipboard.
inline void putBitmap(int width, int height, int bits, const std::function<std::uint32_t(int, int)>& color) {
    HBITMAP bitmap = CreateBitmap(width, height, 1, bits, nullptr);
    ASSERT_TRUE(bitmap);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = color(x, y);
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(SetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS), height);
    ReleaseDC(nullptr, screen);
    BITMAP description = {};
    GetObjectA(bitmap, sizeof description, &description);
    ASSERT_EQ(description.bmBitsPixel, bits);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_TRUE(SetClipboardData(CF_BITMAP, bitmap));
    CloseClipboard();
}

// The record of a join of one file or of a folder's pictures on the sides given.
inline JoinParams joinRecord(int kind, const std::string& path, int sides) {
    JoinParams p = {};
    p.kind = kind;
    lstrcpynA(p.path, path.c_str(), sizeof p.path);
    p.sides = sides;
    return p;
}

}  // namespace lmtest
