// The file-type table of every built-in format: save pixel formats, names,
// extension patterns, capabilities and the alpha adjustment of a save format,
// plus the alphabetical format list and the rows of the open-file filter.
// Every codec's query members answer from here with their own format id.
#pragma once

#include "formats/picture_info.h"

// Name of save pixel format index of a format and, through bits, its depth.
// Null for an unknown id or an index outside the table (bits left alone);
// PSD, which saves nothing, gives null and bits 0.
const char* formatSaveFormat(int formatId, int index, int* bits);
// Unknown id: {0, -1, 0}.
void formatCaps(int formatId, FormatCaps* caps);
// The save format that keeps (alpha 1) or drops (alpha 0) the alpha channel;
// -1 for an unknown id.
int formatAdjustSaveFormat(int formatId, int saveFormat, int alpha);
// Filter text (withPattern not 0) or short name; "" for an unknown id.
const char* formatName(int formatId, int withPattern);
// Extension pattern number index, or the combined pattern for index -1;
// "" for an unknown id or index.
const char* formatExtension(int formatId, int index);

// The formats in alphabetical order: 12 of them; -1 past the end.
int formatCount();
int formatAt(int position);

// The open-file filter rows, one per extension pattern: 17 of them.
int filterCount();
// "" past the last row.
const char* filterExtension(int row);
// -1 past the last row.
int filterFormat(int row);
