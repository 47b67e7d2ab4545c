/*
 * Runs one sound recording as a chain: a capture thread writes into a ring, and a saver thread
 * drains that ring into the file. Start builds the chain from its far end, message window and ring
 * first, then saver, then capture thread, because each part holds plain pointers to those made
 * before it. Stop takes it down from the source, so nothing is freed while a thread still uses it.
 * In between, the control calls pass straight to the capture thread and do nothing, or return 0 or
 * false, while there is none.
 */
#include "recording/UMFAudioRecorder.h"

#include <chrono>
#include <thread>

#include "media/UMFAudioApi.h"
#include "platform/audio/AudioMessage.h"
#include "recording/UCircleBuffer.h"
#include "recording/UKRecordingFailure.h"
#include "recording/UKRecordingSteps.h"

TMFAudioRecorder::TMFAudioRecorder() = default;

TMFAudioRecorder::~TMFAudioRecorder() {
  // An owner that forgot the stop protocol still ends its threads before their rings and windows go.
  if (FAudioRecorderThread || FAudioSaver) {
    Terminate();
    Stop();
  }
}

void TMFAudioRecorder::SetParams(uint32_t ADeviceType, int AAudioFramePS, int AAudioBytesPS, int,
                                 const QString& AFileName, bool, const QString& AMicName) {
  // Only stored here: Start reads these values, so a change made while the threads run takes
  // effect at the next Start.
  FDeviceType = ADeviceType;
  FAudioFramePS = AAudioFramePS;
  FAudioBytesPS = AAudioBytesPS;
  FFileName = AFileName;
  FMicName = AMicName;
}

void TMFAudioRecorder::Start(bool) {
  if (FAudioRecorderThread || FAudioSaver) return;
  FAudioSaver.reset();
  FHWinSize.reset();
  FAudioBuffer.reset();
  // FailureCode and LostMs keep answering from these after Stop, so a new run must clear the
  // results of the one before.
  FFailureCode = 0;
  FLostMs = 0;
  if (!FFileName.isEmpty()) {
    if (OnSize || OnFailure) FHWinSize = std::make_unique<TAudioMessageWindow>([this](const TAudioMessage& M) { ReceiveSize(M); });
    // The capture thread writes 4 bytes per frame, so in bytes this is ten seconds of sound:
    // 1,764,000 at 44,100 Hz. A block that finds no room is dropped whole and counted in LostMs.
    FAudioBuffer = std::make_unique<TCircleBufferThread>(FAudioFramePS * 40);
    FAudioSaver =
        std::make_unique<TMFAudioSaver>(FAudioBuffer.get(), FFileName, FAudioFramePS, FAudioBytesPS, FHWinSize.get());
    FAudioSaver->Start();
  }
  // Volume changes arrive through this window as well as levels, and whether it exists is settled
  // here, so the events have to be assigned before Start.
  if (OnLevel) FHWin = std::make_unique<TAudioMessageWindow>([this](const TAudioMessage& M) { ReceiveLevel(M); });
  // Capture always starts with recording off; the caller turns it on.
  FAudioRecorderThread = std::make_unique<TMFAudioRecorderThread>(FDeviceType, FAudioFramePS, FAudioBuffer.get(),
                                                                  FHWin.get(), FMicName, false);
  FAudioRecorderThread->Start();
}

// Without a capture thread the call is dropped, not remembered, so it has to come after Start.
void TMFAudioRecorder::SetRecording(bool AValue) {
  if (!FAudioRecorderThread) return;
  if (AValue)
    FAudioRecorderThread->StartRecording();
  else
    FAudioRecorderThread->StopRecording();
}

bool TMFAudioRecorder::WaitCapturing(int AMs) {
  return FAudioRecorderThread && FAudioRecorderThread->WaitCapturing(AMs);
}

void TMFAudioRecorder::SetVRBuffer(TCircleBufferThread* ABuffer) {
  // The ring is not kept here: it must be attached again after each Start, and must stay alive
  // until it is detached or Stop has returned.
  if (FAudioRecorderThread) FAudioRecorderThread->SetVRBuffer(ABuffer);
}

int TMFAudioRecorder::Volume() { return FAudioRecorderThread ? FAudioRecorderThread->Volume() : 0; }

void TMFAudioRecorder::SetVolume(int AValue) {
  if (FAudioRecorderThread) FAudioRecorderThread->SetVolume(AValue);
}

bool TMFAudioRecorder::Mute() { return FAudioRecorderThread ? FAudioRecorderThread->Mute() : false; }

void TMFAudioRecorder::SetMute(bool AValue) {
  if (FAudioRecorderThread) FAudioRecorderThread->SetMute(AValue);
}

void TMFAudioRecorder::Terminate() {
  // This moment becomes the end of the recording. Stop terminates the thread again, but the first
  // time is the one kept, so a late Stop does not lengthen the sound.
  if (FAudioRecorderThread) FAudioRecorderThread->Terminate();
}

void TMFAudioRecorder::Stop() {
  IKRecordingSteps& steps = RecordingSteps();
  // Read once before the first marker is saved, so that all markers below share the same prefix.
  const QString B = steps.CurrentStep();
  // Polls a thread until it has finished, leaving a marker per poll.
  auto waitFinished = [&steps, &B](const TKWorkerThread& AThread, const QString& AMarker, auto AStatus) {
    int count = 0;
    // There is no time limit, and the caller is blocked meanwhile. The count shows how long it
    // took: a marker ending in _200 means at least a second of waiting.
    while (!AThread.Finished()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      steps.SaveStep(B + AMarker + AStatus() + QLatin1Char('_') + QString::number(++count));
    }
  };

  steps.SaveStep(B + QStringLiteral(":AudioRecorderThread"));
  if (FAudioRecorderThread) {
    TMFAudioRecorderThread& t = *FAudioRecorderThread;
    t.Terminate();
    steps.SaveStep(B + QStringLiteral(":AudioRecorderThread_wf_") + t.GetStatus());
    waitFinished(t, QStringLiteral(":AudioRecorderThread_wf_"), [&t] { return t.GetStatus(); });
    steps.SaveStep(B + QStringLiteral(":AudioRecorderThread_waitfor"));
    t.WaitFor();
    // Audio the source gave that is not in the recording is reported, as a failure is.
    FLostMs = t.LostMs();
    if (FLostMs > 0) steps.SendReport(QStringLiteral("Error:") + B + QStringLiteral(":AudioRecorderThread_wf_") + t.GetStatus());
    steps.SaveStep(B + QStringLiteral(":AudioRecorderThread_free"));
    FAudioRecorderThread.reset();
  }
  // By now the capture thread has written its last audio, including what it read after Terminate,
  // so the saver can empty the ring for good.
  if (FAudioSaver) {
    TMFAudioSaver& s = *FAudioSaver;
    s.Terminate();
    const QString status = s.GetStatus();
    steps.SaveStep(B + QStringLiteral(":AudioSaverThread_wf_") + status);
    // Longer than the flags and the step: a failure was recorded.
    if (status.length() > 6) steps.SendReport(QStringLiteral("Error:") + B + QStringLiteral(":AudioSaverThread_wf_") + status);
    waitFinished(s, QStringLiteral(":AudioSaverThread_wf_"), [&s] { return s.GetStatus(); });
    steps.SaveStep(B + QStringLiteral(":AudioSaverThread_waitfor"));
    s.WaitFor();
    // Read only after the thread has ended, so that a failure while writing the last chunks or
    // closing the file is included.
    FFailureCode = s.FailureCode();
    steps.SaveStep(B + QStringLiteral(":AudioSaverThread_Free"));
    FAudioSaver.reset();
  }
  steps.SaveStep(B + QStringLiteral(":AudioRecorder_free"));
  // Both threads held plain pointers to the ring and the windows, so these go last.
  FAudioBuffer.reset();
  FHWin.reset();
  FHWinSize.reset();
  steps.SaveStep(B + QStringLiteral(":AudioRecorder_End"));
}

void TMFAudioRecorder::ReceiveLevel(const TAudioMessage& AMessage) {
  // Exceptions of the handlers end here: none may cross the event loop.
  try {
    if (AMessage.Msg == WM_AUDIO_LEVEL && OnLevel) OnLevel(this, int(AMessage.WParam));
    if (AMessage.Msg == WM_AUDIO_VOLUME && OnVolume) OnVolume(this, int(AMessage.WParam), int(AMessage.LParam));
  } catch (...) {
  }
}

// While the saver exists its live code is returned, so a failure can be seen during the recording;
// afterwards it is the copy Stop made.
HRESULT TMFAudioRecorder::FailureCode() const { return FAudioSaver ? FAudioSaver->FailureCode() : FFailureCode; }

int64_t TMFAudioRecorder::LostMs() const { return FAudioRecorderThread ? FAudioRecorderThread->LostMs() : FLostMs; }

// Size and failure share one window, which exists when either handler was assigned, so each
// handler is tested before its call.
void TMFAudioRecorder::ReceiveSize(const TAudioMessage& AMessage) {
  try {
    if (AMessage.Msg == WM_AUDIO_SIZE && OnSize) OnSize(this, int(AMessage.WParam));
    if (AMessage.Msg == WM_RECORDING_FAILED && OnFailure) OnFailure(this, HRESULT(AMessage.WParam));
  } catch (...) {
  }
}
