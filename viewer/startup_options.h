// What the program's command-line items ask for at start: a windowless tool
// mode, full screen, and an archive entry of the first item.
#pragma once

class KeyedList;

enum ToolMode {
    TOOL_MODE_NONE = 0,
    TOOL_MODE_SCRIPT_COMPILE = 1,  // "/nux" among exactly 3 items
    TOOL_MODE_PACK = 2,            // "/hbx" among exactly 4 items
    TOOL_MODE_BINARY_TO_TEXT = 3,  // "/b2t" among exactly 2 items
};

struct StartupOptions {
    int toolMode;
    int fullScreen;    // "/f"
    int archiveIndex;  // "/a<n>": n; -1 without
    int loadMode;      // 0 with "/a<n>", else -1
};

// Walks the items (strings) from the first to the last. A tool switch is
// only one with its exact item count; the first such ends the walk.
StartupOptions readStartupOptions(const KeyedList& items);

// Item n of the list, or null.
const char* startupItem(const KeyedList& items, int n);
