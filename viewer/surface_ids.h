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
const int SURFACE_SPRITE = 30;
