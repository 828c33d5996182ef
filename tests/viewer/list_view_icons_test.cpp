// The list view of the information dialogs finds its two star icons among the
// program's resources: the gold star of the heading rows and the pale one of
// the first slot land in the image list as star shapes, not as blank slots.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "core/list_view.h"

namespace {

// Checks the star images by reading their pixels back from the list view's own image list. The
// test first loads both icons by resource name, then creates a list view under a hidden parent
// window and fetches its small image list. readSlot turns one image into a SlotPixels summary: how
// many pixels are opaque, their mean colour, and whether the corners are clear. The expectations
// work on that summary, so they accept any artwork of roughly the right shape and tint.
struct SlotPixels {
    int opaque = 0;  // pixels the mask lets through
    double red = 0, green = 0, blue = 0;  // their mean colour
    bool cornersClear = false;
};

// Reads one image of the list through its colour and mask bitmaps.
SlotPixels readSlot(HIMAGELIST images, int index) {
    SlotPixels slot;
    IMAGEINFO info = {};
    // A failed query returns the default slot, whose zero count and unclear corners fail the star
    // checks.
    if (!ImageList_GetImageInfo(images, index, &info)) return slot;
    int width = info.rcImage.right - info.rcImage.left, height = info.rcImage.bottom - info.rcImage.top;
    auto read = [&](HBITMAP bitmap, std::vector<uint32_t>& out) {
        BITMAP whole = {};
        GetObjectA(bitmap, sizeof whole, &whole);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = whole.bmWidth;
        // A negative height asks for top-down rows, so row y starts at y * width and matches the
        // coordinates in rcImage.
        bi.bmiHeader.biHeight = -whole.bmHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        // The buffer starts as zeros, which count as opaque in the mask, so a failed read cannot
        // pass for clear corners.
        out.assign(static_cast<size_t>(whole.bmWidth) * whole.bmHeight, 0);
        HDC dc = GetDC(nullptr);
        GetDIBits(dc, bitmap, 0, whole.bmHeight, out.data(), &bi, DIB_RGB_COLORS);
        ReleaseDC(nullptr, dc);
        return whole.bmWidth;
    };
    std::vector<uint32_t> colour, mask;
    int colourStride = read(info.hbmImage, colour);
    int maskStride = read(info.hbmMask, mask);
    auto clear = [&](int x, int y) {
        // A set mask bit means transparent and reads back as white; the AND drops the unused high
        // byte.
        return (mask[(info.rcImage.top + y) * maskStride + info.rcImage.left + x] & 0xFFFFFF) != 0;
    };
    slot.cornersClear = clear(0, 0) && clear(width - 1, 0) && clear(0, height - 1) && clear(width - 1, height - 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (clear(x, y)) continue;
            uint32_t c = colour[(info.rcImage.top + y) * colourStride + info.rcImage.left + x];
            slot.red += (c >> 16) & 0xFF;
            slot.green += (c >> 8) & 0xFF;
            slot.blue += c & 0xFF;
            ++slot.opaque;
        }
    }
    // Without an opaque pixel the means stay 0 instead of dividing by zero.
    if (slot.opaque) {
        slot.red /= slot.opaque;
        slot.green /= slot.opaque;
        slot.blue /= slot.opaque;
    }
    return slot;
}

TEST(ListViewIcons, BothStarIconsComeFromTheProgramsResources) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    for (const char* name : {"IDR_ICON_STAR_G_S", "IDR_ICON_STAR_G"}) {
        HANDLE icon = LoadImageA(instance, name, IMAGE_ICON, 16, 16, 0);
        EXPECT_NE(icon, nullptr) << name;
        // Loaded without LR_SHARED, so the icon is the test's to destroy.
        if (icon) DestroyIcon(static_cast<HICON>(icon));
    }

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(parent, nullptr);
    ListView view;
    ASSERT_EQ(view.create(instance, parent, 0, 0, 280, 180), 0);
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(view.window(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(ImageList_GetImageCount(images), 4);

    SlotPixels pale = readSlot(images, 0), gold = readSlot(images, 1);
    for (const SlotPixels* star : {&pale, &gold}) {
        SCOPED_TRACE(star == &pale ? "slot 0, IDR_ICON_STAR_G_S" : "slot 1, IDR_ICON_STAR_G");
        EXPECT_TRUE(star->cornersClear) << "a star leaves the corners of its square clear";
        // The two bounds reject a blank slot, which counts 0, and a solid 16 x 16 square, which
        // counts 256.
        EXPECT_GT(star->opaque, 40);
        EXPECT_LT(star->opaque, 200);
    }
    EXPECT_GT(gold.red - gold.blue, 60) << "the heading rows' star is gold";
    EXPECT_GT(pale.blue, 150) << "the first slot's star is pale";
    // A mean of red 200 and blue 220 gives -20 and passes; red 220 and blue 160 gives 60 and fails
    // as too yellow.
    EXPECT_LT(pale.red - pale.blue, 30) << "the first slot's star is pale";

    // The view goes first, because destroying the parent would also destroy its child windows.
    view.destroy();
    DestroyWindow(parent);
}

}  // namespace
