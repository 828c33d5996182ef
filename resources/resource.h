// Resource ids shared by the resource script and the code.
#pragma once

#define IDR_ICON 101
#define IDR_MENU 102
#define IDR_ACCEL 103
