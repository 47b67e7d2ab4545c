#include "recording/UKVideoRecorder.h"

#include <chrono>
#include <thread>

#include "platform/audio/AudioMessage.h"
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
  if (FVideoRecorderThread) Stop();
  FHWinSize = std::make_unique<TAudioMessageWindow>([this](const TAudioMessage& M) { ReceiveSize(M); });
  // The thread always begins with recording off; Recording True starts it.
  FVideoRecorderThread = std::make_unique<TKVideoRecorderThread>(FData, FHWinSize.get());
  FVideoRecorderThread->Start();
  return S_OK;
}

void TKVideoRecorder::Stop() {
  IKRecordingSteps& steps = RecordingSteps();
  const QString B = steps.CurrentStep();
  const QString name = QStringLiteral(":VideoRecorderThread");
  steps.SaveStep(B + name);
  if (FVideoRecorderThread) {
    TKVideoRecorderThread& t = *FVideoRecorderThread;
    t.Terminate();
    const QString status = t.GetStatus();
    steps.SaveStep(B + name + QStringLiteral("_wf_") + status);
    // Longer than the flags and the step: the thread recorded a failure code.
    if (status.length() > 6) steps.SendReport(QStringLiteral("Error:") + B + name + QStringLiteral("_wf_") + status);
    int n = 0;
    while (!t.Finished()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ++n;
      steps.SaveStep(B + name + QStringLiteral("_wf_") + status + QLatin1Char('_') + QString::number(n * 5 / 1000));
    }
    steps.SaveStep(B + name + QStringLiteral("_waitfor"));
    t.WaitFor();
    steps.SaveStep(B + name + QStringLiteral("_free"));
    FVideoRecorderThread.reset();
  }
  steps.SaveStep(B + name + QStringLiteral("_DeallocateHWnd"));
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

intptr_t TKVideoRecorder::ReceiveSize(const TAudioMessage& AMessage) {
  if (AMessage.Msg != WM_VIDEO_SIZE) return 0;
  try {
    if (OnReceiveSize) OnReceiveSize(this, int(AMessage.WParam));
  } catch (...) {
  }
  return 1;
}
