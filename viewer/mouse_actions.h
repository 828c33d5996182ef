// What the middle and extra mouse buttons and the wheel do: seven slots,
// each holding one of fifteen actions (Settings::mouseActions).
#pragma once

// 0 middle button, 1 X button 1, 2 X button 2, 3 wheel away from the user,
// 4 wheel toward the user, 5 and 6 the same two with Ctrl held.
const int MOUSE_SLOT_COUNT = 7;
const int MOUSE_ACTION_COUNT = 15;
const int MOUSE_ACTION_SCROLL_TOP = 13;
const int MOUSE_ACTION_SCROLL_BOTTOM = 14;

// The action's text in the key assignment dialog; null outside 0-14.
const char* mouseActionName(int action);
// The menu command an action runs (actions 1-12); 0 for the others.
int mouseActionCommand(int action);
