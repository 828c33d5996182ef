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
// "/b2t": writes the file's bytes as text beside it.
int convertBinaryToText(const char* file);

// Opens the tool window of a development-tools menu id, handing it the
// viewer's engine and text renderer to draw with. 0 opened, 1 failed, -1
// when no tool has the id.
int openToolWindow(int menuId, SurfaceEngine& engine, TextRenderer& renderer);
// Moves and draws the falling-object preview into the view by the frame
// step; nothing while no preview plays.
void tickFallingObjects(float frameStep);
