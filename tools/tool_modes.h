// The one way from the viewer to the development tools: the windowless
// command-line modes, which WinMain runs before any window exists (each
// reports to the debugger output only; its result is the process's exit
// code), the tool windows of the Options menu, and the falling-object
// preview that every frame tick draws.
#pragma once

class SurfaceEngine;
class TextRenderer;

// "/nux": compiles one script source with the option bits.
int compileFromCommandLine(const char* source, int options);
// "/hbx": packs one list file with the option bits and identifier prefix.
int packFromCommandLine(const char* listFile, int options, const char* prefix);
// "/b2t": writes the file's bytes as text beside it; 0 written, -1 when the
// file cannot be read or the text cannot be written.
int convertBinaryToText(const char* file);

// What the tool windows ask of the viewer; set by the viewer before it
// opens one. The falling-object preview shows its background as the
// viewer's picture.
struct ViewerServices {
    // Opens a picture as the viewer's document, asking about a modified one
    // first; 0 opened, 1 when nothing could be opened, 2 when the old picture
    // stays (its question cancelled, or its save failed and said why).
    int (*openPicture)(const char* path);
    // Closes the viewer's picture, with the save question.
    void (*closePicture)();
    // The Open dialog's filter: NUL-ended pieces and a final NUL, in size bytes.
    void (*buildOpenFilter)(char* buffer, int size);
    // A picture the codecs refused, decoded into surface id by the picture
    // plug-ins (lm32, with a plug-in folder set); 0 made, 1 failed.
    int (*loadWithPlugins)(int id, const char* path);
    // 1 while the viewer's job runs or one of its dialogs or questions is
    // open: it then opens and closes no picture for a tool.
    int (*isBusy)();
    // 0 when openPicture would read the file as a picture; 1 when it could
    // not, said before the viewer is asked anything. Changes nothing.
    int (*checkPicture)(const char* path);
};
void setViewerServices(const ViewerServices& services);

// Opens the tool window of a development-tools menu id (or runs the LST
// generator), handing it the viewer's engine and text renderer. 0 opened,
// 1 failed, -1 when no tool has the id.
int openToolWindow(int menuId, SurfaceEngine& engine, TextRenderer& renderer);
// Before the main window goes: the tool windows that keep their settings in
// a file close as their close box would, each saying over the main window a
// file it could not write.
void closeToolWindowsBeforeExit();
// Moves and draws the falling-object preview into the view by the frame
// step; nothing while no preview plays.
void tickFallingObjects(float frameStep);
