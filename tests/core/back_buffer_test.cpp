// Pixels drawn into the back buffer come back unchanged, fonts get the pixel
// height of their point size, and text and bitmaps survive the clipboard.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/back_buffer.h"
#include "core/clipboard.h"
#include "core/gdi_font.h"
#include "tests/core/test_window.h"

namespace {

// Blue depends on both coordinates, green on the row and red on the column, so swapped rows,
// columns or channels show up as a mismatch. At 13 by 7, the largest size used here, blue peaks at
// 210 and no value wraps.
std::vector<unsigned char> pattern(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 17 + y);  // B
            p[1] = static_cast<unsigned char>(y * 29 + 3);  // G
            p[2] = static_cast<unsigned char>(200 - x * 5);  // R
            p[3] = 255;
        }
    return pixels;
}

// Compares colours only: the display bitmap keeps no alpha.
void expectSameColours(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    // A failed ASSERT leaves just this helper, not the calling test; here it keeps the loop from
    // reading past the end of b.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i += 4)
        ASSERT_TRUE(a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) << "pixel " << i / 4;
}

TEST(BackBuffer, ThirtyTwoBitPixelsReadBackAsWritten) {
    lmtest::TestWindow window("LmBufferTest", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
    BackBuffer buffer(window.handle());
    ASSERT_EQ(buffer.create(13, 7, 32, 0, 0), 0);
    int width = 0, height = 0;
    buffer.getSize(&width, &height);
    EXPECT_EQ(width, 13);
    EXPECT_EQ(height, 7);
    EXPECT_EQ(buffer.bitsPerPixel(), 32);

    std::vector<unsigned char> written = pattern(13, 7);
    buffer.drawPixels(written.data(), 13, 7);
    // The filler differs from the pattern, so a read that wrote nothing would fail the comparison.
    std::vector<unsigned char> read(written.size(), 0xAA);
    ASSERT_EQ(buffer.readPixels(read.data()), 0);
    expectSameColours(written, read);  // the first row stays the first: top-down both ways
}

TEST(BackBuffer, MarginsKeepTheBorderFree) {
    lmtest::TestWindow window("LmBufferTest", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
    BackBuffer buffer(window.handle());
    // The last two arguments are the margins, 2 columns at each side and 1 row at top and bottom,
    // which leaves 4 by 4 pixels to draw on.
    ASSERT_EQ(buffer.create(8, 6, 32, 2, 1), 0);
    std::vector<unsigned char> white(8 * 6 * 4, 255);
    buffer.drawPixels(white.data(), 8, 6);
    std::vector<unsigned char> read(white.size());
    ASSERT_EQ(buffer.readPixels(read.data()), 0);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) {
            bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
            // One channel is enough, since the drawn pixels are white and the border is expected
            // to be black.
            EXPECT_EQ(read[(y * 8 + x) * 4 + 1], inside ? 255 : 0) << x << "," << y;
        }
}

TEST(BackBuffer, AttachedBitmapGivesItsSizeAndIsNotDeleted) {
    lmtest::TestWindow window("LmBufferTest", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
    HDC screen = GetDC(nullptr);
    // Made from the screen's context because a fresh memory context would give a monochrome
    // bitmap, and the depth check below expects at least 24 bits.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 21, 9);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(bitmap, nullptr);
    {
        // The inner scope destroys the buffer before the bitmap is examined again.
        BackBuffer buffer(window.handle());
        ASSERT_EQ(buffer.attach(bitmap), 0);
        int width = 0, height = 0;
        buffer.getSize(&width, &height);
        EXPECT_EQ(width, 21);
        EXPECT_EQ(height, 9);
        EXPECT_GE(buffer.bitsPerPixel(), 24);
    }
    BITMAP still = {};
    // GetObjectA returns 0 for a deleted handle, so a nonzero result shows that the bitmap
    // outlived the buffer. The test still owns it and deletes it itself.
    EXPECT_NE(GetObjectA(bitmap, sizeof still, &still), 0) << "released without deleting";
    DeleteObject(bitmap);

    BackBuffer none(window.handle());
    EXPECT_EQ(none.attach(nullptr), 1);
}

TEST(GdiFont, PointSizeBecomesPixelsAtNinetySixDotsPerInch) {
    // A point is 1/72 inch: 12 * 96 / 72 = 16. For 11 points the exact value is 14.67, which must
    // round to 15 and not be cut to 14.
    EXPECT_EQ(pointsToPixels(nullptr, 12, 0), 16);
    EXPECT_EQ(pointsToPixels(nullptr, 12, 1), 16) << "no device: 96 dots per inch";
    EXPECT_EQ(pointsToPixels(nullptr, 11, 0), 15);

    HDC dc = CreateCompatibleDC(nullptr);
    GdiFont font(nullptr, 0);
    ASSERT_EQ(font.create(dc, "Arial", 12, 600, 1, VARIABLE_PITCH | FF_SWISS, 900, ANSI_CHARSET), 0);
    EXPECT_EQ(font.pixelHeight(), 16);
    LOGFONTA lf = {};
    ASSERT_NE(GetObjectA(font.handle(), sizeof lf, &lf), 0);
    // A negative height asks GDI for the character height without internal leading; a positive one
    // would mean the whole cell.
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(lf.lfWeight, 600);
    EXPECT_EQ(lf.lfItalic, 1);
    // Tenths of a degree, so 900 is a quarter turn.
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, 900);
    EXPECT_STREQ(lf.lfFaceName, "Arial");

    // Taken after create, so it is the font that restore has to bring back.
    HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
    EXPECT_NE(before, font.handle()) << "create puts the previous font back";
    font.select(dc);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font.handle());
    font.restore(dc);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), before);
    DeleteDC(dc);
}

// Returns a marker text instead of failing, so the calling test's comparison shows which step went
// wrong.
std::string clipboardText(HWND owner) {
    std::string text;
    if (!OpenClipboard(owner)) return "(cannot open)";
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data) {
        const char* bytes = static_cast<const char*>(GlobalLock(data));
        // Copied while the clipboard is open: the memory belongs to the clipboard and must not be
        // used after CloseClipboard.
        if (bytes) text = bytes;
        GlobalUnlock(data);
    } else {
        text = "(none)";
    }
    CloseClipboard();
    return text;
}

TEST(Clipboard, TextRoundTripsAndEmptyTextLeavesTheClipboardAlone) {
    // The clipboard is shared by all programs of the session. Declared before the window, the lock
    // is released after the window is gone.
    lmtest::SharedDesktopLock lock;
    lmtest::TestWindow window("LmClipTest", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
    const char* text = "12, 34, \x8D\xC0\x95\x57";  // a Shift_JIS word at the end
    ASSERT_EQ(copyTextToClipboard(window.handle(), text), 0);
    EXPECT_EQ(clipboardText(window.handle()), text);
    // Besides the result 1, the earlier text must still be there, so the empty text may not clear
    // the clipboard first.
    EXPECT_EQ(copyTextToClipboard(window.handle(), ""), 1);
    EXPECT_EQ(clipboardText(window.handle()), text);

    int width = -1, height = -1;
    EXPECT_EQ(clipboardBitmapSize(window.handle(), &width, &height), 1) << "text is no bitmap";
}

TEST(Clipboard, BitmapRoundTripsWithItsSizeAndPixels) {
    lmtest::SharedDesktopLock lock;
    lmtest::TestWindow window("LmClipTest", nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
    std::vector<unsigned char> written = pattern(5, 3);
    {
        // This buffer is gone before the clipboard is read, so the pasted bitmap has to hold up
        // without it.
        BackBuffer buffer(window.handle());
        ASSERT_EQ(buffer.create(5, 3, 32, 0, 0), 0);
        buffer.drawPixels(written.data(), 5, 3);
        HBITMAP bitmap = buffer.takeBitmap();
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(putBitmapOnClipboard(window.handle(), bitmap), 0);
    }
    int width = 0, height = 0;
    ASSERT_EQ(clipboardBitmapSize(window.handle(), &width, &height), 0);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);

    ASSERT_TRUE(OpenClipboard(window.handle()));
    // The handle stays the clipboard's property, so the pixels are read before CloseClipboard and
    // the bitmap is not deleted here.
    HBITMAP pasted = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    std::vector<unsigned char> read;
    if (pasted) {
        BackBuffer buffer(window.handle());
        EXPECT_EQ(buffer.attach(pasted), 0);
        EXPECT_EQ(buffer.bitsPerPixel(), 32);
        read.resize(written.size());
        EXPECT_EQ(buffer.readPixels(read.data()), 0);
    }
    CloseClipboard();
    // Checked only now because a failed ASSERT returns at once and would have left the clipboard
    // open. It also stops the test before an empty read is compared.
    ASSERT_NE(pasted, nullptr);
    expectSameColours(written, read);
}

}  // namespace
