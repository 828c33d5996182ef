// The multimedia timer's millisecond time, for code that stays free of Win32 headers.
#pragma once

unsigned int millisecondTime();
