// The pixel work of the skinned dialogs: pictures loaded from the image
// archive and freed with the dialog's pair, a background copied at its own
// size and stretched otherwise, and the button frame of each state, a
// disabled button being the normal frame lightened.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <vector>

#include "shell/dialog_skin.h"
#include "surface/surface_engine.h"
#include "tests/support/desktop_lock.h"

namespace {

std::vector<unsigned char> readArchive() {
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(LM_IMAGE_ARCHIVE_PATH, "rb")) {
        unsigned char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

void fillRect(SurfaceEngine& engine, int id, int y0, int y1, uint32_t colour) {
    Surface* s = engine.findSurface(id);
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < s->width; ++x) s->pixels[y * s->width + x] = colour;
}

// 1 when every pixel of the surface has the colour in its RGB bytes.
int allRgb(SurfaceEngine& engine, int id, uint32_t rgb) {
    Surface* s = engine.findSurface(id);
    if (!s) return 0;
    for (int i = 0; i < s->width * s->height; ++i)
        if ((s->pixels[i] & 0xFFFFFF) != rgb) return 0;
    return 1;
}

TEST(DialogSkin, PairsFollowTheFirstPicture) {
    const int cases[][2] = {{40, 70}, {44, 72}, {52, 74}, {55, 76}, {41, -1}, {0, -1}, {70, -1}};
    for (const auto& c : cases) EXPECT_EQ(skinBackgroundSurface(c[0]), c[1]) << c[0];
}

TEST(DialogSkin, PicturesLoadFromTheArchiveAndLeaveWithTheirPair) {
    std::vector<unsigned char> archive = readArchive();
    ASSERT_FALSE(archive.empty()) << LM_IMAGE_ARCHIVE_PATH;
    SurfaceEngine engine(0, 0, 32);
    // The new-picture dialog: background 361 x 200 and two 88 x 63 button strips.
    ASSERT_EQ(loadSkinPictures(engine, archive.data(), static_cast<unsigned>(archive.size()), 40, 3, 5), 0);
    ASSERT_NE(engine.findSurface(40), nullptr);
    EXPECT_EQ(engine.findSurface(40)->width, 361);
    EXPECT_EQ(engine.findSurface(40)->height, 200);
    EXPECT_EQ(engine.findSurface(41)->height, 63);
    EXPECT_EQ(engine.findSurface(42)->width, 88);
    engine.createSurface(70, 10, 10, 1);
    engine.createSurface(71, 10, 10, 1);
    engine.createSurface(43, 10, 10, 1);
    freeSkinSurfaces(engine, 40, 3);
    for (int id : {40, 41, 42, 70, 71}) EXPECT_EQ(engine.findSurface(id), nullptr) << id;
    EXPECT_NE(engine.findSurface(43), nullptr);

    // The effect dialog's pictures have a pair of their own.
    ASSERT_EQ(loadSkinPictures(engine, archive.data(), static_cast<unsigned>(archive.size()), 52, 3, 50), 0);
    engine.createSurface(74, 10, 10, 1);
    freeSkinSurfaces(engine, 52, 3);
    EXPECT_EQ(engine.findSurface(52), nullptr);
    EXPECT_EQ(engine.findSurface(74), nullptr);
}

TEST(DialogSkin, DamagedArchivesLoadNothingFurther) {
    std::vector<unsigned char> archive = readArchive();
    ASSERT_FALSE(archive.empty());
    SurfaceEngine engine(0, 0, 32);
    std::vector<unsigned char> garbage(4096, 0x5A);
    EXPECT_EQ(loadSkinPictures(engine, garbage.data(), static_cast<unsigned>(garbage.size()), 40, 1, 0), 1);
    EXPECT_EQ(loadSkinPictures(engine, nullptr, 0, 40, 1, 0), 1);
    // Entries past the archive's 71.
    EXPECT_EQ(loadSkinPictures(engine, archive.data(), static_cast<unsigned>(archive.size()), 40, 3, 70), 1);
    EXPECT_EQ(engine.findSurface(41), nullptr);
}

TEST(DialogSkin, BackgroundIsCopiedAtItsSizeAndStretchedOtherwise) {
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(40, 6, 4, 1);
    Surface* picture = engine.findSurface(40);
    for (int i = 0; i < 24; ++i) picture->pixels[i] = 0xFF000000u | (i * 0x0A0B0C);
    ASSERT_EQ(composeSkinBackground(engine, 70, 40, 6, 4), 0);
    Surface* background = engine.findSurface(70);
    ASSERT_NE(background, nullptr);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(background->pixels[i] & 0xFFFFFF, picture->pixels[i] & 0xFFFFFF) << i;

    // Another client size: a surface of that size made once, the picture stretched into it.
    engine.createSurface(41, 5, 5, 1);
    fillRect(engine, 41, 0, 5, 0xFF336699u);
    ASSERT_EQ(composeSkinBackground(engine, 72, 41, 17, 9), 0);
    EXPECT_EQ(engine.findSurface(72)->width, 17);
    EXPECT_EQ(engine.findSurface(72)->height, 9);
    EXPECT_TRUE(allRgb(engine, 72, 0x336699));

    // Without its picture the background stays as it was.
    fillRect(engine, 72, 0, 9, 0xFF010203u);
    EXPECT_EQ(composeSkinBackground(engine, 72, 45, 17, 9), 1);
    EXPECT_TRUE(allRgb(engine, 72, 0x010203));
}

TEST(DialogSkin, ButtonStatesPickTheirFrame) {
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(41, 12, 30, 1);
    fillRect(engine, 41, 0, 10, 0xFF102030u);   // normal
    fillRect(engine, 41, 10, 20, 0xFF405060u);  // focused
    fillRect(engine, 41, 20, 30, 0xFFE0F0FAu);  // pressed
    struct Case {
        unsigned state;
        int w, h;
        uint32_t rgb;
    } cases[] = {
        {0, 12, 10, 0x102030},
        {ODS_FOCUS, 12, 10, 0x405060},
        {ODS_SELECTED, 12, 10, 0xE0F0FA},
        {ODS_SELECTED | ODS_FOCUS, 12, 10, 0xE0F0FA},
        {ODS_DISABLED, 12, 10, 0x708090},                 // normal + 96 a channel
        {ODS_DISABLED | ODS_FOCUS, 12, 10, 0x708090},
        {0, 30, 17, 0x102030},                            // stretched
        {ODS_SELECTED, 30, 17, 0xE0F0FA},
        {ODS_DISABLED, 30, 17, 0x708090},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(composeSkinButton(engine, 71, 41, c.w, c.h, c.state), 0);
        Surface* button = engine.findSurface(71);
        ASSERT_EQ(button->width, c.w);
        ASSERT_EQ(button->height, c.h);
        if (c.w == 12) {
            EXPECT_TRUE(allRgb(engine, 71, c.rgb)) << std::hex << c.state;
        } else {
            // Stretched: the filter may blend the next frame into the edge rows.
            EXPECT_EQ(button->pixels[(c.h / 2) * c.w + c.w / 2] & 0xFFFFFF, c.rgb) << std::hex << c.state;
        }
    }
    // Lightening stops at white.
    fillRect(engine, 41, 0, 10, 0xFFF0A0C0u);
    ASSERT_EQ(composeSkinButton(engine, 71, 41, 12, 10, ODS_DISABLED), 0);
    EXPECT_TRUE(allRgb(engine, 71, 0xFFFFFF));
    // Without a strip the button is left blank.
    EXPECT_EQ(composeSkinButton(engine, 71, 49, 12, 10, 0), 1);
    EXPECT_TRUE(allRgb(engine, 71, 0));
}

// A dialog with the two skin buttons, made from a template in memory.
std::vector<WORD> skinButtonTemplate() {
    std::vector<WORD> t;
    auto dword = [&t](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    dword(WS_POPUP | WS_CAPTION);  // style
    dword(0);                      // extended style
    t.push_back(2);                // items
    t.push_back(0); t.push_back(0); t.push_back(120); t.push_back(60);
    t.push_back(0); t.push_back(0); t.push_back(0);  // no menu, default class, no title
    const int ids[2] = {SKIN_OK, SKIN_CANCEL};
    for (int i = 0; i < 2; ++i) {
        while (t.size() % 2) t.push_back(0);  // DWORD alignment of each item
        dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW);
        dword(0);
        t.push_back(static_cast<WORD>(10 + 55 * i)); t.push_back(30); t.push_back(45); t.push_back(14);
        t.push_back(static_cast<WORD>(ids[i]));
        t.push_back(0xFFFF); t.push_back(0x0080);  // button
        t.push_back(0);                            // no text
        t.push_back(0);                            // no creation data
    }
    return t;
}

int okPresses = 0;

INT_PTR CALLBACK keysDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND) return FALSE;
    if (handleSkinKeys(dialog, wParam)) return TRUE;
    if (LOWORD(wParam) == SKIN_OK) {
        ++okPresses;
        return TRUE;
    }
    return FALSE;
}

TEST(DialogSkin, EnterPressesTheFocusedButtonAndEscapeCancels) {
    lmtest::SharedDesktopLock desktop;  // the dialogs are shown and take the focus
    std::vector<WORD> t = skinButtonTemplate();
    struct Case {
        int focus;  // control with the keyboard focus
        int command;
        int okPressed;
        int ended;
    } cases[] = {
        {SKIN_OK, IDOK, 1, 0},
        {SKIN_CANCEL, IDOK, 0, 1},
        {SKIN_OK, IDCANCEL, 0, 1},
        {SKIN_OK, SKIN_CANCEL, 0, 1},
    };
    for (const Case& c : cases) {
        HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                                 reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), nullptr,
                                                 keysDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        SetFocus(GetDlgItem(dialog, c.focus));
        okPresses = 0;
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(c.command, BN_CLICKED), 0);
        EXPECT_EQ(okPresses, c.okPressed) << c.focus << " " << c.command;
        // EndDialog hides a dialog made without a loop of its own.
        EXPECT_EQ(IsWindowVisible(dialog) ? 0 : 1, c.ended) << c.focus << " " << c.command;
        DestroyWindow(dialog);
    }
}

}  // namespace
