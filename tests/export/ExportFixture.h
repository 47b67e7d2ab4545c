#pragma once
// Export tests: a private home with a working-folder root, the object kinds and effects
// registered, the shared drawing context, no hardware encoder, a scripted progress form and an
// encoder that keeps what it is given instead of writing a real file.

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "export/UKExportEngine.h"
#include "media/UMFencoder.h"
#include "model/UKProject.h"

// The progress form without a window: every call is kept, and a test can cancel at a progress call.
class TScriptedProgress final : public IKExportProgress {
public:
  void InitSteps(const QString& A1, const QString& A2, const QString& A3) override {
    Calls.push_back(QStringLiteral("init:") + A1 + QLatin1Char('|') + A2 + QLatin1Char('|') + A3);
  }
  void StartStep(int AStep) override { Calls.push_back(QStringLiteral("start:%1").arg(AStep)); }
  void EndStep(int AStep) override { Calls.push_back(QStringLiteral("end:%1").arg(AStep)); }
  void SetProgress(int AValue) override {
    Values.push_back(AValue);
    if (CancelAtCall > 0 && int(Values.size()) == CancelAtCall) FCanceled = true;
  }
  bool Canceled() const override { return FCanceled; }
  bool Error() const override { return FError; }
  void SetError(bool AValue) override { FError = AValue; }
  void Hide() override { Calls.push_back(QStringLiteral("hide")); }
  void Show() override { Calls.push_back(QStringLiteral("show")); }

  std::vector<QString> Calls;
  std::vector<int> Values;
  int CancelAtCall = 0;  // the progress call (1-based) after which Canceled is set

private:
  bool FCanceled = false;
  bool FError = false;
};

// What the capturing encoder was given.
struct TCaptureLog {
  int Width = 0, Height = 0, FramePS = 0;
  bool Audio = false;
  int AudioBytesPS = 0;
  QString FileName;
  int VideoFrames = 0;
  std::vector<QImage> Frames;  // only with KeepFrames
  std::vector<int> AudioCounts;
  std::vector<int16_t> AudioSamples;
  bool KeepFrames = true;
  QByteArray Contents = "encoded";  // what the encoder's file holds after StopEncode
  HRESULT VideoResult = S_OK, AudioResult = S_OK, StopResult = S_OK;
  int FailVideoAt = -1;  // the frame (counted from 0) whose AddVideoFrame fails with E_FAIL
  bool UseVFR = false, UseChanges = false, UseTransparency = false;
  uint32_t TransparentColor = 0;
};

class TCaptureEncoder final : public TMFEncoder {
public:
  explicit TCaptureEncoder(std::shared_ptr<TCaptureLog> ALog) : FLog(std::move(ALog)) {}
  void SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio, int AAudioFramePS,
                 int AAudioBytesPS, const QString& AFileName) override;
  HRESULT StartEncode() override;
  HRESULT AddVideoFrame(const uint8_t* PVideoDataRGB) override;
  HRESULT AddAudioSamples(const uint8_t* PAudioData, int ACount) override;
  HRESULT StopEncode() override;

private:
  std::shared_ptr<TCaptureLog> FLog;
};

// Message boxes answered by a function of the request.
class TAnsweringBoxes final : public IMessageBoxes {
public:
  TMessageAnswer Show(const TMessageRequest& ARequest) override {
    Shown.push_back(ARequest);
    return {Answer(ARequest), false};
  }
  std::function<int(const TMessageRequest&)> Answer;
  std::vector<TMessageRequest> Shown;
};

class TAudioReader;

// A sound that lies under the project from its start: a WAV file, AFrames thirtieths of a second.
class TSoundObject final : public TKObject {
public:
  TSoundObject(TKProject* AProject, QString AFileName, uint32_t AFrames);
  ~TSoundObject() override;
  void AddAudioToVideoExporter(TKAudioExporter* AExporter) override;

private:
  QString FFileName;
  uint32_t FFrames;
  std::unique_ptr<TAudioReader> FReader;
};

class TExportTest : public TTempHomeTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A project of AWidth × AHeight with a white background, ATimeEnd ms long, exporting to Out().
  std::unique_ptr<TKProject> NewProject(int AWidth, int AHeight, int32_t ATimeEnd);
  // Exports through the capturing encoder, whose file then holds AContents, and returns its log.
  std::shared_ptr<TCaptureLog> Capture(TKProject& AProject, bool AKeepFrames = true,
                                       const QByteArray& AContents = QByteArray("encoded"));
  // The destination folder.
  QString Out() const { return Home->File(QStringLiteral("out")); }

  TScriptedProgress Progress;
  std::vector<QString> Summaries;
};

// A 44,100 Hz stereo 16-bit WAV file whose left sample is the index of its 1/30 s frame and whose
// right sample is the index within that frame.
bool WriteCountingWav(const QString& AFileName, int AFrames);
// A straight ARGB picture of AWidth × AHeight from 32-bit frame bytes.
QImage FrameImage(const uint8_t* ABGRA, int AWidth, int AHeight);
::testing::AssertionResult ColorNear(QRgb AActual, QRgb AExpected, int ATolerance = 24);
