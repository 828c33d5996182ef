// The report-style list view of the information dialogs, with its fixed icons:
// 0 and 1 the two star icons of the program's resources, 2 the exclamation and
// 3 the question icon of the system.
#pragma once

#include <windows.h>
#include <commctrl.h>

class ListView {
public:
    ListView();
    ~ListView();
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;

    // A child list view with control id 100. 0 success, 1 failure.
    int create(HINSTANCE instance, HWND parent, int x, int y, int width, int height);
    void addColumn(const char* text, int width, int subItem);
    // Image 0 is taken as "no image". Returns the new item's index, -1 on failure.
    int addItem(const char* text, int image);
    void setItemText(int item, int subItem, const char* text);
    void destroy();
    HWND window() const { return window_; }

private:
    HWND window_;
    HIMAGELIST images_;
};
