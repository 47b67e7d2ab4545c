/*
 * Replaces the recorder's engine factory: constructing a TFakeEngines registers it through
 * SetRecorderEngines, and its Create calls keep the parameters last passed and hand the caller an
 * owned TFakeEngine. Every engine writes to the factory's Log through a reference, even from its
 * destructor, so the factory has to outlive its engines. OnStop and ThrowOnStop are read when an
 * engine is made and must be set before that, while Failure can be changed on a living engine.
 */
#pragma once
// Engines that only note what the panel asks of them, in one log shared by all of them, in order:
// "screen:StartTime=1000", "mic:Recording=1", "live:Terminate", … An engine can be told to throw
// when it is stopped, to answer a failure code, and the camera to refuse to start.

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "recorder/UKRecorderEngines.h"

class TFakeEngine final : public IKSessionEngine {
public:
  TFakeEngine(QString AName, QStringList& ALog, std::function<void(const QString&)> AOnStop, bool AThrowOnStop)
      : Name(std::move(AName)), FLog(ALog), FOnStop(std::move(AOnStop)), FThrowOnStop(AThrowOnStop) {}
  // The line "mic:free" marks when the owner released the engine, so a test can check its place
  // among the other calls.
  ~TFakeEngine() override { FLog << Name + QStringLiteral(":free"); }
  void SetStartTime(int64_t A) override { Note(QStringLiteral("StartTime=") + QString::number(A)); }
  void SetPauseTime(int64_t A) override { Note(QStringLiteral("PauseTime=") + QString::number(A)); }
  void SetTotalPause(int64_t A) override { Note(QStringLiteral("TotalPause=") + QString::number(A)); }
  void SetQuality(int A) override { Note(QStringLiteral("Quality=") + QString::number(A)); }
  void SetRecording(bool A) override { Note(QStringLiteral("Recording=") + QString::number(int(A))); }
  void Terminate() override { Note(QStringLiteral("Terminate")); }
  void Stop() override {
    Note(QStringLiteral("Stop"));
    // The note and the callback come before the throw, so a stop that fails still leaves its line
    // in the log.
    if (FOnStop) FOnStop(Name);
    if (FThrowOnStop) throw std::runtime_error("the engine did not stop");
  }
  void FeedLive(IKSessionEngine* ALive) override {
    // The cast relies on the other engine being a TFakeEngine too; mixing in another
    // implementation would be undefined behaviour.
    Note(QStringLiteral("FeedLive=") + (ALive ? static_cast<TFakeEngine*>(ALive)->Name : QStringLiteral("none")));
  }
  void AttachCursor(IKSessionEngine* AScreen) override {
    Note(QStringLiteral("AttachCursor=") +
         (AScreen ? static_cast<TFakeEngine*>(AScreen)->Name : QStringLiteral("none")));
  }
  HRESULT FailureCode() const override { return Failure; }
  void Note(const QString& AText) { FLog << Name + QLatin1Char(':') + AText; }

  const QString Name;
  HRESULT Failure = 0;  // what FailureCode answers

private:
  QStringList& FLog;
  std::function<void(const QString&)> FOnStop;
  bool FThrowOnStop;
};

class TFakeEngines final : public IKRecorderEngines {
public:
  TFakeEngines() { SetRecorderEngines(this); }
  // Clears the registration whichever factory holds it, so two of these must not overlap in
  // lifetime.
  ~TFakeEngines() override { SetRecorderEngines(nullptr); }

  std::unique_ptr<IKSessionEngine> CreateLive(const TKVideoRecorderOptions& AOptions) override {
    Options = AOptions;
    return Make(QStringLiteral("live"));
  }
  std::unique_ptr<IKSessionEngine> CreateScreen(const TKScreenParams& AParams, IKSessionEngine* ALive) override {
    Screen = AParams;
    auto e = Make(QStringLiteral("screen"));
    // Logs only whether a live engine was passed, as "screen:Live=live" or "screen:Live=none".
    e->Note(QStringLiteral("Live=") + (ALive ? QStringLiteral("live") : QStringLiteral("none")));
    return e;
  }
  std::unique_ptr<IKSessionEngine> CreateCamera(const TKCameraParams& AParams, QString& AError) override {
    Camera = AParams;
    // A refusal leaves no "camera:create" line, but the parameters are already kept in Camera.
    if (!CameraError.isEmpty()) {
      AError = CameraError;
      return nullptr;
    }
    return Make(QStringLiteral("camera"));
  }
  std::unique_ptr<IKSessionEngine> CreateAudio(const TKAudioParams& AParams) override {
    (AParams.DeviceType == 1 ? Mic : Sound) = AParams;
    // Device type 1 is the microphone; every other value counts as sound.
    return Make(AParams.DeviceType == 1 ? QStringLiteral("mic") : QStringLiteral("sound"));
  }

  // The engine of that name made last (nullptr when none lives).
  TFakeEngine* Engine(const QString& AName) const { return Live.value(AName, nullptr); }
  // The log lines of one engine, without its name.
  QStringList Of(const QString& AName) const {
    // The colon belongs to the prefix, so a longer engine name with the same beginning does not
    // match. Of("mic") turns "mic:Recording=1" into "Recording=1".
    QStringList out;
    for (const QString& l : Log)
      if (l.startsWith(AName + QLatin1Char(':'))) out << l.mid(AName.size() + 1);
    return out;
  }

  QStringList Log;
  QString CameraError;
  QStringList ThrowOnStop;
  std::function<void(const QString&)> OnStop;
  TKVideoRecorderOptions Options;
  TKScreenParams Screen;
  TKCameraParams Camera;
  TKAudioParams Mic;
  TKAudioParams Sound;

private:
  std::unique_ptr<TFakeEngine> Make(const QString& AName) {
    Log << AName + QStringLiteral(":create");
    // The engine gets its own copy of OnStop and of its throw flag here; later changes to the
    // factory's fields do not reach it.
    auto e = std::make_unique<TFakeEngine>(AName, Log, OnStop, ThrowOnStop.contains(AName));
    Live[AName] = e.get();
    return e;
  }
  QMap<QString, TFakeEngine*> Live;
};
