#include "viewer/camera_transfer.h"

#include "core/worker_thread.h"

CameraTransfer::CameraTransfer() : dialog_(nullptr) {}

CameraTransfer::~CameraTransfer() { waitForWorker(job_.get()); }
