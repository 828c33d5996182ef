/*
 * Translates the stored action numbers into dialog texts and menu commands, and runs the action of
 * a mouse slot through the viewer's own command handler.
 */
#include "viewer/mouse_actions.h"

#include "resources/resource.h"
#include "viewer/viewer.h"

namespace {

struct MouseAction {
    const char* name;
    int command;
};

// The row number is the action number kept in the settings, so a row inserted in the middle would
// change stored assignments. Rows 13 and 14 must match the two scroll constants.
const MouseAction MOUSE_ACTIONS[MOUSE_ACTION_COUNT] = {
    {"なし", 0},
    {"[ファイル]　開く - 前のファイル", IDM_FILE_OPEN_PREVIOUS},
    {"[ファイル]　開く - 次のファイル", IDM_FILE_OPEN_NEXT},
    {"[ファイル]　終了", IDM_FILE_EXIT},
    {"[表示]　OSD - カーソル情報", IDM_VIEW_CURSOR_INFO},
    {"[表示]　OSD - PiP", IDM_VIEW_PIP},
    {"[表示]　OSD - ヒストグラム", IDM_VIEW_HISTOGRAM},
    {"[表示]　OSD - ファイル情報", IDM_VIEW_FILE_INFO},
    {"[表示]　OSD - 撮影情報", IDM_VIEW_CAMERA_INFO},
    {"[表示]　拡大・縮小 - 拡大", IDM_ZOOM_IN},
    {"[表示]　拡大・縮小 - 拡大 (少し)", IDM_ZOOM_IN_STEP},
    {"[表示]　拡大・縮小 - 縮小 (少し)", IDM_ZOOM_OUT_STEP},
    {"[表示]　拡大・縮小 - 縮小", IDM_ZOOM_OUT},
    {"スクロール - 一番上へ", 0},
    {"スクロール - 一番下へ", 0},
};

}  // namespace

const char* mouseActionName(int action) {
    return action >= 0 && action < MOUSE_ACTION_COUNT ? MOUSE_ACTIONS[action].name : nullptr;
}

int mouseActionCommand(int action) {
    return action >= 0 && action < MOUSE_ACTION_COUNT ? MOUSE_ACTIONS[action].command : 0;
}

// Answers 0 for an unknown slot or one set to no action, else 1.
int Viewer::runMouseAction(int slot) {
    if (slot < 0 || slot >= MOUSE_SLOT_COUNT) return 0;
    int action = settings_.mouseActions[slot];
    if (action == 0) return 0;
    // Takes the same path as a menu choice: a slot holding 2 runs IDM_FILE_OPEN_NEXT. The scroll
    // actions have command 0 and are called directly.
    if (int command = mouseActionCommand(action)) onCommand(MAKEWPARAM(command, 0));
    else if (action == MOUSE_ACTION_SCROLL_TOP || action == MOUSE_ACTION_SCROLL_BOTTOM) scrollToTopOrBottom(action);
    return 1;
}
