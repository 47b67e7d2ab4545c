// The webcam thread: reads the camera, makes the preview picture of every frame, and while recording
// writes the camera file and feeds the compositing thread.
#include <algorithm>
#include <cerrno>

#include "platform/SystemInfo.h"
#include "platform/audio/AudioMessage.h"
#include "recording/UCircleBuffer.h"
#include "recording/UMFWebCamRecorder.h"
#include "recording/UWebCamFile.h"
#include "recording/UWebCamFrames.h"

namespace {

// How long one wait for a frame lasts before the loop looks at Terminated again.
constexpr int kFrameWaitMs = 50;
// A device that fails (unplugged, a read error) is tried again after this.
constexpr int kRetryMs = 10;
// Size messages at most this often, in recording time.
constexpr int64_t kSizeIntervalMs = 500;

bool FileLayout(const TGUID& ASubType, TWebCamFileLayout& ALayout) {
  if (ASubType == MFVideoFormat_YUY2)
    ALayout = TWebCamFileLayout::kYUY2;
  else if (ASubType == MFVideoFormat_NV12)
    ALayout = TWebCamFileLayout::kNV12;
  else if (ASubType == MFVideoFormat_RGB32 || ASubType == MFVideoFormat_ARGB32 || ASubType == MFVideoFormat_RGB24)
    ALayout = TWebCamFileLayout::kRGB32;
  else
    return false;
  return true;
}

}  // namespace

TMFWebCamRecorderThread::TMFWebCamRecorderThread(const QString& AWebCamName, const TWebCamFormat& AWebCamFormat,
                                                 const QString& AFileName, bool ACompressHA,
                                                 QObject* AHWin, QObject* AHWinSize,
                                                 TCircleBufferThread* ACircleBufferCapture, int AQuality,
                                                 bool ARecording)
    : FWebCamName(AWebCamName),
      FWebCamFormat(AWebCamFormat),
      FFileName(AFileName),
      FQuality(AQuality),
      FCompressHA(ACompressHA),
      FRecording(ARecording),
      FHWin(AHWin),
      FHWinSize(AHWinSize),
      FCircleBufferCapture(ACircleBufferCapture) {}

TMFWebCamRecorderThread::~TMFWebCamRecorderThread() { TerminateAndWait(); }

void TMFWebCamRecorderThread::SetVideoRecorderThread(IKCameraDataSink* AValue) {
  std::lock_guard lock(FSinkLock);
  FVideoRecorderThread = AValue;
}

QString TMFWebCamRecorderThread::GetStatus() const {
  QString s = FlagsText(FRecording.load()) + QString::number(m_status.load());
  const HRESULT hr = m_hr.load();
  if (hr != S_OK)
    s += QStringLiteral("%1").arg(uint32_t(hr), 8, 16, QLatin1Char('0')).toUpper() + QLatin1Char('-') +
         QString::number(m_step.load());
  return s;
}

void TMFWebCamRecorderThread::Wake() {
  std::lock_guard lock(FWakeLock);
  FWakeUp.notify_all();
}

void TMFWebCamRecorderThread::Idle(int AMs) {
  std::unique_lock lock(FWakeLock);
  auto terminated = [this] { return Terminated(); };
  if (AMs < 0)
    FWakeUp.wait(lock, terminated);
  else
    FWakeUp.wait_for(lock, std::chrono::milliseconds(AMs), terminated);
}

void TMFWebCamRecorderThread::Fail(HRESULT AResult, int AStep) {
  if (!FAILED(AResult) || m_hr.load() != S_OK) return;
  m_hr = AResult;
  m_step = AStep;
}

void TMFWebCamRecorderThread::OpenPipeline() {
  // The first camera of the name, in the exact mode of the format; a camera gone since SetParams, or
  // one that no longer offers the format, is not opened.
  QString path;
  TCameraMode mode;
  if (!FindWebCamMode(FWebCamName, FWebCamFormat, path, mode)) {
    QStringList names;
    EnumWebCamNames(names);
    LastHR = names.contains(FWebCamName) ? MF_E_INVALIDMEDIATYPE : WebCamResult(-ENODEV);
    return;
  }
  LastHR = WebCamResult(FStream.Open(path, mode));
}

void TMFWebCamRecorderThread::ClosePipeline() {
  FStream.Close();
  TWebCamFile::StopMedia();
  m_status = 9;
}

void TMFWebCamRecorderThread::Execute() {
  TWebCamFile::StartMedia();
  OpenPipeline();
  m_status = 1;
  m_hr = S_OK;
  const int W = FWebCamFormat.Width, H = FWebCamFormat.Height;
  if (W <= 0 || H <= 0) {
    ClosePipeline();
    return;
  }
  if (FStream.IsOpen()) {
    FFrames = std::make_unique<TWebCamFrames>(FWebCamFormat.SubType, W, H, FStream.BytesPerLine());
    // A row pitch the format cannot have, or a size beyond any camera: nothing can be shown.
    if (!FFrames->IsValid()) {
      FStream.Close();
      FFrames.reset();
      LastHR = MF_E_INVALIDMEDIATYPE;
    }
  }

  m_status = 2;
  while (!Terminated()) {
    if (!FStream.IsOpen()) {
      Idle(-1);
      continue;
    }
    TCameraFrame frame;
    const int r = FStream.NextFrame(frame, kFrameWaitMs);
    if (r < 0) {
      Idle(kRetryMs);
      continue;
    }
    if (r == 0) continue;
    // The driver's stamp is on the recording clock when it is monotonic; otherwise the frame is as
    // old as its arrival.
    const int64_t timeMs = frame.Monotonic ? frame.TimeUs / 1000 : MonotonicMs();
    HandleFrame(frame, timeMs);
  }

  m_status = 3;
  if (FEncoder) {
    // A file whose first frame did not go in gets one at least.
    if (FEncoder->SampleVideoStart() == 0 && FFrames) Fail(FEncoder->AddVideoFrame(FFrames->FileFrame()), 5);
    m_status = 4;
    Fail(FEncoder->StopEncode(), 6);
    m_status = 5;
    FEncoder.reset();
    m_status = 6;
  }
  m_status = 7;
  FFrames.reset();
  m_status = 8;
  ClosePipeline();
}

void TMFWebCamRecorderThread::HandleFrame(const TCameraFrame& AFrame, int64_t ATimeMs) {
  const bool recording = FRecording.load();
  const bool picture = FFrames->MakePicture(AFrame.Data, AFrame.Length);
  const bool fileFrame = picture && recording && !FFileName.isEmpty() && FFrames->MakeFileFrame(AFrame.Data, AFrame.Length);
  FStream.ReleaseFrame(AFrame);
  // A short frame is not used at all: half a picture is worse than the previous one.
  if (!picture) return;
  if (recording) Record(ATimeMs, fileFrame);
  if (FHWin && FCircleBufferCapture) {
    // The ring holds one frame: while the preview has not taken the previous one, this one is dropped.
    FCircleBufferCapture->Write(FFrames->Picture(), FFrames->Width() * FFrames->Height() * 4);
    PostAudioMessage(FHWin, WM_WEBCAM_DATA, 0, 0);
  }
}

void TMFWebCamRecorderThread::Record(int64_t ATimeMs, bool AFileFrame) {
  int64_t t = std::max<int64_t>(0, ATimeMs - FStartTime.load() - FTotalPause.load());
  if (FFirstRecorded) {
    FFirstRecorded = false;
    t = 0;
    TWebCamFileLayout layout;
    if (!FFileName.isEmpty() && FileLayout(FWebCamFormat.SubType, layout)) {
      FEncoder = std::make_unique<TWebCamFile>();
      Fail(FEncoder->Start(layout, FFrames->FileWidth(), FFrames->FileHeight(), FWebCamFormat.FPS, FQuality.load(),
                           FCompressHA, FFileName),
           1);
    }
    if (FEncoder && AFileFrame) Fail(FEncoder->AddVideoFrame(FFrames->FileFrame()), 2);
  } else if (FEncoder && AFileFrame) {
    // A frame goes in when its slot of the file's time line has come; slots the camera missed are
    // skipped up to it. A frame earlier than its slot is not written.
    if (FEncoder->SampleVideoStart() / 10000 <= t) {
      while ((FEncoder->SampleVideoStart() + FEncoder->SampleVideoDuration()) / 10000 < t && !Terminated())
        Fail(FEncoder->AddVideoFrame(nullptr), 3);
      Fail(FEncoder->AddVideoFrame(FFrames->FileFrame()), 4);
    }
    if (FHWinSize && t - FLastSizeTime > kSizeIntervalMs && !Terminated()) {
      FLastSizeTime = t;
      PostAudioMessage(FHWinSize, WM_WEBCAM_SIZE, intptr_t(FEncoder->GetVideoCompressedSize() / 1024), 0);
    }
  }
  SendCameraData();
}

void TMFWebCamRecorderThread::SendCameraData() {
  std::lock_guard lock(FSinkLock);
  if (FVideoRecorderThread) FVideoRecorderThread->SetCameraData(FFrames->Picture());
}
