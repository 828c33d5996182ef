// The pixel side of the viewer's editing commands. An edit changes the
// picture channel by channel: its work reads one channel surface and
// writes the whole result into the work surface, which then takes the
// channel's place. The picture (surface 1) comes first, then its alpha
// channel (surface 2, a gray picture) when it has one. Nothing here needs a
// window or a menu: the commands, batch processing and the tests run the
// same work.
#pragma once

#include "viewer/surface_ids.h"

class SurfaceEngine;

// One channel's work: read surface source, write into surface work, which
// exists at the edit's result size. 0 done, 1 failed.
typedef int (*ChannelWork)(SurfaceEngine& engine, int source, int work, const void* params);

struct PictureEdit {
    int width;          // the result's size
    int height;
    int clearWork;      // 1: the work surface starts transparent black
    ChannelWork work;
    const void* params; // handed to work
};

// What an edit's channels ended in: done, a work that failed, or a work
// surface that the memory cannot hold.
const int EDIT_DONE = 0;
const int EDIT_WORK_FAILED = 1;
const int EDIT_NO_MEMORY = 2;

// SURFACE_WORK at width x height, transparent black with clear: one already
// there at that size (made before the edit's undo snapshot) serves, else it
// is made. 1 when the memory cannot hold it.
int readyWorkSurface(SurfaceEngine& engine, int width, int height, int clear);

// Runs the edit on one channel alone (SURFACE_IMAGE or SURFACE_ALPHA); the
// work surface is gone afterwards. One of the EDIT_ results
// (EDIT_WORK_FAILED for a missing channel too).
int editPictureChannel(SurfaceEngine& engine, int channel, const PictureEdit& edit);

// Runs the edit on the picture and, with withAlpha, on its alpha channel;
// the work surface is gone afterwards. One of the EDIT_ results: on a
// failure the channels before it already hold their result.
int editPictureChannels(SurfaceEngine& engine, int withAlpha, const PictureEdit& edit);
