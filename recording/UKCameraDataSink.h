#pragma once
// Where the camera frames of a camera-only direct recording go: the live compositing thread keeps
// the newest one in its camera slot. The webcam thread calls SetCameraData once per recorded frame.

#include <cstdint>

class IKCameraDataSink {
public:
  virtual ~IKCameraDataSink() = default;
  // One camera frame, camera width x height x 4 bytes (B, G, R, A; rows top-down). The frame is
  // copied before the call returns; called from the webcam thread.
  virtual void SetCameraData(const uint8_t* PSource) = 0;
};
