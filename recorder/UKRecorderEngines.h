#pragma once
// The recording engines of one recorder session (screen, webcam, microphone, system sound and the
// live recorder of a direct recording), as the panel drives them: made with their parameters,
// switched on and off with common times, then signalled and stopped. The program makes the engines
// of recording/; the panel's tests install engines of their own.

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/UKTypes.h"
#include "platform/HResult.h"
#include "recording/UKVideoRecorderOptions.h"

class IKSessionEngine {
public:
  virtual ~IKSessionEngine() = default;
  virtual void SetStartTime(int64_t) {}
  virtual void SetPauseTime(int64_t) {}
  virtual void SetTotalPause(int64_t) {}
  virtual void SetQuality(int) {}
  virtual void SetRecording(bool AValue) = 0;
  // Asks the engine's threads to end, without waiting.
  virtual void Terminate() = 0;
  // Ends the threads and finishes the files; may throw.
  virtual void Stop() = 0;
  // Direct recording: the sound engines also write into ALive's rings, the camera (of a recording
  // without the screen) gives it its frames; nullptr undoes it.
  virtual void FeedLive(IKSessionEngine* /*ALive*/) {}
  // The live recorder draws the cursor of AScreen's cursor track; nullptr detaches it and returns
  // once the old one is no longer used.
  virtual void AttachCursor(IKSessionEngine* /*AScreen*/) {}
  // The first failure to write, 0 when there was none.
  virtual HRESULT FailureCode() const { return 0; }
  // Microphone: the endpoint's master volume in percent; failures are ignored.
  virtual void SetVolume(int /*APercent*/) {}

  // Reports, all on the main thread: KB written, peak level 0..100, microphone volume and mute,
  // a file that cannot grow any more, a camera frame.
  std::function<void(int)> OnSize;
  std::function<void(int)> OnLevel;
  std::function<void(int, int)> OnVolume;
  std::function<void(HRESULT)> OnFailure;
  std::function<void(const QImage&)> OnFrame;
};

struct TKScreenParams {
  TRect Rect;
  QString FileName;  // folder and base name; empty in mode 255
  uint8_t Mode = 0;  // 0 ".qvf", 1 ".mp4", 255 frames to the live recorder only
  bool Hardware = false;
  int FPS = 30;
  int Quality = 80;
};

struct TKCameraParams {
  QString Name;
  // the stored format
  int32_t Stream = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t FPS = 0;
  TGUID SubType;
  TGUID FormatType;
  QString FileName;  // empty: no camera file
  bool Hardware = false;
  int Quality = 80;
};

struct TKAudioParams {
  uint32_t DeviceType = 1;  // 1 microphone, 0 system sound
  int BytesPerSecond = 24000;
  QString FileName;  // empty: no sound file
  QString DeviceName;
};

class IKRecorderEngines {
public:
  virtual ~IKRecorderEngines() = default;
  // Each starts its engine with recording off.
  virtual std::unique_ptr<IKSessionEngine> CreateLive(const TKVideoRecorderOptions& AOptions) = 0;
  virtual std::unique_ptr<IKSessionEngine> CreateScreen(const TKScreenParams& AParams, IKSessionEngine* ALive) = 0;
  // nullptr and AError (to be shown) when the camera cannot be used.
  virtual std::unique_ptr<IKSessionEngine> CreateCamera(const TKCameraParams& AParams, QString& AError) = 0;
  virtual std::unique_ptr<IKSessionEngine> CreateAudio(const TKAudioParams& AParams) = 0;
};

// The engines in use; nullptr restores those of recording/.
IKRecorderEngines& RecorderEngines();
void SetRecorderEngines(IKRecorderEngines* AEngines);
