/*
 * Puts the live, screen, camera and audio recorders behind one session interface, so that the
 * panel can drive them with the same calls. Each wrapper's constructor connects the recorder's
 * reports, gives it its parameters and starts it, so an engine is already running when its creator
 * receives it. During a direct recording the other engines pass their data to the live one: the
 * screen is linked at construction, camera and audio through FeedLive, and the cursor through
 * AttachCursor. The live engine therefore has to be created before the screen engine. A
 * replaceable factory at the end hands the engines out.
 */
#include "recorder/UKRecorderEngines.h"

#include "recording/UKVideoRecorder.h"
#include "recording/UKVideoRecorderThread.h"
#include "recording/UMFAudioRecorder.h"
#include "recording/UMFScreenRecorder.h"
#include "recording/UMFWebCamApi.h"
#include "recording/UMFWebCamRecorder.h"

namespace {

class TKLiveEngine final : public IKSessionEngine {
public:
  explicit TKLiveEngine(const TKVideoRecorderOptions& AOptions) {
    FRecorder.SetParams(AOptions);
    // The handler is looked up at each report, not when the callback is set: one assigned after
    // construction still takes effect, and reports that come before it are dropped. The callback
    // keeps this object's address, so the engine must not be moved.
    FRecorder.OnReceiveSize = [this](TKVideoRecorder*, int ASize) {
      if (OnSize) OnSize(ASize);
    };
    FRecorder.OnFailure = [this](TKVideoRecorder*, HRESULT ACode) {
      if (OnFailure) OnFailure(ACode);
    };
    FRecorder.Start(false);
  }
  void SetStartTime(int64_t AValue) override { FRecorder.SetStartTime(AValue); }
  void SetPauseTime(int64_t AValue) override { FRecorder.SetPauseTime(AValue); }
  void SetTotalPause(int64_t AValue) override { FRecorder.SetTotalPause(AValue); }
  void SetRecording(bool AValue) override { FRecorder.SetRecording(AValue); }
  void Terminate() override { FRecorder.Terminate(); }
  void Stop() override { FRecorder.Stop(); }
  void AttachCursor(IKSessionEngine* AScreen) override;
  HRESULT FailureCode() const override { return FRecorder.FailureCode(); }
  TKVideoRecorder& Recorder() { return FRecorder; }

private:
  // Destroyed before the base class and its handlers, so a report made while the recorder shuts
  // down still finds them intact.
  TKVideoRecorder FRecorder;
};

// Gives null for a null engine and for one of another kind, which callers take as "no live
// recording". The recorder stays owned by its engine, so the pointer must not outlive it.
TKVideoRecorder* LiveOf(IKSessionEngine* AEngine) {
  auto* live = dynamic_cast<TKLiveEngine*>(AEngine);
  return live ? &live->Recorder() : nullptr;
}

class TKScreenEngine final : public IKSessionEngine {
public:
  TKScreenEngine(const TKScreenParams& AParams, IKSessionEngine* ALive) {
    TKVideoRecorder* live = LiveOf(ALive);
    // The live thread is handed over before StartRecord, and this class has no FeedLive to supply
    // it later.
    FRecorder.SetParams(AParams.Rect, AParams.FileName, AParams.Mode, AParams.Hardware, AParams.FPS, AParams.Quality, 0,
                        live ? live->VideoRecorderThread() : nullptr);
    FRecorder.OnReceiveSize = [this](TMFScreenRecorder*, int ASize) {
      if (OnSize) OnSize(ASize);
    };
    FRecorder.OnFailure = [this](TMFScreenRecorder*, HRESULT ACode) {
      if (OnFailure) OnFailure(ACode);
    };
    FRecorder.StartRecord();
  }
  void SetStartTime(int64_t AValue) override { FRecorder.SetStartTime(AValue); }
  void SetPauseTime(int64_t AValue) override { FRecorder.SetPauseTime(AValue); }
  void SetTotalPause(int64_t AValue) override { FRecorder.SetTotalPause(AValue); }
  void SetRecording(bool AValue) override { FRecorder.SetRecording(AValue); }
  void Terminate() override { FRecorder.Terminate(); }
  void Stop() override { FRecorder.StopRecord(); }
  HRESULT FailureCode() const override { return FRecorder.FailureCode(); }
  TMFScreenRecorder& Recorder() { return FRecorder; }

private:
  TMFScreenRecorder FRecorder;
};

// Defined down here because the cast needs the complete screen engine type. Null, or an engine
// that is not a screen engine, detaches the cursor source.
void TKLiveEngine::AttachCursor(IKSessionEngine* AScreen) {
  auto* screen = dynamic_cast<TKScreenEngine*>(AScreen);
  FRecorder.SetCursorRecorderThread(screen ? screen->Recorder().CursorRecorderThread() : nullptr);
}

class TKCameraEngine final : public IKSessionEngine {
public:
  // AName and AFormat are the device and format CreateCamera settled on, which may differ from
  // those asked for in AParams; only the file name, hardware choice and quality are read from
  // there.
  TKCameraEngine(const TKCameraParams& AParams, const QString& AName, const TWebCamFormat& AFormat) {
    FRecorder.OnReceiveData = [this](TMFWebCamRecorder*, int AWidth, int AHeight, const uint8_t* PBuffer) {
      if (!OnFrame || AWidth <= 0 || AHeight <= 0 || !PBuffer) return;
      // the engine's block is reused for the next frame: the picture gets its own copy
      OnFrame(QImage(PBuffer, AWidth, AHeight, AWidth * 4, QImage::Format_ARGB32_Premultiplied).copy());
    };
    FRecorder.OnReceiveSize = [this](TMFWebCamRecorder*, int ASize) {
      if (OnSize) OnSize(ASize);
    };
    FRecorder.SetParams(AName, AFormat, 0, AParams.FileName, AParams.Hardware);
    FRecorder.Start(AParams.Quality, false);
  }
  void SetStartTime(int64_t AValue) override { FRecorder.SetStartTime(AValue); }
  void SetPauseTime(int64_t AValue) override { FRecorder.SetPauseTime(AValue); }
  void SetTotalPause(int64_t AValue) override { FRecorder.SetTotalPause(AValue); }
  void SetQuality(int AValue) override { FRecorder.SetQuality(AValue); }
  void SetRecording(bool AValue) override { FRecorder.SetRecording(AValue); }
  void Terminate() override { FRecorder.Terminate(); }
  void Stop() override {
    // Disconnected first, so that frames arriving while the recorder stops are no longer passed
    // on; size reports stay connected.
    FRecorder.OnReceiveData = nullptr;
    FRecorder.Stop();
  }
  void FeedLive(IKSessionEngine* ALive) override {
    TKVideoRecorder* live = LiveOf(ALive);
    FRecorder.SetVideoRecorderThread(live ? live->VideoRecorderThread() : nullptr);
  }

private:
  TMFWebCamRecorder FRecorder;
};

class TKAudioEngine final : public IKSessionEngine {
public:
  explicit TKAudioEngine(const TKAudioParams& AParams) : FDeviceType(AParams.DeviceType) {
    FRecorder.SetParams(AParams.DeviceType, 44100, AParams.BytesPerSecond, 1000, AParams.FileName, true,
                        AParams.DeviceName);
    FRecorder.OnLevel = [this](TMFAudioRecorder*, int ALevel) {
      if (OnLevel) OnLevel(ALevel);
    };
    FRecorder.OnVolume = [this](TMFAudioRecorder*, int ALevel, int AMute) {
      if (OnVolume) OnVolume(ALevel, AMute);
    };
    FRecorder.OnSize = [this](TMFAudioRecorder*, int ASize) {
      if (OnSize) OnSize(ASize);
    };
    FRecorder.OnFailure = [this](TMFAudioRecorder*, HRESULT ACode) {
      if (OnFailure) OnFailure(ACode);
    };
    FRecorder.Start(false);
  }
  void SetRecording(bool AValue) override { FRecorder.SetRecording(AValue); }
  void Terminate() override { FRecorder.Terminate(); }
  void Stop() override { FRecorder.Stop(); }
  void FeedLive(IKSessionEngine* ALive) override {
    TKVideoRecorder* live = LiveOf(ALive);
    // Device type 1 goes into the live recorder's microphone buffer and every other type into its
    // system sound buffer. Without a live engine the buffer is cleared.
    FRecorder.SetVRBuffer(!live ? nullptr : FDeviceType == 1 ? live->GetMicBuffer() : live->GetSCBuffer());
  }
  HRESULT FailureCode() const override { return FRecorder.FailureCode(); }
  void SetVolume(int APercent) override { FRecorder.SetVolume(APercent); }

private:
  const uint32_t FDeviceType;
  TMFAudioRecorder FRecorder;
};

class TKProgramEngines final : public IKRecorderEngines {
public:
  std::unique_ptr<IKSessionEngine> CreateLive(const TKVideoRecorderOptions& AOptions) override {
    return std::make_unique<TKLiveEngine>(AOptions);
  }
  std::unique_ptr<IKSessionEngine> CreateScreen(const TKScreenParams& AParams, IKSessionEngine* ALive) override {
    return std::make_unique<TKScreenEngine>(AParams, ALive);
  }
  // On failure returns null with the text to show in AError; on success AError is left as it came.
  std::unique_ptr<IKSessionEngine> CreateCamera(const TKCameraParams& AParams, QString& AError) override {
    TWebCamFormat stored;
    stored.Stream = AParams.Stream;
    stored.Width = AParams.Width;
    stored.Height = AParams.Height;
    stored.FPS = AParams.FPS;
    stored.SubType = AParams.SubType;
    stored.FormatType = AParams.FormatType;
    QString name = AParams.Name;
    TWebCamFormat format;
    FindWebCamFormat(AParams.Name, stored, name, format);
    // A format without a positive width and height counts as none found, and the device is not
    // opened.
    if (format.Width <= 0 || format.Height <= 0) {
      AError = QStringLiteral("Unable to access your webcam.\rPlease check the permissions of the camera in the privacy "
                              "settings.\r");
      const QString unsupported = GetWebCamSubTypes(AParams.Name);
      if (!unsupported.isEmpty()) AError += QStringLiteral("Unsupported formats:") + QLatin1Char('\r') + unsupported;
      return nullptr;
    }
    // Opened before the engine is built, so that a refusal comes back as a message and no engine
    // is left to clean up.
    const HRESULT opened = OpenWebCamFormat(name, format);
    if (opened != 0) {
      // True when the code contains all the bits of 0xC00D3704, not only when it equals it:
      // 0xC00D3705 also gets the streaming text, while 0xC00D3703 lacks bit 2 and keeps its own.
      // The cast avoids comparing a signed HRESULT.
      AError = WebCamErrorText((uint32_t(opened) & 0xC00D3704u) == 0xC00D3704u ? MF_E_HW_MFT_FAILED_START_STREAMING
                                                                                : opened);
      return nullptr;
    }
    return std::make_unique<TKCameraEngine>(AParams, name, format);
  }
  std::unique_ptr<IKSessionEngine> CreateAudio(const TKAudioParams& AParams) override {
    return std::make_unique<TKAudioEngine>(AParams);
  }
};

TKProgramEngines ProgramEngines;
// Borrowed, never deleted here; null means the built-in factory.
IKRecorderEngines* Installed = nullptr;

}  // namespace

IKRecorderEngines& RecorderEngines() { return Installed ? *Installed : ProgramEngines; }

// The caller keeps AEngines alive while it is installed, and passes null to return to the built-in
// factory. Engines already created are not affected.
void SetRecorderEngines(IKRecorderEngines* AEngines) { Installed = AEngines; }
