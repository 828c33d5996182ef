// The surfaces the viewer keeps its pictures under in the surface engine.
#pragma once

const int SURFACE_VIEW = 0;           // the window-sized view
const int SURFACE_IMAGE = 1;          // the picture
const int SURFACE_ALPHA = 2;          // its alpha channel as a gray picture
const int SURFACE_WORK = 3;           // an edit's result before it takes a channel's place
const int SURFACE_SECOND = 4;         // the second picture of join and paste
const int SURFACE_PREVIEW = 5;        // the effect preview stage
const int SURFACE_CUT = 14;           // the view composed for Cut
const int SURFACE_UNDO_IMAGE = 17;    // the undo snapshot's copies of 1 and 2
const int SURFACE_UNDO_ALPHA = 18;
const int SURFACE_BACKGROUND = 19;    // the background picture
const int SURFACE_PROGRESS_TEXT = 20; // 20 the job's name, 21 its time
const int SURFACE_COMPOSED = 22;      // the view as composed before the overlays, kept between frames
const int SURFACE_SPRITE = 30;

// The on-screen panels: a frame and, for three of them, a transparent text layer.
const int SURFACE_CURSOR_PANEL = 6;   // 7 its text
const int SURFACE_FILE_PANEL = 8;     // 9 its text
const int SURFACE_CAMERA_PANEL = 10;  // 11 its text
const int SURFACE_PIP = 12;
const int SURFACE_HISTOGRAM = 13;
const int SURFACE_MARKER_STAR = 15;   // 15 and 16, the marker stars
const int SURFACE_HYPER_STRIP = 100;  // the hyper list's strip
// The hyper list's cells, one per picture of the folder, from here up: far
// above every other id, so that no folder is large enough to reach another
// surface (the font converter's glyph sheet is 1000).
const int SURFACE_HYPER_CELL_FIRST = 0x40000000;
