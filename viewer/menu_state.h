// The states the main window's menu keeps: the marks of the options, the
// shown channel and which commands an open picture allows. The menu is their
// one keeper; the viewer reads and sets each of them here by name. Without a
// menu bar every query answers 0 and every change is ignored.
#pragma once

#include <cstdint>

struct Settings;

// ---- the picture and the view ----
// The picture has an alpha channel: the channel view's "α" item is enabled.
int pictureHasAlphaChannel();
// The alpha channel is shown: the "α" item is checked.
int isAlphaChannelShown();

// ---- options ----
int loopsFolderWalk();            // "ループする"
int fillsBackground();            // "塗りつぶし", else the background picture
// The RGB bits of the channels whose "表示" item is unchecked (0 shows all).
std::uint32_t hiddenChannelBits();
int showsGrid();
int showsFps();
// The on-screen panels and the hyper list.
int showsCursorInfo();
int showsPip();
int pipShowsCursorArea();         // "カーソル位置を表示", else the whole picture
int showsHistogram();
int showsFileInfo();
int showsCameraInfo();
int showsHyperList();
int navigatesFaces();
int staysOnTop();                 // "常に手前に表示"
int opensAtActualSize();          // "等倍" of the zoom on open
int enlargesSmallPictures();      // automatic scaling of pictures smaller than the window
int shrinksLargePictures();       // and of larger ones
int keepsWindowCentre();          // the centre anchor
int keepsWindowOnScreen();        // "画面内に補正する"
int startsInAlphaChannel();       // the initial channel "α"
int syncsCameraOnArrival();       // automatic camera sync "ON"
int copiesAllPhotos();            // "すべてコピー", else the transfer moves the photos
// What a right click copies: "X, Y", "R, G, B (10 進数)", "R, G, B (16 進数)".
int copiesCursorPosition();
int copiesColorDecimal();
int copiesColorHex();
int rotatesByExif();              // automatic rotation "撮影情報に合わせる"
// The stretch flags of the zoom filter marked; with more than one mark the
// first of Bi-Linear, Bi-Cubic, Lanczos2 and Lanczos3 wins, with none Nearest.
int zoomFilterFlags();

// ---- changing the marks ----
void setMark(int id, int on);
// A pair of radio items: the first marked for 0, the second otherwise.
void setChoiceMarks(int value, int first, int second);
// 1 when the item carries the mark afterwards.
int toggleMark(int id);
// The channel view's two items: "α" when alpha is 1, else "RGB".
void markShownChannel(int alpha);
void markZoomFilter(int filter);
// Every option mark from the settings record (the background mode and the
// grid's animation are the viewer's).
void markOptionsFromSettings(const Settings& settings);

// ---- which commands can run ----
// 1 when the item is enabled: a grey item's command is ignored.
int isCommandEnabled(int id);
// A command this build does not have stays grey whatever is asked.
void enableCommand(int id, int on);
// What an open picture allows (the effect items apart): the alpha items
// follow hasAlpha, lossless rotation needs losslessRotation; a picture
// without a file of its own (archived) has no file commands, and unless it
// is an archive entry no navigation, markers or refresh either.
void enableDocumentCommands(int hasAlpha, int losslessRotation, int archived, int archiveEntry);
// The new alpha channel item when there is none, the others when there is one.
void enableAlphaChannelCommands(int hasAlpha);
// Everything that needs an open picture goes grey (the effect items apart)
// and the channel marks go.
void disableDocumentCommands();
