/*
 * Runs the owner's side of a webcam capture: resolves the camera, starts and ends the capture
 * thread, and turns its posted messages into callbacks. Preview pixels go from the thread into the
 * ring, and a message then lets ReceiveData copy them to FBufferARGB for the handler. The thread
 * holds plain pointers to the ring and both windows, so Start makes them before the thread and
 * Stop frees them after joining it.
 */
#include "recording/UMFWebCamRecorder.h"

#include <chrono>
#include <new>
#include <thread>

#include "platform/audio/AudioMessage.h"
#include "recording/UCircleBuffer.h"
#include "recording/UKRecordingSteps.h"

namespace {

// Above this the preview is left out: no camera has such pictures, and the ring counts in int.
constexpr int64_t kMaxPreviewBytes = int64_t(16384) * 16384 * 4;

}  // namespace

TMFWebCamRecorder::TMFWebCamRecorder() = default;

TMFWebCamRecorder::~TMFWebCamRecorder() {
  if (FWebCamThread) {
    Terminate();
    Stop();
  }
}

void TMFWebCamRecorder::SetParams(const QString& AInputWebCamName, const TWebCamFormat& AInputWebCamFormat,
                                  int, const QString& AFileName, bool ACompressHA) {
  // When nothing matches, FWebCamName keeps its earlier value and the width becomes 0; Start then
  // makes no preview ring and the thread ends without reading a frame.
  FindWebCamFormat(AInputWebCamName, AInputWebCamFormat, FWebCamName, FWebCamFormat);
  FCompressHA = ACompressHA;
  FFileName = AFileName;
}

HRESULT TMFWebCamRecorder::Start(int AQuality, bool ARecording) {
  if (FWebCamThread) Stop();
  FQuality = AQuality;
  FHWin = std::make_unique<TAudioMessageWindow>([this](const TAudioMessage& M) { ReceiveData(M); });
  // Multiplied in 64 bits before the limit is checked: 1920 x 1080 x 4 gives 8294400, and the
  // largest size let through, 1073741824, still fits the int casts.
  const int64_t bytes = int64_t(FWebCamFormat.Width) * FWebCamFormat.Height * 4;
  if (FWebCamFormat.Width > 0 && FWebCamFormat.Height > 0 && bytes <= kMaxPreviewBytes) {
    try {
      FCircleBufferCapture = std::make_unique<TCircleBufferThread>(int(bytes));
      FBufferARGB.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
      // No memory for the preview: the camera still records.
      FCircleBufferCapture.reset();
      FBufferARGB = std::vector<uint8_t>();
    }
  }
  FHWinSize = std::make_unique<TAudioMessageWindow>([this](const TAudioMessage& M) { ReceiveSize(M); });
  FWebCamThread = std::make_unique<TMFWebCamRecorderThread>(
      FWebCamName, FWebCamFormat, FFileName, FCompressHA, FCircleBufferCapture ? FHWin.get() : nullptr,
      FHWinSize.get(), FCircleBufferCapture.get(), FQuality, ARecording);
  FWebCamThread->Start();
  return S_OK;
}

void TMFWebCamRecorder::Terminate() {
  if (FWebCamThread) FWebCamThread->Terminate();
}

void TMFWebCamRecorder::Stop() {
  IKRecordingSteps& steps = RecordingSteps();
  const QString B = steps.CurrentStep();
  const QString name = B + QStringLiteral(":CameraRecorderThread");
  steps.SaveStep(name);
  if (FWebCamThread) {
    TMFWebCamRecorderThread& t = *FWebCamThread;
    t.Terminate();
    steps.SaveStep(name + QStringLiteral("_wf_") + t.GetStatus());
    int count = 0;
    // Polls instead of joining at once, so that the saved step keeps showing the thread's progress
    // code and a growing count; if the thread hangs, the last marker tells where. There is no time
    // limit.
    while (!t.Finished()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      steps.SaveStep(name + QStringLiteral("_wf_") + t.GetStatus() + QLatin1Char('_') + QString::number(++count));
    }
    steps.SaveStep(name + QStringLiteral("_waitfor"));
    t.WaitFor();
    // Reported from the final status, so that a failure while the file was being finished is not lost.
    const QString status = t.GetStatus();
    // A plain status has five characters, four flags and a one-digit progress code, such as 11109.
    // A failure appends eight hexadecimal digits, a dash and the step, as in 11109C00D36B4-1, so
    // the length alone tells them apart. A progress code of two digits would break this test.
    if (status.length() > 5) steps.SendReport(QStringLiteral("Error:") + name + QStringLiteral("_wf_") + status);
    steps.SaveStep(name + QStringLiteral("_free"));
    FWebCamThread.reset();
  }
  steps.SaveStep(name + QStringLiteral("_deallocate"));
  FHWin.reset();
  FHWinSize.reset();
  FCircleBufferCapture.reset();
  FBufferARGB = std::vector<uint8_t>();
  steps.SaveStep(name + QStringLiteral("_end"));
}

void TMFWebCamRecorder::SetRecording(bool AValue) {
  // Without a thread the value is dropped, not kept for the next Start; the same holds for the
  // times and the compositing thread below.
  if (!FWebCamThread) return;
  if (AValue)
    FWebCamThread->StartRecording();
  else
    FWebCamThread->StopRecording();
}

void TMFWebCamRecorder::SetStartTime(int64_t AValue) {
  if (FWebCamThread) FWebCamThread->SetStartTime(AValue);
}

void TMFWebCamRecorder::SetPauseTime(int64_t AValue) {
  if (FWebCamThread) FWebCamThread->SetPauseTime(AValue);
}

void TMFWebCamRecorder::SetTotalPause(int64_t AValue) {
  if (FWebCamThread) FWebCamThread->SetTotalPause(AValue);
}

void TMFWebCamRecorder::SetQuality(int AValue) {
  FQuality = AValue;
  if (FWebCamThread) FWebCamThread->SetQuality(AValue);
}

void TMFWebCamRecorder::SetVideoRecorderThread(IKCameraDataSink* AValue) {
  if (FWebCamThread) FWebCamThread->SetVideoRecorderThread(AValue);
}

void TMFWebCamRecorder::ReceiveData(const TAudioMessage& AMessage) {
  if (AMessage.Msg != WM_WEBCAM_DATA) return;
  const int w = FWebCamFormat.Width, h = FWebCamFormat.Height;
  if (w == 0 || h == 0 || !OnReceiveData || !FCircleBufferCapture) return;
  const int bytes = int(FBufferARGB.size());
  // SetParams while the thread runs changes the format but not the running ring.
  if (int64_t(w) * h * 4 != bytes) return;
  // A message that finds the ring empty (its frame was taken by an earlier one) calls nothing.
  if (FCircleBufferCapture->Read(FBufferARGB.data(), bytes) != bytes) return;
  // Exceptions of the handler end here: none may cross the event loop.
  try {
    // The handler sees FBufferARGB itself, which the next frame overwrites and Stop frees, so it
    // has to copy whatever it keeps.
    OnReceiveData(this, w, h, FBufferARGB.data());
  } catch (...) {
  }
}

void TMFWebCamRecorder::ReceiveSize(const TAudioMessage& AMessage) {
  if (AMessage.Msg != WM_WEBCAM_SIZE || !OnReceiveSize) return;
  try {
    OnReceiveSize(this, int(AMessage.WParam));
  } catch (...) {
  }
}
