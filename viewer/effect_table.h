// The 35 effects of the Edit menu: each is one operation of the surface
// engine with up to four integer parameters, their ranges, defaults and
// labels, and the link boxes that tie neighbouring parameters together.
// The table is writable: the parameter dialog fits a few ranges to the
// picture, and the fitted values stay for the rest of the run.
#pragma once

#include "viewer/effect_records.h"

const int EFFECT_PARAMETER_COUNT = 4;
// Link box n joins parameter rows n and n + 1.
const int EFFECT_LINK_COUNT = 3;

// The kinds of effectLinkFlag.
const int LINK_ENABLED = 0;
const int LINK_CHECKED = 1;

struct EffectParameter {
    int minimum;
    int maximum;
    int initial;
    const char* label;  // "-" for a parameter the effect does not use
};

// -1 outside 0..EFFECT_COUNT - 1 (as are the other queries' failures).
int effectOpCode(int index);
// The writable entry; null for an index or row out of range.
EffectParameter* effectParameter(int index, int n);
// 1 when the link box is enabled (LINK_ENABLED) or starts checked (LINK_CHECKED).
int effectLinkFlag(int index, int kind, int box);
// The effect's name: the dialog title, the undo caption, the batch name.
const char* effectName(int index);
int effectMenuId(int index);
// The effect of a menu item, -1 for other items.
int effectIndexOfMenu(int id);

// Control ids of the parameter dialog: n 0-3 the labels, 4-7 the
// trackbars, 8-11 the edits; the link boxes 0-2.
int effectControlId(int n);
int effectLinkBoxId(int n);

// Fits the ranges that depend on the picture (outline width, mosaic size,
// the centres of the polar and alpha rotation effects) to width x height.
void fitEffectToPicture(int index, int width, int height);

// The rows that take row n's value when it changes: upwards from n - 1 and
// downwards from n + 1, each walk going on while the link box between a row
// and its neighbour nearer to n is checked. Returns how many rows it wrote.
int linkedRows(int n, const int checked[EFFECT_LINK_COUNT], int rows[EFFECT_PARAMETER_COUNT]);

// ---- operation groups ----
// The operation lays the picture over what is under it: the destination
// first receives the view's background.
int effectLaysOverBackground(int op);
// The operation reads the source's alpha bytes, which first receive the alpha channel.
int effectReadsAlphaChannel(int op);
// Each pixel of the result comes from the same pixel of the picture and
// the one under it (the background, or the picture's own) alone: any part
// of the picture gives that part of the result. The others read the
// picture's size, corner, centre, neighbours or all of its pixels, or draw
// their random numbers in the order of all of them.
int effectWorksPixelByPixel(int op);
// p1 as the operation takes it: the alpha rotation's degrees in hundredths.
int effectOperationP1(int op, int p1);

// ---- what an effect needs of the picture ----
// The lens maps a circle as wide as the picture: its menu item asks for a
// square, and on any other picture the operation declines. The sharpness
// weighs each pixel against its neighbours: two pixels each way. The
// effects that read the alpha channel are offered only for a picture that
// has one (a batch record applies them to one without as opaque).
const int EFFECT_NEEDS_SQUARE = 1;
const int EFFECT_NEEDS_TWO_PIXELS = 2;
const int EFFECT_NEEDS_ALPHA_CHANNEL = 4;
// The needs of the operation, EFFECT_NEEDS_ bits.
int effectNeeds(int op);
// Those of needs that a picture of width x height, with an alpha channel or
// not, leaves unmet; 0 when it meets them all.
int unmetEffectNeeds(int needs, int width, int height, int hasAlphaChannel);
