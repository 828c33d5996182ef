// The pixel side of the effects: what lies under a picture shown over its
// background, and one effect applied to one channel of the picture as the
// editing pattern's channel work. Nothing here needs a window: the effect
// dialog's OK, batch records and the tests run the same work.
#pragma once

class SurfaceEngine;

// The view's background: a colour, or a picture tiled from the top-left corner.
struct BackgroundFill {
    unsigned char color[4];  // R, G, B, A
    int tileSurface;         // the background picture, or -1 for the colour
};

// Paints the background into the whole target: the colour when there is no
// tile picture, else tiles at the picture's size, or with zoomed at
// zoomX x zoomY (1/256 percent) stretched with the stretch flags given.
void paintBackground(SurfaceEngine& engine, int target, const BackgroundFill& fill, int zoomed, int zoomX,
                     int zoomY, int stretchFlags);

// One effect as the channel work receives it.
struct EffectRun {
    int op;
    int p1, p2, p3, p4;  // as the operation takes them (effectOperationP1)
    int alphaChannel;    // the picture's alpha channel surface, -1 when it has none
    int grayResult;      // the channel is the alpha channel: the result stays a gray picture
    BackgroundFill background;
};

// The effect of the whole channel into work, a surface of its size: work
// starts as the background for the operations that lay the picture over it
// and as a copy of the channel for all others, so every pixel is defined
// whatever the operation writes; the result is made gray for the alpha
// channel. The channel's alpha bytes are read as they are. OK's work and
// the preview both make their result here.
// 0 done, 1 when a surface is missing or the operation declined.
int composeEffect(SurfaceEngine& engine, int source, int work, const EffectRun& run);

// ChannelWork of the editing pattern (params: an EffectRun): composeEffect,
// with the alpha channel's gray lent to the channel's alpha bytes for the
// operations that read them (opaque without one); the channel has its own
// alpha bytes back afterwards.
// 0 done, 1 when a surface is missing or the operation declined.
int applyEffectWork(SurfaceEngine& engine, int source, int work, const void* params);
