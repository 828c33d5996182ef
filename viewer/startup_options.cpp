/*
 * Reduces the command-line items to one options record in a single forward walk. A tool switch
 * counts only with its exact number of items and ends the walk at once, so later items go unread
 * while options set before it stay.
 */
#include "viewer/startup_options.h"

#include <cstdlib>
#include <cstring>

#include "core/keyed_list.h"

const char* startupItem(const KeyedList& items, int n) {
    int i = 0;
    for (KeyedListNode* node = items.head(); node; node = node->next, ++i)
        if (i == n) return static_cast<const char*>(node->data);
    return nullptr;
}

StartupOptions readStartupOptions(const KeyedList& items) {
    StartupOptions options = {TOOL_MODE_NONE, 0, -1, -1};
    int count = items.count();
    for (KeyedListNode* node = items.head(); node; node = node->next) {
        const char* item = static_cast<const char*>(node->data);
        if (!item) continue;
        if (std::strcmp(item, "/nux") == 0 && count == 3) {
            options.toolMode = TOOL_MODE_SCRIPT_COMPILE;
            return options;
        }
        if (std::strcmp(item, "/hbx") == 0 && count == 4) {
            options.toolMode = TOOL_MODE_PACK;
            return options;
        }
        if (std::strcmp(item, "/b2t") == 0 && count == 2) {
            options.toolMode = TOOL_MODE_BINARY_TO_TEXT;
            return options;
        }
        // A bare "/a" is too short to carry an index and is ignored; "/a12" gives 12, and "/ax"
        // gives 0, since atoi finds no digits.
        if (std::strlen(item) < 3) {
            if (std::strcmp(item, "/f") == 0) options.fullScreen = 1;
        } else if (item[0] == '/' && item[1] == 'a') {
            // A later "/a" replaces an earlier one.
            options.archiveIndex = std::atoi(item + 2);
            options.loadMode = 0;
        }
    }
    return options;
}
