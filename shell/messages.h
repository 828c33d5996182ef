// The viewer's texts outside dialog templates and the menu: the message table,
// the message-box kinds, the language name and the on-screen font presets.
#pragma once

#include <string>
#include <vector>

#include "core/file_system.h"

typedef struct HWND__* HWND;

const int VIEWER_MESSAGE_COUNT = 60;

// Entry n, 0 to 59, as Shift_JIS. Entries 50 and 51 are file-dialog filters:
// NUL-separated parts ended by a double NUL. No bounds check: callers pass only these indices.
const char* viewerMessage(int n);

enum MessageKind {
    MESSAGE_NONE = -1,              // a title, heading, prompt, filter or unit
    MESSAGE_QUESTION = 0,           // Yes / No, question icon
    MESSAGE_QUESTION_WARNING = 1,   // Yes / No, exclamation icon
    MESSAGE_FAILURE = 2,            // OK, exclamation icon
    MESSAGE_COMPLETION = 3,         // OK, information icon
};

// The kind an entry is shown as; MESSAGE_NONE for entries that are no message-box text.
int viewerMessageKind(int n);
// The MessageBox style of a kind.
unsigned int messageKindStyle(int kind);
// The caption of every viewer message box: the build tag.
const char* messageCaption();
// A message box of entry n in its kind's style (an entry without a kind shows as a
// failure); returns the button pressed (IDYES is 6). The caller brackets it with
// the viewer's modal state.
int showViewerMessage(HWND owner, int n);

// The answer to a Yes / No question. A box that could not be shown (no room
// for another window) is no answer: the caller keeps everything and stops
// the command as a cancel would, never reading it as No.
enum QuestionAnswer {
    ANSWER_NONE = 0,
    ANSWER_YES = 1,
    ANSWER_NO = 2,
};
// The answer a message box's result gives: IDYES yes, IDNO no, anything
// else (0 when the box could not be made) none.
int questionAnswer(int pressed);
// Entry n, a question, asked in its kind's style.
int askViewerQuestion(HWND owner, int n);
// A question of another text, in the question style with the program caption.
int askQuestion(HWND owner, const char* text);

// The refusal of an operation whose output would be one of its own inputs
// (or another of its outputs) under some name: the file named, and that
// nothing was written. For message boxes and the tool modes' error output.
std::string sameFileRefusal(const char* path);

// A save under a new name that would replace a file already there, named.
std::string existingFileRefusal(const char* path);
// A Save As whose chosen name, once the format's extension is put on it,
// is longer than a path may be: the name as chosen, and that nothing was saved.
std::string saveNameTooLongText(const char* path);
// A Save As whose file chooser or image format dialog could not be shown:
// nothing was saved (and the picture is kept).
std::string saveDialogFailedText();
// A split whose tile could not be written, named, with the count of the
// others that could not be written either.
std::string tileNotWrittenText(const char* path, int others);
// A lossless rotation refused because the picture was edited since it was
// opened: the file it turns holds none of the edits.
std::string editedBeforeTurnText(const char* path);
// A lossless rotation whose turned file could not be made or put in the
// picture's place (another program holds the file open): the file named,
// and that it is as it was.
std::string turnNotWrittenText(const char* path);
// A command-line item refused because it, or the whole path or file name
// made from it, does not fit the program's buffers: the item named, and
// that nothing was opened (a path) or used (a name).
std::string pathTooLongText(const char* path);
std::string nameTooLongText(const char* name);
// The batch dialog's folders when they are no full path: the pictures'
// folder (場所), whose pictures the run writes over, and the save folder.
std::string batchSourceNotFullText(const char* text);
std::string batchTargetNotFullText(const char* text);
// A field that holds a path or a name whose value does not fit in size
// bytes with its end, named by its label; nothing was done with it.
std::string fieldTooLongText(const char* label, int size);
// A character for a message: the character itself where it can be shown,
// and its code, as "「é」(U+00E9)"; its code alone for a control character,
// a combining mark or half a surrogate pair. Empty for 0.
std::wstring characterLabel(unsigned int character);
// Such a field whose text the code page cannot spell exactly, named by its
// label and by the first character it could not hold (0: not known);
// nothing was done with it. A character JIS X 0208 has once and Unicode
// twice is told with the sibling a name takes in its place.
std::wstring fieldUnspellableText(const char* label, unsigned int character);
// The one of the two that readWholeField's result rc (not 0) calls for;
// character is the one it refused.
std::wstring fieldRefusalText(const char* label, int size, int rc, unsigned int character);
// Reads such a field whole (readWholeField, as kind asks); when it does not
// fit or cannot be spelled, says so in a warning box with the caption and
// returns 1, out empty.
int takeWholeField(HWND dialog, int id, const char* label, char* out, int size, const char* caption,
                   int kind = 0 /* FIELD_NAME */);
// A name in a field that, made whole against the folder the program started
// in, is longer than a path may be; named by its label and as typed.
std::string wholeNameTooLongText(const char* label, const char* name);
// A name read from a field, made whole against the start folder in place
// (wholePathOf; out of size bytes): the field's relative name names the same
// file whatever folder another window's chooser shows meanwhile. An empty
// name stays empty. 1 when it cannot be made whole: said in a warning box
// with the caption, naming the field, and name is emptied.
int makeFieldNameWhole(HWND owner, const char* label, char* name, int size, const char* caption);
// A field that holds a path, read whole as takeWholeField reads it and made
// whole as makeFieldNameWhole makes it: for a name used now. 0 or 1 as they.
int takeWholeName(HWND dialog, int id, const char* label, char* out, int size, const char* caption);
// A font the font chooser gave whose face name the code page cannot spell
// exactly, named with the first character it could not hold: the font is
// not used (a look-alike name would draw with another font).
std::wstring unspellableFontText(const wchar_t* face, unsigned int character);
// A batch file that could not be written, named.
std::string batchFileNotSavedText(const char* path);
// A tool's settings or option file that could not be written, named; the
// file from before, if any, is as it was.
std::string settingsFileNotSavedText(const char* path);
// The program has no folder it can name: it keeps no settings or other file
// beside itself.
std::string programFolderUnusableText();
// The end of a batch run in which pictures failed (did not open, or had a
// step fail), with their count; a failure's message, where a run without
// one ends with entry 17.
std::string batchFailedPicturesText(int failed);

// How many files a message names at most; the others are counted.
const size_t NAMED_FILES = 10;
// The first `named` of the paths, each on a line of its own.
std::string pathLines(const std::vector<std::string>& paths, size_t named = NAMED_FILES);
// Files a command could not handle: the heading, then the first few paths,
// then how many more were not done (notDone ends that line, "削除できませんでした。").
std::string fileListText(const std::string& heading, const std::vector<std::string>& paths, const char* notDone);
// The Mac-file cleaning, when files it should have deleted are still there.
std::string macFilesNotDeletedText(const std::vector<std::string>& paths);
// The photo transfer, when photos did not arrive: they are still on the camera.
std::string photosNotTransferredText(const std::vector<std::string>& paths);

// Files a command that works through a folder left alone because the code
// page cannot spell their names (no path of the program's names them): the
// folder and how many.
std::string unusableNamesText(const char* folder, int count);
// Those left alone because their whole path is longer than a path may be.
std::string tooLongNamesText(const char* folder, int count);
// Those a listing left out, a line for each kind of the first NAMED_FILES
// folders, then how many more folders and files; "" when none.
std::string skippedNamesText(const SkippedNames& skipped);
// A report with those lines after it, a blank line between.
std::string withSkippedNames(const std::string& report, const SkippedNames& skipped);

// The refusal of a command whose picture would have a side past the largest
// that every reader and writer takes (formats' MAX_PICTURE_SIDE), naming it.
std::string pictureTooLargeText();

// A picture of width x height that the memory cannot hold: New's, or an
// edit's work surface.
std::string pictureNoMemoryText(int width, int height);
// The copy of the picture that Undo keeps, when the memory cannot hold it.
std::string undoCopyNoMemoryText();
// An edit's pixel work that failed on its own.
std::string pictureWorkFailedText();
// An edit refused or given up, after why: the picture is as it was; with
// earlierStepLost, the edit before it cannot be undone any more either.
std::string editNotDoneText(const std::string& why, int earlierStepLost);
// A join stopped by a later picture, after why: the pictures before it stay joined.
std::string joinStoppedText(const std::string& why);

// "Japanese".
const char* uiLanguageName();

struct OsdFontPreset {
    char face[128];
    int points;
    int weight;
    int italic;
    int pitchAndFamily;
};

const int OSD_FONT_PRESET_COUNT = 3;
// 0 the FPS text, 1 the panels and hyper list, 2 panel headings and progress texts.
const OsdFontPreset* osdFontPreset(int n);
