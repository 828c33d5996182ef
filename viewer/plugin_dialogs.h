// The archive browser (dialog 138) and the plug-in dialog (152) of the
// 32-bit build; the lm64 build has neither.
#pragma once

#include <windows.h>

class Viewer;

#if LM_BITS == 32
// The kind line of the plug-in dialog for a plug-in's flags: "Import filter / Normal".
void pluginKindText(int flags, char* out, int size);
// Dialog 138 over the archive at the view state's path; it never shows when
// no plug-in lists the archive.
void runArchiveBrowser(HWND owner, Viewer* viewer);
void runPluginDialog(HWND owner, Viewer* viewer);
#endif
