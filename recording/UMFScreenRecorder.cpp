/*
 * Runs a screen capture as two worker threads, one for the picture and one for the cursor, and
 * passes their size and failure messages to the owner's handlers. Parameters are stored first and
 * reach the threads when recording starts; times, pause totals and the recording switch are then
 * forwarded to whichever threads exist. Stopping ends and joins the threads one after the other,
 * leaves a step marker at each stage and keeps the first failure code, so the result can still be
 * read once the threads are gone.
 */
#include "recording/UMFScreenRecorder.h"

#include <chrono>
#include <thread>

#include "platform/audio/AudioMessage.h"
#include "platform/screen/XPointer.h"
#include "recording/UCursorRecorder.h"
#include "recording/UKRecordingFailure.h"
#include "recording/UKRecordingSteps.h"

TMFScreenRecorder::TMFScreenRecorder() = default;

TMFScreenRecorder::~TMFScreenRecorder() {
  // Terminate reaches both threads before StopRecord waits for the first, so they can wind down
  // side by side.
  if (FScreenRecorderThread || FCursorRecorderThread) {
    Terminate();
    StopRecord();
  }
}

void TMFScreenRecorder::SetParams(const TRect& InputRect, const QString& OutputFileName, uint8_t ACompressMode,
                                  bool ACompressHA, int FramePs, int Quality, int ABackupTimeMs,
                                  TKVideoRecorderThread* AVideoRecorderThread) {
  FCaptureRect = InputRect;
  FOrigin = {InputRect.Left, InputRect.Top};
  FOutputFileName = OutputFileName;
  FCompressMode = ACompressMode;
  // Holds the requested mode until StopRecord replaces it with the one the screen thread reports.
  FCompressModeUsed = ACompressMode;
  FCompressHA = ACompressHA;
  FFramePS = FramePs;
  FQuality = Quality;
  FBackupTimeMs = ABackupTimeMs;
  FVideoRecorderThread = AVideoRecorderThread;
}

void TMFScreenRecorder::StartRecord() {
  // A second start is ignored until StopRecord has released both threads.
  if (FScreenRecorderThread || FCursorRecorderThread) return;
  FFailureCode = 0;
  // The window must exist before the screen thread, which is handed a raw pointer to it.
  FHWinSize = std::make_unique<TAudioMessageWindow>([this](const TAudioMessage& M) { ReceiveSize(M); });
  FCursorRecorderThread = std::make_unique<TCursorRecorderThread>(FOrigin, FOutputFileName, FFramePS, FBackupTimeMs,
                                                                  CreateXPointerSource(FDisplayName));
  FScreenRecorderThread = std::make_unique<TMFScreenRecorderThread>(
      FCaptureRect, FOutputFileName, FCompressMode, FCompressHA, FFramePS, FQuality, FBackupTimeMs, FHWinSize.get(),
      FVideoRecorderThread, FDisplayName);
  FCursorRecorderThread->Start();
  FScreenRecorderThread->Start();
}

// Without threads the value is dropped, not remembered, so this has to follow StartRecord.
void TMFScreenRecorder::SetStartTime(int64_t AValue) {
  if (FScreenRecorderThread) FScreenRecorderThread->SetStartTime(AValue);
  if (FCursorRecorderThread) FCursorRecorderThread->SetStartTime(AValue);
}

void TMFScreenRecorder::SetPauseTime(int64_t AValue) {
  if (FScreenRecorderThread) FScreenRecorderThread->SetPauseTime(AValue);
}

void TMFScreenRecorder::SetTotalPause(int64_t AValue) {
  if (FScreenRecorderThread) FScreenRecorderThread->SetTotalPause(AValue);
  if (FCursorRecorderThread) FCursorRecorderThread->SetTotalPause(AValue);
}

void TMFScreenRecorder::SetRecording(bool AValue) {
  if (AValue) {
    if (FScreenRecorderThread) FScreenRecorderThread->StartRecording();
    if (FCursorRecorderThread) FCursorRecorderThread->StartRecording();
  } else {
    // Stops in the reverse of the starting order: cursor first, then screen.
    if (FCursorRecorderThread) FCursorRecorderThread->StopRecording();
    if (FScreenRecorderThread) FScreenRecorderThread->StopRecording();
  }
}

void TMFScreenRecorder::Terminate() {
  if (FScreenRecorderThread) FScreenRecorderThread->Terminate();
  if (FCursorRecorderThread) FCursorRecorderThread->Terminate();
}

void TMFScreenRecorder::StopRecord() {
  IKRecordingSteps& steps = RecordingSteps();
  // Read once, before the first SaveStep, as the common prefix. With B "Stop" the markers run
  // "Stop:ScreenRecorderThread", then "_wf_" plus the status, the same with "_1", "_2" and so on
  // per poll, "_waitfor" and "_free".
  const QString B = steps.CurrentStep();
  // The markers of one thread, X its name; the screen thread's status is reported when it recorded a
  // failure code (its status may carry a note without one).
  auto stop = [this, &steps, &B](auto& AThread, const QString& X) {
    const QString name = QStringLiteral(":") + X + QStringLiteral("Thread");
    steps.SaveStep(B + name);
    if (!AThread) return;
    AThread->Terminate();
    const QString status = AThread->GetStatus();
    steps.SaveStep(B + name + QStringLiteral("_wf_") + status);
    if constexpr (requires { AThread->FailureCode(); })
      if (AThread->FailureCode() != 0)
        steps.SendReport(QStringLiteral("Error:") + B + name + QStringLiteral("_wf_") + status);
    int count = 0;
    // The wait has no time limit; a count of 200 means at least one second has passed.
    while (!AThread->Finished()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      steps.SaveStep(B + name + QStringLiteral("_wf_") + AThread->GetStatus() + QLatin1Char('_') +
                     QString::number(++count));
    }
    steps.SaveStep(B + name + QStringLiteral("_waitfor"));
    AThread->WaitFor();
    // The failure each thread met, the file step (which comes last) included.
    if (FFailureCode == 0) {
      // Each getter is compiled in only for a thread type that has it. The code must be taken
      // before the reset below destroys the thread.
      if constexpr (requires { AThread->FailureCode(); }) FFailureCode = AThread->FailureCode();
      if constexpr (requires { AThread->WriteFailure(); }) FFailureCode = AThread->WriteFailure();
    }
    steps.SaveStep(B + name + QStringLiteral("_free"));
    AThread.reset();
  };
  // Has to come before stop, which resets the pointer.
  if (FScreenRecorderThread) FCompressModeUsed = FScreenRecorderThread->CompressModeUsed();
  // The screen thread goes first, so its failure takes precedence over one from the cursor thread.
  stop(FScreenRecorderThread, QStringLiteral("ScreenRecorder"));
  stop(FCursorRecorderThread, QStringLiteral("CursorRecorder"));
  steps.SaveStep(B + QStringLiteral(":DeallocateHWnd"));
  // Released only after both threads are joined, as the screen thread was given its address.
  FHWinSize.reset();
  steps.SaveStep(B + QStringLiteral(":EndStopRecord"));
}

// Before the stop the answer comes live from the threads, screen first; afterwards from the stored
// code, which lasts until the next StartRecord.
HRESULT TMFScreenRecorder::FailureCode() const {
  if (FFailureCode != 0) return FFailureCode;
  if (FScreenRecorderThread && FScreenRecorderThread->FailureCode() != 0) return FScreenRecorderThread->FailureCode();
  return FCursorRecorderThread ? FCursorRecorderThread->WriteFailure() : 0;
}

void TMFScreenRecorder::ReceiveSize(const TAudioMessage& AMessage) {
  // No exception of the handler may cross the event loop.
  try {
    if (AMessage.Msg == WM_SCREEN_SIZE && OnReceiveSize) OnReceiveSize(this, int(AMessage.WParam));
    if (AMessage.Msg == WM_RECORDING_FAILED && OnFailure) OnFailure(this, HRESULT(AMessage.WParam));
  } catch (...) {
  }
}
