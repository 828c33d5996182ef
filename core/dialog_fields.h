// Small helpers for dialog controls: numeric fields, fields that hold a path
// or a name, check boxes, list-box extents and the colour chooser.
#pragma once

#include <windows.h>

// The colour chooser, fully open, starting from black. 1 when cancelled; else the
// chosen colour with alpha 0.
int chooseColor(HWND owner, int* red, int* green, int* blue, int* alpha);
// Horizontal extent of a list box: its widest item in its own font, plus the margin.
void fitListBoxExtent(HWND dialog, int listBoxId, int margin);
// The field as a signed integer (0 when it is no number). Outside the range the
// bound is written back and 1 returned; out receives the value used.
int clampIntField(HWND dialog, int id, int minimum, int maximum, int* out);
// The field as a float; outside the range the bound is written back as "%.2f" and 1 returned.
int clampFloatField(HWND dialog, int id, float minimum, float maximum);
// The field as a float; 0 when it is no number.
float readFloatField(HWND dialog, int id);
// What a field's text is used as. A name (a path, a file name or mask, a
// font, a device) is taken only where the code page spells it exactly: a
// look-alike (a backslash for the yen sign, "e" for "é", U+FF5E for U+301C)
// could name another file. A text that is written into files as Shift_JIS
// takes the characters JIS X 0208 has once and Unicode twice as their
// JIS X 0208 codes (spellShiftJisText).
const int FIELD_NAME = 0;
const int FIELD_TEXT = 1;
// A field read whole into size bytes (its end included; a double-byte
// character counts two) as the field holds it, spelled as its kind asks.
// 0 when it fits; 1 when it does not, FIELD_UNSPELLABLE when the code page
// cannot spell it, refused (when given) then getting the first character it
// could not; out is then empty: a value cut to the buffer, or a look-alike
// of it, could name another file or be another text.
const int FIELD_UNSPELLABLE = 2;
int readWholeField(HWND dialog, int id, char* out, int size, int kind = FIELD_NAME, unsigned int* refused = nullptr);
int isButtonChecked(HWND dialog, int id);
void setButtonChecked(HWND dialog, int id, int state);
