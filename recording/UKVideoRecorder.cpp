/*
 * Runs one compositing thread at a time and wraps it in what must outlive it: a message window it
 * reports to and a recovery folder naming its output file. Start creates folder, window and thread
 * in that order, and Stop waits for the thread before it removes the other two. The setters and
 * buffer getters in between forward to the thread and do nothing, or return nullptr, when there is
 * none. Messages from the thread come back through ReceiveSize, which calls the owner's handlers.
 */
#include "recording/UKVideoRecorder.h"

#include <QFileInfo>
#include <chrono>
#include <thread>

#include "foundation/UKFolders.h"
#include "model/UKRecordingRecovery.h"
#include "platform/SafeFile.h"
#include "platform/audio/AudioMessage.h"
#include "recording/UKRecordingFailure.h"
#include "recording/UKRecordingSteps.h"
#include "recording/UKVideoRecorderThread.h"

TKVideoRecorder::TKVideoRecorder() = default;

TKVideoRecorder::~TKVideoRecorder() {
  if (FVideoRecorderThread) {
    Terminate();
    Stop();
  }
}

void TKVideoRecorder::SetParams(const TKVideoRecorderOptions& Data) { FData = Data; }

HRESULT TKVideoRecorder::Start(bool) {
  // Stop comes before the reset of FFailureCode, because it stores the old thread's code there. It
  // also removes the old recovery folder before FRecoveryFolder gets a new value.
  if (FVideoRecorderThread) Stop();
  FFailureCode = 0;
  // The file the thread will write: an MP4, or an M4A without a picture; a GIF is not written in
  // fragments and leaves nothing to recover.
  const TKVideoLayout layout = VideoLayoutOf(FData);
  const bool fragments = !FData.OutputFileName.isEmpty() &&
                         ((FData.OutputFormat >= 1 && FData.OutputFormat <= 4) || (FData.OutputFormat == 6 && !layout.Video));
  if (fragments) {
    const QString file = QFileInfo(FData.OutputFileName + (layout.Video ? QStringLiteral(".mp4") : QStringLiteral(".m4a")))
                             .absoluteFilePath();
    // The list is written before the thread starts, so a crash early in the recording still leaves
    // the name behind. If it cannot be written, the folder is dropped and the recording goes on
    // without recovery.
    FRecoveryFolder = NewTempProjectFolder();
    if (!FRecoveryFolder.isEmpty() && !WriteFileSafely(JoinPath(FRecoveryFolder, kDirectRecordingList), (file + QLatin1Char('\n')).toUtf8())) {
      DeleteUnlockedFiles(FRecoveryFolder);
      FRecoveryFolder.clear();
    }
  }
  FHWinSize = std::make_unique<TAudioMessageWindow>([this](const TAudioMessage& M) { ReceiveSize(M); });
  // The thread always begins with recording off; Recording True starts it.
  FVideoRecorderThread = std::make_unique<TKVideoRecorderThread>(FData, FHWinSize.get());
  // Set between construction and Start, so the value is in place before the thread runs.
  FVideoRecorderThread->EncoderThreads = FEncoderThreads;
  FVideoRecorderThread->Start();
  return S_OK;
}

void TKVideoRecorder::Stop() {
  IKRecordingSteps& steps = RecordingSteps();
  // Read once, before the first SaveStep: each later marker is this text plus a suffix, and
  // reading it again would pile the suffixes up.
  const QString B = steps.CurrentStep();
  const QString name = QStringLiteral(":VideoRecorderThread");
  steps.SaveStep(B + name);
  if (FVideoRecorderThread) {
    TKVideoRecorderThread& t = *FVideoRecorderThread;
    t.Terminate();
    // Taken once after Terminate; the markers in the loop below repeat this text and do not follow
    // later changes.
    const QString status = t.GetStatus();
    steps.SaveStep(B + name + QStringLiteral("_wf_") + status);
    // Longer than the flags and the step: the thread recorded a failure code.
    if (status.length() > 6) steps.SendReport(QStringLiteral("Error:") + B + name + QStringLiteral("_wf_") + status);
    int n = 0;
    while (!t.Finished()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ++n;
      // The last number is the time slept in whole seconds by integer division: n = 199 gives 0
      // and n = 200 gives 1. The real wait may be longer, since a sleep can overrun its 5 ms.
      steps.SaveStep(B + name + QStringLiteral("_wf_") + status + QLatin1Char('_') + QString::number(n * 5 / 1000));
    }
    steps.SaveStep(B + name + QStringLiteral("_waitfor"));
    t.WaitFor();
    // Copied before the thread is freed, since FailureCode falls back on this field afterwards.
    FFailureCode = t.FailureCode();
    steps.SaveStep(B + name + QStringLiteral("_free"));
    FVideoRecorderThread.reset();
  }
  // The recording is finished: nothing to recover.
  if (!FRecoveryFolder.isEmpty()) DeleteUnlockedFiles(FRecoveryFolder);
  FRecoveryFolder.clear();
  steps.SaveStep(B + name + QStringLiteral("_DeallocateHWnd"));
  // The thread was given a raw pointer to this window, so the window goes only after the thread is
  // freed.
  FHWinSize.reset();
  steps.SaveStep(B + name + QStringLiteral("_EndStop"));
}

void TKVideoRecorder::Terminate() {
  if (FVideoRecorderThread) FVideoRecorderThread->Terminate();
}

void TKVideoRecorder::SetCursorRecorderThread(TCursorRecorderThread* ACursorRecorderThread) {
  if (FVideoRecorderThread) FVideoRecorderThread->SetCursorRecorderThread(ACursorRecorderThread);
}

TCircleBufferThread* TKVideoRecorder::GetMicBuffer() const {
  return FVideoRecorderThread ? FVideoRecorderThread->MicBuffer() : nullptr;
}

TCircleBufferThread* TKVideoRecorder::GetSCBuffer() const {
  return FVideoRecorderThread ? FVideoRecorderThread->SCBuffer() : nullptr;
}

void TKVideoRecorder::SetRecording(bool AValue) {
  // Without a thread the value is lost, not kept for the next Start, so this and the time setters
  // must be called after Start.
  if (!FVideoRecorderThread) return;
  if (AValue)
    FVideoRecorderThread->StartRecording();
  else
    FVideoRecorderThread->StopRecording();
}

void TKVideoRecorder::SetStartTime(int64_t AValue) {
  if (FVideoRecorderThread) FVideoRecorderThread->SetStartTime(AValue);
}

void TKVideoRecorder::SetPauseTime(int64_t AValue) {
  if (FVideoRecorderThread) FVideoRecorderThread->SetPauseTime(AValue);
}

void TKVideoRecorder::SetTotalPause(int64_t AValue) {
  if (FVideoRecorderThread) FVideoRecorderThread->SetTotalPause(AValue);
}

HRESULT TKVideoRecorder::FailureCode() const {
  return FVideoRecorderThread ? FVideoRecorderThread->FailureCode() : FFailureCode;
}

// Exceptions of a handler are swallowed so that they do not travel up into the window's message
// dispatch. A known message is answered 1 even when its handler threw.
intptr_t TKVideoRecorder::ReceiveSize(const TAudioMessage& AMessage) {
  if (AMessage.Msg != WM_VIDEO_SIZE && AMessage.Msg != WM_RECORDING_FAILED) return 0;
  try {
    if (AMessage.Msg == WM_VIDEO_SIZE && OnReceiveSize) OnReceiveSize(this, int(AMessage.WParam));
    if (AMessage.Msg == WM_RECORDING_FAILED && OnFailure) OnFailure(this, HRESULT(AMessage.WParam));
  } catch (...) {
  }
  return 1;
}
