// The archive browser (dialog 138) and the plug-in dialog (152) of the
// 32-bit build; the lm64 build has neither.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class Viewer;

#if LM_BITS == 32
// The kind line of the plug-in dialog for a plug-in's flags: "Import filter / Normal".
void pluginKindText(int flags, char* out, int size);
// Dialog 138 over the archive at the view state's path; it never shows when
// no plug-in lists the archive.
void runArchiveBrowser(HWND owner, Viewer* viewer);
void runPluginDialog(HWND owner, Viewer* viewer);
// "保存"'s question before an extracted entry replaces the file of its name
// in the chosen folder, named.
std::string entryReplacesFileText(const char* path);
// The end of a "保存" in which entries were not saved, each named: those
// that would have replaced the archive being read (refused), and those the
// plug-in did not extract or that could not be put in place (failed).
std::string entriesNotSavedText(const std::vector<std::string>& refused, const std::vector<std::string>& failed);
#endif
