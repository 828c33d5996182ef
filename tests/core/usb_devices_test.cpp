// The camera's devices: the two descriptions that make a device a camera,
// an empty location that must name no device (a device whose location
// cannot be read would match it), and the system's own calls answering
// where there is no USB device tree.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/keyed_list.h"
#include "core/usb_devices.h"

namespace {

// The calls that reached the recording functions, in order. It outlives a single test, so a test
// clears it before looking at it.
std::vector<std::string> asked;

int recordList(KeyedList*) {
    asked.push_back("list");
    return 0;
}
// Writes a fixed root, which shows the caller's buffer was filled through this function; the
// buffer needs room for four bytes.
int recordFind(const char* location, char* root) {
    asked.push_back(std::string("find ") + location);
    lstrcpyA(root, "E:\\");
    return 0;
}
int recordEject(const char* location) {
    asked.push_back(std::string("eject ") + location);
    return 0;
}
// The initialisers go by position: list, find, eject.
const UsbStorageCalls RECORDING = {recordList, recordFind, recordEject};

}  // namespace

TEST(UsbDevices, OnlyTheTwoMassStorageDescriptionsMakeACamera) {
    // The match is on the whole text: a trailing space, a missing end or an added "2" all give 0.
    const struct {
        const char* description;
        int camera;
    } cases[] = {
        {"USB 大容量記憶装置", 1},
        {"USB 大容量記憶装置デバイス", 1},
        {"USB 大容量記憶装置 ", 0},
        {"USB 大容量記憶", 0},
        {"USB Mass Storage Device", 0},
        {"USB 大容量記憶装置デバイス2", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(isUsbStorageDescription(c.description), c.camera) << c.description;
}

TEST(UsbDevices, AnEmptyLocationNamesNoDevice) {
    asked.clear();
    setUsbStorageCalls(&RECORDING);
    // The old content shows that a failed search empties the buffer instead of leaving a stale
    // root.
    char root[260] = "left over";
    EXPECT_EQ(findDriveOfUsbDevice("", root), 1);
    EXPECT_STREQ(root, "");
    EXPECT_EQ(ejectUsbStorageDevice(""), 0);
    // An empty location is answered before any installed call is made. The message is built only
    // on failure, so front() is not reached on an empty list.
    EXPECT_TRUE(asked.empty()) << asked.front();

    EXPECT_EQ(findDriveOfUsbDevice("Port_#0001.Hub_#0004", root), 0);
    EXPECT_STREQ(root, "E:\\");
    EXPECT_EQ(ejectUsbStorageDevice("Port_#0001.Hub_#0004"), 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"find Port_#0001.Hub_#0004", "eject Port_#0001.Hub_#0004"}));
    // Puts the system's own calls back, since the setting would otherwise last into later tests.
    setUsbStorageCalls(nullptr);
}

TEST(UsbDevices, TheSystemCallsFindNoUnknownDevice) {
    setUsbStorageCalls(nullptr);
    KeyedList devices;
    int listed = listUsbStorageDevices(&devices);
    // Both results are accepted because they depend on the machine; a failed listing must leave
    // the list empty.
    EXPECT_TRUE(listed == 0 || listed == 1);
    if (listed == 1) {
        EXPECT_EQ(devices.count(), 0);
    }
    for (KeyedListNode* node = devices.head(); node; node = node->next) ASSERT_NE(node->data, nullptr);
    char root[260] = "left over";
    EXPECT_EQ(findDriveOfUsbDevice("no such port", root), 1);
    EXPECT_STREQ(root, "");
    int ejected = ejectUsbStorageDevice("no such port");
    EXPECT_TRUE(ejected == 0 || ejected == 1);
}
