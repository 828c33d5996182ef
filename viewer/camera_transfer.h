// The photo transfer from a camera: its background job and the progress
// dialog that starts and polls it.
#pragma once

#include <windows.h>

#include <memory>

class WorkerThread;

class CameraTransfer {
public:
    CameraTransfer();
    // A transfer on its way moves files: it is waited for, never cut short.
    ~CameraTransfer();
    CameraTransfer(const CameraTransfer&) = delete;
    CameraTransfer& operator=(const CameraTransfer&) = delete;

    int isRunning() const { return job_ ? 1 : 0; }

private:
    std::unique_ptr<WorkerThread> job_;
    HWND dialog_;
};
