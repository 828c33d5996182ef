// The small Options-menu commands: the external programs with the shown
// picture, the deletion of files that Mac systems leave behind, and the
// monitor-adjustment test picture.
#pragma once

#include <string>
#include <vector>

#include "core/file_system.h"

// Deletes below folder (its subfolders too) every "__MACOSX" folder and the
// files Mac systems leave beside the real ones: AppleDouble "._*" files,
// ".DS_Store" and their like. Every other file stays, dot-files included,
// and so does every link (isLinkPath) with the folder that holds it.
// Returns how many of them are still there, and adds their paths to
// notDeleted when given (a file held open by another program, one the user
// may not delete). A "__MACOSX" folder that stays is named by the files
// that keep it; when no file or link keeps it, the empty folder that stayed
// (itself or one below it) is named. A name the code page cannot spell is
// never used as a path: it stays, counted under its folder in skipped when
// given.
int deleteMacSpecificFiles(const char* folder, std::vector<std::string>* notDeleted = nullptr,
                           SkippedNames* skipped = nullptr);
// 1 when the file or folder name is one deleteMacSpecificFiles removes.
int isMacSpecificName(const char* name, int isFolder);

// The test picture fills the work area with the framed window's caption and
// menu: the work area less both frames, the caption and the menu.
void monitorTestPictureSize(int workWidth, int workHeight, int frameWidth, int frameHeight, int captionHeight,
                            int menuHeight, int* width, int* height);
