// Skinned dialogs: a background picture stretched to the client area and
// owner-drawn push buttons cut from three-frame picture strips (normal,
// focused, pressed), all from the embedded image archive. The pixel work is
// done on surfaces of the surface engine so it can be checked without a window.
#pragma once

#include <windows.h>

class SurfaceEngine;

const int SURFACE_SKIN = 40;        // 40-57: the loaded pictures
const int SURFACE_SKIN_BACK = 70;   // 70-77: background (even) and button (odd) pairs
const int SKIN_OK = 1097;
const int SKIN_CANCEL = 1098;
const unsigned int SKIN_PICTURE_BUFFER = 0x200000;  // one decoded picture
const int SKIN_DISABLED_LIGHTEN = 96;

// The background surface of the dialog whose pictures start at firstSurface
// (40 -> 70, 44 -> 72, 52 -> 74, 55 -> 76), its button surface one above;
// -1 for other first surfaces.
int skinBackgroundSurface(int firstSurface);

// Loads count pictures of the pack archive in memory, entries firstEntry
// on, into consecutive surfaces from firstSurface. 1 when the archive
// cannot be read or a picture cannot be decoded (those before it stay).
int loadSkinPictures(SurfaceEngine& engine, const void* archive, unsigned int archiveSize,
                     int firstSurface, int count, int firstEntry);
// Deletes the pictures and, for 40, 44, 52 and 55, the dialog's pair.
void freeSkinSurfaces(SurfaceEngine& engine, int firstSurface, int count);

// Fits the picture into the background surface of w x h (made when missing):
// copied when it has that size, else stretched bilinearly. 1 when the
// picture is missing (the background is left as it was).
int composeSkinBackground(SurfaceEngine& engine, int backgroundSurface, int pictureSurface, int w, int h);

// The strip frame of a button state (ODS_* bits): 0 normal, 1 focused, 2
// pressed; *lighten is 1 for a disabled button (frame 0, lighter).
int skinButtonFrame(unsigned int itemState, int* lighten);
// Draws the button of w x h into a new button surface from the strip. 1
// when the strip is missing (the button surface is then blank).
int composeSkinButton(SurfaceEngine& engine, int buttonSurface, int stripSurface, int w, int h,
                      unsigned int itemState);

// Copies a surface to a device context at (0, 0) through a back buffer of the window.
void showSurface(SurfaceEngine& engine, int id, HWND window, HDC dc);

// The same from the program's own image archive (resource BINARY of type
// "Binary"), and the handlers that draw a dialog's background and buttons.
int loadSkin(SurfaceEngine& engine, int firstSurface, int count, int firstEntry);
void freeSkin(SurfaceEngine& engine, int firstSurface, int count);
// WM_ERASEBKGND: the picture fitted to the client area.
void paintSkinBackground(SurfaceEngine& engine, HWND dialog, HDC dc, int backgroundSurface, int pictureSurface);
// WM_DRAWITEM of an owner-drawn button, from its strip.
void drawSkinButton(SurfaceEngine& engine, const DRAWITEMSTRUCT* item, int buttonSurface, int stripSurface);

// What one skinned dialog uses: the pictures, its background, and which
// button is drawn from which strip.
struct SkinButton {
    int controlId;
    int stripSurface;
};

struct DialogSkin {
    int firstSurface;
    int count;
    int firstEntry;
    int pictureSurface;  // the background picture
    const SkinButton* buttons;
    int buttonCount;
};

// The messages every skinned dialog handles alike: WM_INITDIALOG loads the
// pictures, WM_ERASEBKGND paints the background, WM_DRAWITEM draws a skin
// button, WM_DESTROY frees the pictures, all in the engine given (none
// without one). 1 when the message was taken, with *result the dialog
// procedure's return value.
int handleSkinMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const DialogSkin& skin,
                      SurfaceEngine* engine, INT_PTR* result);
// WM_CTLCOLORSTATIC of a check box, radio button or information text drawn
// over the picture: transparent, black text; returns the null brush.
INT_PTR skinStaticColors(HDC dc);
// What the program's dialogs end with. OK is a value that only an answered OK
// gives: a dialog destroyed with its owner ends with 0, and one that could
// not be made with 0 or -1.
const INT_PTR DIALOG_OK = IDOK;
const INT_PTR DIALOG_CANCEL = IDCANCEL;

// Enter presses OK, or Cancel when Cancel has the focus; Escape and Cancel
// end the dialog with DIALOG_CANCEL. 1 when the command was taken; OK is left
// to the dialog.
int handleSkinKeys(HWND dialog, WPARAM wParam);

// Runs a dialog of the program's resources modally, as an open question; 0
// when it ended with DIALOG_OK, 1 otherwise (cancelled, destroyed unanswered,
// or the dialog could not be made).
int runModalDialog(HWND owner, int templateId, DLGPROC procedure, const void* record);
