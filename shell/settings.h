// The viewer's settings record and its file savedata\system.sav below the
// program folder. The record's bytes are the file's first 8,508 bytes, so every
// field sits at a fixed offset; integers are 32-bit little-endian and text
// fields are NUL-terminated Shift_JIS in 260 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

const int SETTINGS_VERSION = 100;
const unsigned int SETTINGS_FILE_SIZE = 262144;

struct Settings {
    char magic[4];  // "KIB\0"
    std::int32_t version;
    std::int32_t reserved8;
    unsigned char reserved12[20];
    char pluginFolder[260];
    std::int32_t inputInterval;
    std::int32_t gridSpacing;
    std::int32_t gridDivisions;
    char cameraLocation[260];
    unsigned char reserved564[260];
    char cameraPatterns[260];
    char imageEditor1[260];
    char imageEditor2[260];
    char binaryEditor[260];
    char textEditor[260];
    char shaderCompiler[260];
    unsigned char reserved2384[2020];
    // Middle, X1, X2, wheel away, wheel toward, Ctrl + wheel away, Ctrl + wheel toward.
    std::int32_t mouseActions[7];
    std::int32_t loop;
    std::int32_t autoRotate;
    std::int32_t rightClick[3];  // copy X, Y / R, G, B decimal / R, G, B hexadecimal
    std::int32_t reserved4452[2];
    std::int32_t showFps;
    std::int32_t showCursorInfo;
    std::int32_t showPip;
    std::int32_t pipContent;
    std::int32_t showHistogram;
    std::int32_t showFileInfo;
    std::int32_t showCameraInfo;
    std::int32_t showGrid;
    std::int32_t showHyperList;
    std::int32_t showChannel[3];  // R, G, B
    std::int32_t initialChannel;
    std::int32_t backgroundMode;
    std::int32_t alwaysOnTop;
    std::int32_t anchor;
    std::int32_t keepOnScreen;
    std::int32_t zoomFilter;
    std::int32_t enlargeSmall;
    std::int32_t shrinkLarge;
    std::int32_t zoomOnOpen;
    std::int32_t faceNavigation;
    std::int32_t autoSync;
    std::int32_t transferMethod;
    unsigned char reserved4556[80];
    char copyFolder[260];
    char moveFolder[260];
    char batchFolder[260];
    char batchPatterns[260];
    char macCleanFolder[260];
    char transferDestination[260];
    std::int32_t windowX;  // CW_USEDEFAULT when never stored
    std::int32_t windowY;
    unsigned char reserved6204[2040];
    unsigned char backgroundColor[4];  // R, G, B, A
    char backgroundPicture[260];
};

// Menu options and the window position are also known by slot: slot n is the
// integer at byte offset 4 x n.
static_assert(offsetof(Settings, pluginFolder) == 32, "settings layout");
static_assert(offsetof(Settings, inputInterval) == 292, "settings layout");
static_assert(offsetof(Settings, gridSpacing) == 296, "settings layout");
static_assert(offsetof(Settings, gridDivisions) == 300, "settings layout");
static_assert(offsetof(Settings, cameraLocation) == 304, "settings layout");
static_assert(offsetof(Settings, reserved564) == 564, "settings layout");
static_assert(offsetof(Settings, cameraPatterns) == 824, "settings layout");
static_assert(offsetof(Settings, imageEditor1) == 1084, "settings layout");
static_assert(offsetof(Settings, imageEditor2) == 1344, "settings layout");
static_assert(offsetof(Settings, binaryEditor) == 1604, "settings layout");
static_assert(offsetof(Settings, textEditor) == 1864, "settings layout");
static_assert(offsetof(Settings, shaderCompiler) == 2124, "settings layout");
static_assert(offsetof(Settings, reserved2384) == 2384, "settings layout");
static_assert(offsetof(Settings, mouseActions) == 4 * 1101, "settings layout");
static_assert(offsetof(Settings, loop) == 4 * 1108, "settings layout");
static_assert(offsetof(Settings, autoRotate) == 4 * 1109, "settings layout");
static_assert(offsetof(Settings, rightClick) == 4 * 1110, "settings layout");
static_assert(offsetof(Settings, reserved4452) == 4 * 1113, "settings layout");
static_assert(offsetof(Settings, showFps) == 4 * 1115, "settings layout");
static_assert(offsetof(Settings, showCursorInfo) == 4 * 1116, "settings layout");
static_assert(offsetof(Settings, showPip) == 4 * 1117, "settings layout");
static_assert(offsetof(Settings, pipContent) == 4 * 1118, "settings layout");
static_assert(offsetof(Settings, showHistogram) == 4 * 1119, "settings layout");
static_assert(offsetof(Settings, showFileInfo) == 4 * 1120, "settings layout");
static_assert(offsetof(Settings, showCameraInfo) == 4 * 1121, "settings layout");
static_assert(offsetof(Settings, showGrid) == 4 * 1122, "settings layout");
static_assert(offsetof(Settings, showHyperList) == 4 * 1123, "settings layout");
static_assert(offsetof(Settings, showChannel) == 4 * 1124, "settings layout");
static_assert(offsetof(Settings, initialChannel) == 4 * 1127, "settings layout");
static_assert(offsetof(Settings, backgroundMode) == 4 * 1128, "settings layout");
static_assert(offsetof(Settings, alwaysOnTop) == 4 * 1129, "settings layout");
static_assert(offsetof(Settings, anchor) == 4 * 1130, "settings layout");
static_assert(offsetof(Settings, keepOnScreen) == 4 * 1131, "settings layout");
static_assert(offsetof(Settings, zoomFilter) == 4 * 1132, "settings layout");
static_assert(offsetof(Settings, enlargeSmall) == 4 * 1133, "settings layout");
static_assert(offsetof(Settings, shrinkLarge) == 4 * 1134, "settings layout");
static_assert(offsetof(Settings, zoomOnOpen) == 4 * 1135, "settings layout");
static_assert(offsetof(Settings, faceNavigation) == 4 * 1136, "settings layout");
static_assert(offsetof(Settings, autoSync) == 4 * 1137, "settings layout");
static_assert(offsetof(Settings, transferMethod) == 4 * 1138, "settings layout");
static_assert(offsetof(Settings, reserved4556) == 4556, "settings layout");
static_assert(offsetof(Settings, copyFolder) == 4636, "settings layout");
static_assert(offsetof(Settings, moveFolder) == 4896, "settings layout");
static_assert(offsetof(Settings, batchFolder) == 5156, "settings layout");
static_assert(offsetof(Settings, batchPatterns) == 5416, "settings layout");
static_assert(offsetof(Settings, macCleanFolder) == 5676, "settings layout");
static_assert(offsetof(Settings, transferDestination) == 5936, "settings layout");
static_assert(offsetof(Settings, windowX) == 4 * 1549, "settings layout");
static_assert(offsetof(Settings, windowY) == 4 * 1550, "settings layout");
static_assert(offsetof(Settings, reserved6204) == 6204, "settings layout");
static_assert(offsetof(Settings, backgroundColor) == 8244, "settings layout");
static_assert(offsetof(Settings, backgroundPicture) == 8248, "settings layout");
static_assert(sizeof(Settings) == 8508, "settings record size");

// The integer of a slot; 0 for a slot outside the record.
int readSettingsSlot(const Settings& settings, int slot);
// Ignored for a slot outside the record.
void writeSettingsSlot(Settings& settings, int slot, int value);

class SettingsStore {
public:
    // Both stay the caller's; programFolder ends with a backslash. Without
    // one (empty) the store reads and writes no file, and tells no failure.
    SettingsStore(const char* programFolder, Settings* settings);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    Settings* settings() const { return settings_; }
    // Zero-fills the record and writes the defaults.
    void setDefaults();
    // 0 when the file was read into the record. Otherwise 1: on the first load
    // the defaults are set and saved; a later re-read keeps the record and the
    // file, and so does every re-read while the record holds changes that a
    // failed save could not write.
    int load();
    // Writes the record and zeros to a new file beside the old one, then
    // replaces the old one; 0 success, 1 failure (the old file stays as it
    // was, the record keeps its values and the failure notice may be told).
    int save();
    // Re-reads the file, then 1 when configured path n (0 plug-in folder, 1 and 2
    // image editors, 3 binary editor, 4 text editor, 5 shader compiler) is
    // empty or n is out of range, 0 when it is set.
    int isToolPathMissing(int n);

    // Told of a failed save once for a run of failures, which a save that
    // succeeds ends. The notice returns 1 when it reached the user, 0 when
    // the next failure should try again.
    typedef int (*SaveFailureNotice)(void* context);
    void setSaveFailureNotice(SaveFailureNotice notice, void* context);
    // savedata\system.sav below the program folder; 1 when it does not fit.
    int settingsFilePath(char* out) const { return filePath(out, 0); }

private:
    int filePath(char* out, int folderOnly) const;
    int writeFile();

    const char* programFolder_;
    Settings* settings_;
    int loaded_;
    int unsaved_;
    int failureTold_;
    SaveFailureNotice notice_;
    void* noticeContext_;
};
