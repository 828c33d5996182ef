// A save that ends while the window is out of sight (minimised, or behind
// another window), where the frame tick stands still: its end is collected at
// once, the title loses its mark, and a close that the save held (the close
// box, or Close All in another copy) is carried out, all in the program's own
// message loop and without the window coming to the front first.
#include <gtest/gtest.h>

#include <windows.h>
#include <process.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/process_objects.h"
#include "tests/support/fixtures.h"
#include "tests/viewer/viewer_window.h"

namespace {

using lmtest::ViewerWindow;

HANDLE saveGate = nullptr;
void holdSave() { WaitForSingleObject(saveGate, 30000); }

// What the main window is told while the loop runs.
struct Watch {
    WNDPROC proc = nullptr;
    bool looping = false;                    // the program's loop runs
    std::vector<std::string> titlesAtClose;  // the title as each WM_CLOSE came
    bool activatedBeforeTheEnd = false;      // activated in the loop while the save was not yet collected
};
Watch watch;

LRESULT CALLBACK watchingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && watch.looping && viewerInstance &&
        viewerInstance->isBusy())
        watch.activatedBeforeTheEnd = true;
    if (message == WM_CLOSE) {
        char text[1024] = {};
        GetWindowTextA(window, text, sizeof text);
        watch.titlesAtClose.push_back(text);
    }
    return CallWindowProcA(watch.proc, window, message, wParam, lParam);
}

// Ends the loop where a fault would leave it waiting for ever: once the save
// has written its file, nothing is left in the queue and the window is still
// there a good while after.
struct Guard {
    std::function<bool()> written;
    DWORD quietSince = 0;
    bool gaveUp = false;
};
Guard guard;
const DWORD QUIET_LIMIT = 5000;

void CALLBACK guardTick(HWND, UINT, UINT_PTR, DWORD) {
    const DWORD now = GetTickCount();
    if (!guard.written() || HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE)) != 0) {
        guard.quietSince = now;
        return;
    }
    if (now - guard.quietSince < QUIET_LIMIT || guard.gaveUp) return;
    guard.gaveUp = true;
    PostQuitMessage(0);
}

// Another copy's Close All: its WM_CLOSE comes from another thread.
unsigned __stdcall closeFromAnotherCopy(void* window) {
    SendMessageA(static_cast<HWND>(window), WM_CLOSE, 0, 0);
    return 0;
}

struct OutOfSight {
    const char* what;
    std::function<void(HWND other)> hide;  // other: a window of the program's own
    std::function<bool(HWND other)> hidden;
};

struct Close {
    const char* what;
    bool fromAnotherCopy;
};

TEST(JobEndOutOfSight, ASaveEndsAndItsHeldCloseIsCarriedOutWithoutTheWindowInFront) {
    const OutOfSight placements[] = {
        {"minimised", [](HWND) { ShowWindow(mainWindow, SW_MINIMIZE); },
         [](HWND) { return IsIconic(mainWindow) != FALSE; }},
        {"behind another window",
         [](HWND other) {
             ShowWindow(other, SW_SHOW);
             SetForegroundWindow(other);
             SetActiveWindow(other);
         },
         [](HWND other) { return GetForegroundWindow() == other && GetActiveWindow() == other; }},
    };
    const Close closes[] = {{"the close box", false}, {"Close All in another copy", true}};
    for (const OutOfSight& placement : placements) {
        for (const Close& close : closes) {
            SCOPED_TRACE(std::string(placement.what) + ", " + close.what);
            ViewerWindow w("job_end_out_of_sight");
            HWND window = mainWindow;
            const std::string path = w.copyFixture("quad.png", "quad.png");
            const std::vector<unsigned char> before = lmtest::fileBytes(path);
            ASSERT_FALSE(before.empty());
            ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
            w.viewer().setModified(1);
            ASSERT_EQ(w.title().rfind("* ", 0), 0u) << w.title();
            HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
            ASSERT_TRUE(other);

            saveGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            saveWorkerHold = holdSave;
            ASSERT_EQ(w.viewer().save(nullptr, 0), 0);
            // A focus event of the window's own showing may come late on a
            // loaded machine and take the front back: hide until it holds.
            EXPECT_TRUE(lmtest::waitUntil([&] {
                if (placement.hidden(other)) return true;
                placement.hide(other);
                return false;
            }));
            lmtest::pumpMessages();
            EXPECT_TRUE(placement.hidden(other));
            EXPECT_EQ(tickEnabled, 0) << "the frame tick still runs";

            HANDLE copy = nullptr;
            if (close.fromAnotherCopy)
                copy = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, closeFromAnotherCopy, window, 0, nullptr));
            else
                PostMessageA(window, WM_CLOSE, 0, 0);
            EXPECT_TRUE(lmtest::waitUntil(isClosePending)) << "the close was not held by the save";

            watch = Watch();
            watch.proc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchingProc)));
            guard = Guard();
            guard.written = [&] { return lmtest::fileBytes(path) != before; };
            guard.quietSince = GetTickCount();
            UINT_PTR timer = SetTimer(nullptr, 0, 20, guardTick);
            SetEvent(saveGate);
            MSG msg = {};
            watch.looping = true;
            runMessageLoop(nullptr, msg);
            watch.looping = false;
            KillTimer(nullptr, timer);
            if (copy) {
                WaitForSingleObject(copy, INFINITE);
                CloseHandle(copy);
            }
            saveWorkerHold = nullptr;
            CloseHandle(saveGate);
            DestroyWindow(other);
            lmtest::pumpMessages();

            EXPECT_FALSE(guard.gaveUp) << "the loop waited for ever with the window open";
            EXPECT_NE(lmtest::fileBytes(path), before) << "the save wrote nothing";
            EXPECT_FALSE(watch.titlesAtClose.empty()) << "no close came while the loop ran";
            if (!watch.titlesAtClose.empty())
                EXPECT_NE(watch.titlesAtClose.back().rfind("* ", 0), 0u)
                    << "the close was carried out under the title " << watch.titlesAtClose.back();
            EXPECT_FALSE(IsWindow(window)) << "the close the save held was not carried out";
            EXPECT_FALSE(watch.activatedBeforeTheEnd) << "the window came to the front before the save's end was seen";
            EXPECT_EQ(isClosePending(), 0);
            EXPECT_EQ(backgroundJobCount(), 0);
        }
    }
}

}  // namespace
