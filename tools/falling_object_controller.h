// The Falling Object Controller: the dialog that edits the particle engine's
// parameters, keeps them in a project text file and plays the preview,
// which every frame tick of the viewer advances and draws into the view.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "tools/particle_engine.h"

class SurfaceEngine;

// Surfaces of the viewer's engine the preview uses: the view it draws into
// and the sprite sheet it loads.
const int FALLING_VIEW_SURFACE = 0;
const int FALLING_SPRITE_SURFACE = 30;

// The parameters' defaults and ranges, by index.
struct ParameterField {
    int editId;
    int minimum;
    int maximum;
    int defaultValue;
    int hasUpDown;
};
extern const ParameterField FIXED_FIELDS[FIXED_PARAMETER_COUNT];
extern const ParameterField VARIABLE_FIELDS[VARIABLE_PARAMETER_COUNT];

// A project file's content: four lines, the two paths and the two lists.
struct FallingProject {
    char background[1024];
    char sprite[1024];
    int fixed[FIXED_PARAMETER_COUNT];
    int variable[VARIABLE_PARAMETER_COUNT];
};

std::string buildProjectText(const FallingProject& project);
// Cells are split at commas; a missing line or cell reads as empty or 0.
// 1 when the file cannot be read.
int readProjectFile(const char* path, FallingProject& project);
// Replaces the file at path with the project. 1 when nothing was written,
// with message saying which file and why: no path, a path that is the BG
// or the Sprite under some name, a BG or Sprite path the file would read
// back otherwise (a comma splits it), or a file that could not be written.
int saveProjectFile(const char* path, const FallingProject& project, std::string& message);

class FallingObjectController {
public:
    FallingObjectController();
    ~FallingObjectController();
    FallingObjectController(const FallingObjectController&) = delete;
    FallingObjectController& operator=(const FallingObjectController&) = delete;

    // Stops the preview and forgets the engine and the window.
    void release();
    // Takes the dialog and the viewer's engine; empties the three paths,
    // makes the up-down controls and shows every default.
    void attach(HWND dialog, HINSTANCE instance, SurfaceEngine* engine);
    void startEngine(int spriteId, const int fixed[FIXED_PARAMETER_COUNT],
                     const int variable[VARIABLE_PARAMETER_COUNT]);
    void stopEngine();
    // The frame tick's work: move the grains by the step and draw them.
    void advance(float frameStep);
    // Loads the sprite and the background picture from the dialog's paths
    // and starts the preview with its parameters. 0 started, 1 failed.
    int play(HWND dialog);
    // Project file named in the dialog: 0 done, 1 failed.
    int loadProject();
    int saveProject();

    int isPlaying() const { return playing_; }
    ParticleSystem* system() const { return system_.get(); }
    HWND dialog() const { return dialog_; }
    SurfaceEngine* engine() const { return engine_; }

private:
    HWND dialog_;
    HINSTANCE instance_;
    SurfaceEngine* engine_;
    int playing_;
    std::unique_ptr<ParticleSystem> system_;
    ParticleState state_;
    ParticleState* statePointer_;
};

extern FallingObjectController fallingObjectController;

// What Play and the close say when the viewer opens or closes no picture
// because its own job, dialog or question is under way.
extern const char FALLING_PLAY_VIEWER_BUSY[];
extern const char FALLING_CLOSE_VIEWER_BUSY[];

// The dialog's parameters as it shows them (signed, not clamped).
void readParameters(HWND dialog, int fixed[FIXED_PARAMETER_COUNT], int variable[VARIABLE_PARAMETER_COUNT]);
