// A camera for the viewer's tests: a folder stands in for its drive, the
// device list holds it and one other device, its ejections are noted (and
// may run what a test asks for meanwhile), and the main window can be told
// that its volume arrived.
#pragma once

#include <windows.h>
#include <dbt.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "core/usb_devices.h"
#include "shell/process_objects.h"

namespace lmtest {

const char CAMERA_PORT[] = "Port_#0002.Hub_#0001";
const char OTHER_PORT[] = "Port_#0004.Hub_#0003";

class StandInCamera {
public:
    explicit StandInCamera(const std::string& root) {
        root_() = root;
        ejected().clear();
        whileEjected() = nullptr;
        setUsbStorageCalls(&CALLS);
    }
    ~StandInCamera() {
        setUsbStorageCalls(nullptr);
        whileEjected() = nullptr;
    }
    StandInCamera(const StandInCamera&) = delete;
    StandInCamera& operator=(const StandInCamera&) = delete;

    static std::string& root_() {
        static std::string root;
        return root;
    }
    static std::vector<std::string>& ejected() {
        static std::vector<std::string> locations;
        return locations;
    }
    // Run at each ejection, before it is noted.
    static std::function<void()>& whileEjected() {
        static std::function<void()> meanwhile;
        return meanwhile;
    }

private:
    static int list(KeyedList* out) {
        for (const char* location : {CAMERA_PORT, OTHER_PORT}) out->appendText(location);
        return 0;
    }
    static int find(const char* location, char* root) {
        if (std::strcmp(location, CAMERA_PORT) != 0) return 1;
        lstrcpynA(root, root_().c_str(), PATH_SIZE);
        return 0;
    }
    static int eject(const char* location) {
        if (whileEjected()) whileEjected()();
        ejected().push_back(location);
        return 0;
    }
    static constexpr UsbStorageCalls CALLS = {list, find, eject};
};

// The main window as the system tells it of a volume that arrived.
inline void announceVolume(const std::string& root) {
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << (root[0] - 'A');
    SendMessageA(mainWindow, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
}

}  // namespace lmtest
