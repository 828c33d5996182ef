// USB mass-storage devices (a digital camera) as the system's device tree
// shows them: the list of their location texts, the drive of one of them and
// its safe removal. The three go through a table of calls that a test may
// replace with a stand-in (a folder for the camera's drive), since not every
// system has a device tree to ask.
#pragma once

class KeyedList;

struct UsbStorageCalls {
    // Appends each device's location text (an allocBlock string); 1 when the
    // device list cannot be had.
    int (*list)(KeyedList* locations);
    // The root of the device's volume ("E:\"), 260 bytes; 0 found, 1 not.
    int (*findDrive)(const char* location, char* root);
    // Asks for the removal of the device; 1 only when the device list cannot be had.
    int (*eject)(const char* location);
};

// The calls used from now on; null puts the system's own back.
void setUsbStorageCalls(const UsbStorageCalls* calls);

// The devices described as USB mass storage, by location text; 1 when the
// device list cannot be had, else 0.
int listUsbStorageDevices(KeyedList* list);
// The root of the volume on the device at location; 0 found, 1 not found. An
// empty location names no device.
int findDriveOfUsbDevice(const char* location, char* drive);
// Requests the safe removal of the device at location (a refusal is not
// reported); an empty location names no device. 0, or 1 when the device
// list cannot be had.
int ejectUsbStorageDevice(const char* location);

// 1 for the two descriptions under which the system shows a USB mass-storage device.
int isUsbStorageDescription(const char* description);
