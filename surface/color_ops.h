// The conversion between RGB and hue, saturation and lightness that OP_HSV
// makes of every pixel, in single precision.
#pragma once

#include <cstdint>

// colour is 0x00RRGGBB. Hue in whole degrees 0..359, saturation and
// lightness in whole percent 0..100 (each truncated).
void rgbToHsl(uint32_t colour, uint16_t& hue, uint16_t& saturation, uint16_t& lightness);
// Hue in degrees 0..360, saturation and lightness in percent 0..100; the
// colour comes out as 0x00RRGGBB (alpha byte 0).
void hslToRgb(uint16_t hue, uint16_t saturation, uint16_t lightness, uint32_t& colour);
// One channel 0..255 of the conversion at hue 0..359 between the levels p and q.
int hueToChannel(float p, float q, int hue);
