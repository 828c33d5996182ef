#include "shell/settings.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/file_handle.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/sjis_string.h"

static const char SETTINGS_MAGIC[4] = {'K', 'I', 'B', 0};
static const char SETTINGS_FOLDER[] = "savedata\\";
static const char SETTINGS_FILE[] = "savedata\\system.sav";
static const int SLOT_COUNT = static_cast<int>(sizeof(Settings) / 4);

// Every text field, in the order of the configured paths first.
static char (Settings::*const TEXT_FIELDS[])[260] = {
    &Settings::pluginFolder,    &Settings::imageEditor1,   &Settings::imageEditor2,
    &Settings::binaryEditor,    &Settings::textEditor,     &Settings::shaderCompiler,
    &Settings::cameraLocation,  &Settings::cameraPatterns, &Settings::copyFolder,
    &Settings::moveFolder,      &Settings::batchFolder,    &Settings::batchPatterns,
    &Settings::macCleanFolder,  &Settings::transferDestination,
    &Settings::backgroundPicture,
};
static const int TOOL_PATH_COUNT = 6;

int readSettingsSlot(const Settings& settings, int slot) {
    if (slot < 0 || slot >= SLOT_COUNT) return 0;
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&settings) + 4 * slot, 4);
    return value;
}

void writeSettingsSlot(Settings& settings, int slot, int value) {
    if (slot < 0 || slot >= SLOT_COUNT) return;
    std::int32_t v = value;
    std::memcpy(reinterpret_cast<unsigned char*>(&settings) + 4 * slot, &v, 4);
}

// A whole string copy that fits, or an empty field.
static void copyText(char (&field)[260], const char* first, const char* second) {
    int n = std::snprintf(field, sizeof field, "%s%s", first, second);
    if (n < 0 || n >= static_cast<int>(sizeof field)) field[0] = 0;
}

SettingsStore::SettingsStore(const char* programFolder, Settings* settings)
    : programFolder_(programFolder ? programFolder : ""), settings_(settings), loaded_(0), unsaved_(0),
      failureTold_(0), notice_(nullptr), noticeContext_(nullptr) {}

SettingsStore::~SettingsStore() {
    programFolder_ = nullptr;
    settings_ = nullptr;
}

int SettingsStore::filePath(char* out, int folderOnly) const {
    return pathBelowFolder(programFolder_, folderOnly ? SETTINGS_FOLDER : SETTINGS_FILE, out);
}

void SettingsStore::setDefaults() {
    Settings& s = *settings_;
    std::memset(&s, 0, sizeof s);
    std::memcpy(s.magic, SETTINGS_MAGIC, 4);
    s.version = SETTINGS_VERSION;
    pathBelowFolder(programFolder_, "plug-in\\", s.pluginFolder);
    s.inputInterval = 50;
    s.gridSpacing = 64;
    s.gridDivisions = 4;
    copyText(s.cameraPatterns, "*.jpg", "");
    // Exit, camera information, file information, previous file, next file,
    // zoom out a little, zoom in a little.
    static const std::int32_t MOUSE_DEFAULTS[7] = {3, 8, 7, 1, 2, 11, 10};
    std::memcpy(s.mouseActions, MOUSE_DEFAULTS, sizeof s.mouseActions);
    s.loop = 1;
    for (std::int32_t& shown : s.showChannel) shown = 1;
    s.anchor = 1;
    s.keepOnScreen = 1;
    s.zoomFilter = 1;
    s.shrinkLarge = 1;
    copyText(s.batchPatterns, "*.bmp", "");
    s.windowX = INT32_MIN;  // CW_USEDEFAULT
    s.windowY = INT32_MIN;
    s.backgroundColor[2] = 255;  // blue
}

int SettingsStore::load() {
    // What the user changed and the file could not take is only here: the
    // file's older values must not come back over it.
    if (loaded_ && unsaved_) return 1;
    Settings fromFile;
    unsigned int count = 0;
    int accepted = 0;
    char path[PATH_SIZE];
    if (filePath(path, 0) == 0) {
        FileHandle file(path);
        if (file.open(FileHandle::READ) == 0 &&
            file.read(&fromFile, 0, sizeof fromFile, &count) == 0 && count >= 8 &&
            std::memcmp(fromFile.magic, SETTINGS_MAGIC, 4) == 0 &&
            fromFile.version == SETTINGS_VERSION)
            accepted = 1;
    }
    if (accepted) {
        // A file shorter than the record keeps the rest of the record: the
        // defaults on the first load.
        if (!loaded_) setDefaults();
        std::memcpy(settings_, &fromFile, count);
        for (auto field : TEXT_FIELDS) (settings_->*field)[259] = 0;
        loaded_ = 1;
        return 0;
    }
    // A re-read that fails (the file missing for a moment, or being written by
    // another copy of the program) must not put the defaults over the settings.
    if (loaded_) return 1;
    setDefaults();
    // Defaults that cannot be written are no change of the user's: a later
    // re-read may still take a file another copy of the program writes.
    writeFile();
    loaded_ = 1;
    return 1;
}

int SettingsStore::save() {
    if (writeFile() == 0) {
        unsaved_ = 0;
        failureTold_ = 0;
        return 0;
    }
    unsaved_ = 1;
    // Without a folder nothing is ever kept, which the start has said once.
    if (!programFolder_[0]) return 1;
    if (!failureTold_ && notice_ && notice_(noticeContext_)) failureTold_ = 1;
    return 1;
}

void SettingsStore::setSaveFailureNotice(SaveFailureNotice notice, void* context) {
    notice_ = notice;
    noticeContext_ = context;
}

int SettingsStore::writeFile() {
    char folder[PATH_SIZE];
    char path[PATH_SIZE];
    if (filePath(folder, 1) != 0 || filePath(path, 0) != 0) return 1;
    if (fileMissing(folder)) makeFolderPath(folder);
    std::vector<unsigned char> bytes(SETTINGS_FILE_SIZE, 0);
    std::memcpy(bytes.data(), settings_, sizeof(Settings));
    return replaceFileContents(path, bytes.data(), bytes.size());
}

int SettingsStore::isToolPathMissing(int n) {
    load();
    if (n < 0 || n >= TOOL_PATH_COUNT) return 1;
    return (settings_->*TEXT_FIELDS[n])[0] == 0 ? 1 : 0;
}
