#pragma once
// The recorder session as the webcam preview sees it, set by the test.

#include <QImage>

#include "recorder/UKPreviewCamera.h"

class TFakePreviewHost final : public IKPreviewHost {
public:
  bool HasRecorder() const override { return Recorder; }
  bool RecordToVideo() const override { return Direct; }
  bool ScreenOn() const override { return Screen; }
  QImage CameraBitmap() const override { return Frame; }
  TRect CaptureBounds() const override { return Capture; }
  bool Recorder = true;
  bool Direct = true;
  bool Screen = true;
  QImage Frame;
  TRect Capture{100, 50, 740, 530};
};
