/*
 * Finds USB mass-storage devices, the drive letter that belongs to one, and asks Windows to eject
 * one. The public functions check their arguments and pass the work to a table of calls, by
 * default the system versions here. Those take a new snapshot of the present devices on each call,
 * so nothing is remembered between listing and ejecting. A device is identified by its location
 * text, which a caller gets from the list and hands back to the other two functions.
 */
#include "core/usb_devices.h"

#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>

#include <cstring>

#include "core/keyed_list.h"
#include "core/sjis_string.h"

namespace {

// GUID_DEVCLASS_USB; with DIGCF_ALLCLASSES every present device is listed anyway.
const GUID USB_DEVICE_CLASS = {0x36fc9e60, 0xc465, 0x11cf, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// The names Japanese Windows gives a USB mass-storage device.
const char* const STORAGE_DESCRIPTIONS[] = {"USB 大容量記憶装置", "USB 大容量記憶装置デバイス"};

// The present devices, released with the object.
class DeviceList {
public:
    DeviceList() : set_(SetupDiGetClassDevsA(&USB_DEVICE_CLASS, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES)) {}
    ~DeviceList() {
        if (isOpen()) SetupDiDestroyDeviceInfoList(set_);
    }
    // A copy would hold the same handle and destroy the set twice.
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    bool isOpen() const { return set_ != INVALID_HANDLE_VALUE; }
    // Device i; false past the last one.
    bool device(DWORD i, SP_DEVINFO_DATA* out) const {
        // SetupAPI checks cbSize to recognise the structure, so it must be set before the call.
        out->cbSize = sizeof *out;
        return SetupDiEnumDeviceInfo(set_, i, out) != FALSE;
    }
    // A registry property as NUL-terminated text, whatever the registry holds; 1 when it cannot be read.
    int text(SP_DEVINFO_DATA* device, DWORD property, char* out, DWORD size) const {
        // Registry strings need not end in a NUL. Zeroing the buffer and offering one byte less
        // than its size guarantees a terminator.
        std::memset(out, 0, size);
        DWORD needed = 0;
        if (!SetupDiGetDeviceRegistryPropertyA(set_, device, property, nullptr, reinterpret_cast<BYTE*>(out),
                                               size - 1, &needed))
            return 1;
        out[size - 1] = 0;
        return 0;
    }
    // A camera device: on the USB bus, with a hardware id, shown as mass storage.
    int isCamera(SP_DEVINFO_DATA* device) const {
        char buffer[1024];
        if (text(device, SPDRP_ENUMERATOR_NAME, buffer, sizeof buffer) != 0 || std::strcmp(buffer, "USB") != 0) return 0;
        if (text(device, SPDRP_HARDWAREID, buffer, sizeof buffer) != 0) return 0;
        if (text(device, SPDRP_DEVICEDESC, buffer, sizeof buffer) != 0) return 0;
        return isUsbStorageDescription(buffer);
    }
    // The location text; the friendly name when there is none.
    void location(SP_DEVINFO_DATA* device, char* out) const {
        char where[PATH_SIZE];
        // The friendly name goes in first and is replaced when a location can be read. With
        // neither, out is empty.
        if (text(device, SPDRP_FRIENDLYNAME, out, PATH_SIZE) != 0) out[0] = 0;
        if (text(device, SPDRP_LOCATION_INFORMATION, where, sizeof where) == 0) lstrcpynA(out, where, PATH_SIZE);
    }

private:
    HDEVINFO set_;
};

// Succeeds when the node's status can be queried, whatever the status says; the flags themselves
// are not used.
int isNodeReadable(DEVINST node) {
    ULONG status = 0, problem = 0;
    return CM_Get_DevNode_Status(&status, &problem, node, 0) == CR_SUCCESS;
}

// Two devices with the same location text give two equal entries. Returns 1 only when the device
// list cannot be opened; finding no device is still 0.
int systemList(KeyedList* locations) {
    DeviceList devices;
    if (!devices.isOpen()) return 1;
    SP_DEVINFO_DATA device;
    for (DWORD i = 0; devices.device(i, &device); ++i) {
        if (!devices.isCamera(&device)) continue;
        char text[PATH_SIZE];
        devices.location(&device, text);
        locations->appendText(text);
    }
    return 0;
}

// Goes from the USB device down to its volume and compares the volume's kernel object name with
// the target of each drive letter. root must hold four bytes, as for "E:\" and its NUL, and is
// written only on success.
int systemFindDrive(const char* location, char* root) {
    DeviceList devices;
    if (!devices.isOpen()) return 1;
    SP_DEVINFO_DATA device;
    for (DWORD i = 0; devices.device(i, &device); ++i) {
        char where[PATH_SIZE];
        if (devices.text(&device, SPDRP_LOCATION_INFORMATION, where, sizeof where) != 0) continue;
        if (std::strcmp(where, location) != 0 || !isNodeReadable(device.DevInst)) continue;
        // The device's child is the disk, the disk's child its volume.
        DEVINST disk = 0, volume = 0;
        // A device without a disk or volume below it is passed over, and the search goes on with
        // the next one.
        if (CM_Get_Child(&disk, device.DevInst, 0) != CR_SUCCESS) continue;
        if (CM_Get_Child(&volume, disk, 0) != CR_SUCCESS) continue;
        char object[PATH_SIZE] = {};
        // The last byte is kept back and stays zero, so the name is terminated for strcmp.
        ULONG size = sizeof object - 1;
        if (CM_Get_DevNode_Registry_PropertyA(volume, CM_DRP_PHYSICAL_DEVICE_OBJECT_NAME, nullptr, object, &size,
                                              0) != CR_SUCCESS)
            continue;
        DWORD drives = GetLogicalDrives();
        for (int letter = 0; letter < 26; ++letter) {
            // Bit 0 of the mask stands for A:, bit 2 for C:, so letters not in use are skipped
            // without a query.
            if (!(drives & (1u << letter))) continue;
            char name[3] = {static_cast<char>('A' + letter), ':', 0};
            char target[1024] = {};
            // Both sides are kernel names of the form \Device\..., and an exact match means the
            // letter is mounted on this volume.
            if (!QueryDosDeviceA(name, target, sizeof target - 1) || std::strcmp(target, object) != 0) continue;
            root[0] = name[0];
            root[1] = ':';
            root[2] = '\\';
            root[3] = 0;
            return 0;
        }
    }
    return 1;
}

// Applies the same camera test and location text as systemList, so an entry from that list matches
// here. The walk goes on after a match. A return of 0 means the device list was walked, not that a
// device was ejected.
int systemEject(const char* location) {
    DeviceList devices;
    if (!devices.isOpen()) return 1;
    SP_DEVINFO_DATA device;
    for (DWORD i = 0; devices.device(i, &device); ++i) {
        if (!devices.isCamera(&device)) continue;
        char where[PATH_SIZE];
        devices.location(&device, where);
        if (std::strcmp(where, location) != 0 || !isNodeReadable(device.DevInst)) continue;
        CM_Request_Device_Eject_ExA(device.DevInst, nullptr, nullptr, 0, 0, nullptr);
    }
    return 0;
}

const UsbStorageCalls SYSTEM_CALLS = {systemList, systemFindDrive, systemEject};
const UsbStorageCalls* activeCalls = &SYSTEM_CALLS;

}  // namespace

// Null brings back the system calls. Only the pointer is kept, so the table passed in must outlive
// its use.
void setUsbStorageCalls(const UsbStorageCalls* calls) { activeCalls = calls ? calls : &SYSTEM_CALLS; }

int listUsbStorageDevices(KeyedList* list) { return activeCalls->list(list); }

int findDriveOfUsbDevice(const char* location, char* drive) {
    drive[0] = 0;
    // A device whose location cannot be read would match an empty text.
    if (!location || !location[0]) return 1;
    // Success needs both a 0 result and a drive text, so a replaced call that returns 0 without
    // filling drive still counts as not found.
    return activeCalls->findDrive(location, drive) == 0 && drive[0] ? 0 : 1;
}

int ejectUsbStorageDevice(const char* location) {
    // An empty location names no device, so there is nothing to eject and the call reports 0.
    if (!location || !location[0]) return 0;
    return activeCalls->eject(location);
}

// Compares whole strings byte for byte. The descriptions are read through the ANSI calls, so the
// literals must be compiled to the same code page as the system's for a match.
int isUsbStorageDescription(const char* description) {
    for (const char* name : STORAGE_DESCRIPTIONS)
        if (std::strcmp(description, name) == 0) return 1;
    return 0;
}
