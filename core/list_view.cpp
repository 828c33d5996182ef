/*
 * Wraps a report-style list view control and the small image list it draws from. Create the
 * control first, then add columns, then items, and fill the other cells by the index addItem
 * returned. Until create succeeds, the adding and text calls do nothing. The object owns both
 * handles and releases them in destroy, which create also runs first so it can be called again.
 */
#include "core/list_view.h"

static const int LIST_VIEW_ID = 100;
static const int ICON_COUNT = 4;

ListView::ListView() : window_(nullptr), images_(nullptr) {}

ListView::~ListView() { destroy(); }

int ListView::create(HINSTANCE instance, HWND parent, int x, int y, int width, int height) {
    destroy();
    window_ = CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, x, y,
                              width, height, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(LIST_VIEW_ID)),
                              instance, nullptr);
    if (!window_) return 1;
    // A zero mask in the set message replaces the whole extended style, so the current bits are
    // read and merged in.
    DWORD extended = static_cast<DWORD>(SendMessageA(window_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    SendMessageA(window_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 extended | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);

    images_ = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, ICON_COUNT, 0);
    // Icons are optional: without an image list the control stays usable and the call still
    // reports success.
    if (!images_) return 0;
    // The slots are reserved first so that a missing icon never shifts the others.
    ImageList_SetImageCount(images_, ICON_COUNT);
    // Array position is the image index that callers pass to addItem, so the order matters.
    HICON icons[ICON_COUNT] = {
        static_cast<HICON>(LoadImageA(instance, "IDR_ICON_STAR_G_S", IMAGE_ICON, 16, 16, 0)),
        static_cast<HICON>(LoadImageA(instance, "IDR_ICON_STAR_G", IMAGE_ICON, 16, 16, 0)),
        LoadIconA(nullptr, MAKEINTRESOURCEA(32515)),  // IDI_EXCLAMATION
        LoadIconA(nullptr, MAKEINTRESOURCEA(32514)),  // IDI_QUESTION
    };
    for (int i = 0; i < ICON_COUNT; i++) {
        if (!icons[i]) continue;
        ImageList_ReplaceIcon(images_, i, icons[i]);
        // The first two were loaded without LR_SHARED and belong to this code; the system icons
        // are shared and must not be destroyed.
        if (i < 2) DestroyIcon(icons[i]);  // the image list keeps its own copy
    }
    SendMessageA(window_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
    return 0;
}

void ListView::addColumn(const char* text, int width, int subItem) {
    if (!window_) return;
    HWND header = reinterpret_cast<HWND>(SendMessageA(window_, LVM_GETHEADER, 0, 0));
    // The current column count is the insert position, so new columns land at the right end. A
    // failed count of -1 becomes 0 below.
    int count = header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = const_cast<char*>(text);
    column.iSubItem = subItem;
    SendMessageA(window_, LVM_INSERTCOLUMNA, count < 0 ? 0 : count,
                 reinterpret_cast<LPARAM>(&column));
}

int ListView::addItem(const char* text, int image) {
    if (!window_) return -1;
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // Using the item count as the index appends the row: with three rows present, the new one asks
    // for index 3.
    item.iItem = static_cast<int>(SendMessageA(window_, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<char*>(text);
    // Said outright: an item given no image would show image 0.
    item.iImage = image != 0 ? image : I_IMAGENONE;
    return static_cast<int>(SendMessageA(window_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

// The item is a row index and subItem 0 is the row's own label, so further columns start at 1.
void ListView::setItemText(int item, int subItem, const char* text) {
    if (!window_) return;
    LVITEMA sub = {};
    sub.iSubItem = subItem;
    sub.pszText = const_cast<char*>(text);
    SendMessageA(window_, LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&sub));
}

void ListView::destroy() {
    if (window_) {
        // Taken back first: the list view would otherwise delete the list as well.
        SendMessageA(window_, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
        DestroyWindow(window_);
        window_ = nullptr;
    }
    if (images_) {
        ImageList_Destroy(images_);
        images_ = nullptr;
    }
}
