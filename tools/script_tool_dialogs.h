// The modal dialogs of the Script Compile Module's actions. Each returns 0
// for O.K. (its record filled) and 1 when cancelled.
#pragma once

#include <windows.h>

#include "tools/text_to_script.h"
#include "tools/translation_table.h"

struct ReplaceTexts {
    char before[256];
    char after[256];
};
// Dialog 155 "文字列の置換", both fields empty at first.
int runReplaceDialog(HWND owner, ReplaceTexts* texts);
// Dialog 156 "Convert FID": the six boxes' states, all unticked at first.
int runConvertFidDialog(HWND owner, int enabled[6]);
// Dialog 158 "Text to Script", starting from the defaults each time.
int runTextToScriptDialog(HWND owner, TextToScriptSettings* settings);
// Dialog 170 "Analyze msg" over the run's record (Load changes it at once).
int runAnalyzeMsgDialog(HWND owner, AnalyzeMsgSettings* settings);
// Dialog 169 "Voice Numbering" for the file in the record.
int runVoiceNumberingDialog(HWND owner, VoiceNumberingSettings* settings);

struct ActingScriptChoice {
    int mode;  // 0 export to a translation table, 1 import from one
    char table[260];
};
// Dialog 171 "Acting Script".
int runActingScriptDialog(HWND owner, ActingScriptChoice* choice);
