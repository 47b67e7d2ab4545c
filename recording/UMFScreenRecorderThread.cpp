// The screen thread: reads the rectangle and hands each new picture to the output of its compress mode.

#include <QObject>
#include <algorithm>
#include <cstring>

#include "codec/UCodecFormat.h"
#include "codec/UVideoWriterQVC.h"
#include "media/UMFApi.h"
#include "media/UMFEncoderH264.h"
#include "platform/SystemInfo.h"
#include "platform/audio/AudioMessage.h"
#include "platform/media/MediaTypes.h"
#include "platform/screen/XScreenGrabber.h"
#include "recording/UKRecordingFailure.h"
#include "recording/UKVideoRecorderThread.h"
#include "recording/UMFScreenRecorder.h"

namespace {

// Consecutive failed reads (each followed by 10 ms) before the capture gives up: about one second.
constexpr int kMaxFailedReads = 100;
// The longest wait for a change report or for the recording to start. Terminate and the switches of
// recording wake the thread, so this only bounds a wait nothing ends: a still screen costs a wake-up
// this often instead of one per frame.
constexpr int kLongWaitMs = 1000;
// A screen MP4 made on change gets its frames up to the present at least this often, so that its
// fragments reach the disk while the screen stays still.
constexpr int kStillMp4WaitMs = 500;
// The encoder's largest picture on the fixed-rate path.
constexpr int kFixedRateMaxWidth = 1920;
constexpr int kFixedRateMaxHeight = 1080;

}  // namespace

int ScreenQualityLevel(int AQuality) {
  const int q = int((2000.0 - AQuality * 20.0) / 50.0);
  return q < 0 || q > 20 ? 0 : q;
}

int64_t ScreenSlot(int64_t ATimeMs, int AFramePS) {
  const int fps = std::max(AFramePS, 1);
  const int period = std::max(1000 / fps, 1);
  return (ATimeMs / 1000) * fps + (ATimeMs % 1000) / period;
}

// What the pictures become: the recorded-video file, the MP4 encoder or the live recorder.
class TMFScreenRecorderThread::TOutput {
public:
  TOutput(TMFScreenRecorderThread& AThread, bool AOnChange) : T(AThread), OnChange(AOnChange) {}

  void Open(int AWidth, int AHeight) {
    Width = AWidth;
    Height = AHeight;
    Stride = size_t(AWidth) * 4;
    Mode = T.FCompressMode;
    // The recorded-video file holds at most kMaxPictureHeight rows: a larger picture goes to MP4,
    // so that the recording still makes a file.
    if (Mode == 0 && (AHeight > codec::kMaxPictureHeight || AWidth > codec::kMaxPictureWidth)) Mode = 1;
    T.FCompressModeUsed.store(Mode);
    if (Mode == 0) {
      Writer = std::make_unique<TVideoWriterQVC>();
      const int level = OnChange ? 0 : ScreenQualityLevel(T.FQuality);
      if (!Writer->StartWrite(AWidth, AHeight, level, T.FBackupTimeMs, T.FOutputFileName, true)) {
        T.Fail(E_FAIL, kScreenStepWriter);
        Writer.reset();
      }
    } else if (Mode == 1) {
      EncodeWidth = AWidth & ~1;
      EncodeHeight = AHeight & ~1;
      if (!OnChange) {
        EncodeWidth = std::min(EncodeWidth, kFixedRateMaxWidth);
        EncodeHeight = std::min(EncodeHeight, kFixedRateMaxHeight);
      }
      EncodeBuffer.assign(size_t(std::max(EncodeWidth, 0)) * std::max(EncodeHeight, 0) * 4, 128);
      Encoder = std::make_unique<TMFEncoderH264Ex>();
      Encoder->UseHardware = T.FCompressHA;
      Encoder->UseVFR = false;
      Encoder->UseFragments = true;
      Encoder->SetParams(EncodeWidth, EncodeHeight, T.FFramePS, T.FQuality, false, 44100, 96, T.FOutputFileName);
      // An encoder that did not start makes no file; the failure is in the status.
      if (Check(Encoder->StartEncode(), 1)) Encoder.reset();
    }
  }

  // A new picture at ATimeMs. The file may keep APicture to write later, and the live recorder
  // takes it, handing back an earlier picture in its place.
  void Add(TScreenPicture& APicture, int64_t ATimeMs) {
    if (Mode == 0)
      AddToFile(APicture, ATimeMs);
    else if (Mode == 1)
      AddToEncoder(APicture.Data(), ATimeMs);
    else if (T.FVideoRecorderThread && !T.FVideoRecorderThread->SwapScreenPicture(APicture))
      T.FVideoRecorderThread->SetScreenData(APicture.Data());
  }

  // The file cannot grow any more: the recording of the screen ends here.
  bool WriteFailed() const { return FWriteFailed; }

  // The longest the screen may stay still before Still is called: files made on change hear it
  // often enough that a recording killed at any moment keeps all but its last second or two.
  int StillWaitMs() const {
    if (Mode == 0 && Writer) return std::clamp(Writer->FBackupTimeMs / 4, 1, kLongWaitMs);
    return Mode == 1 && OnChange ? kStillMp4WaitMs : kLongWaitMs;
  }

  // The screen has not changed up to ATimeMs: a picture held for a slot that is over goes into the
  // file, and the file's time goes on as if the pictures had kept coming. The file grows meanwhile,
  // and the owner hears of it as it does of a new picture.
  void Still(int64_t ATimeMs) {
    if (Mode == 0 && Writer && !FWriteFailed) {
      if (Held) Store(Held, HeldTime);
      Held.Reset();
      if (Last && !FWriteFailed)
        Bytes += Written(Writer->AddFrame(Last.Data(), ptrdiff_t(Stride), int(ATimeMs), Last.Data()));
      Report(ATimeMs, Bytes);
    } else if (Mode == 1 && OnChange && Encoder && !FWriteFailed) {
      EncodeUntil(ATimeMs);
      Report(ATimeMs, Encoder->GetVideoCompressedSize());
    }
  }

  void Close(int64_t AEndMs) {
    if (Mode == 0) {
      T.m_status.store(2);
      if (Writer) {
        if (Held && !FWriteFailed) Store(Held, HeldTime);
        Held.Reset();
        Last.Reset();
        if (!Writer->StopWrite(int(std::clamp<int64_t>(AEndMs, 0, INT32_MAX))) && !FWriteFailed)
          T.Fail(HResultFromErrno(Writer->ErrorNumber), kScreenStepWrite);
        Writer.reset();
      }
      T.m_status.store(3);
    } else if (Mode == 1) {
      T.m_status.store(OnChange ? 3 : 2);
      if (FWriteFailed) {
        // Nothing more reaches the file; it keeps what it holds.
      } else if (Encoder && OnChange) {
        int64_t frames = 0;
        const int64_t limit = int64_t(T.FFramePS) * 3600 + 1;
        while (EndOfNextFrame() < AEndMs && frames < limit && !FWriteFailed) {
          if (!Submitted) {
            Check(Encoder->AddVideoFrame(EncodeBuffer.data()), 5);
            Submitted = true;
          } else {
            Check(Encoder->RepeatVideoFrame(), 6);
          }
          ++frames;
        }
        if (!FWriteFailed) Check(Encoder->AddVideoFrame(EncodeBuffer.data()), 7);
      } else if (Encoder && Encoder->SampleVideoStart() == 0) {
        Check(Encoder->AddVideoFrame(EncodeBuffer.data()), 4);
      }
      T.m_status.store(4);
      if (Encoder) Check(Encoder->StopEncode(), OnChange ? 8 : 5);
      T.m_status.store(5);
      Encoder.reset();
      EncodeBuffer = {};
      T.m_status.store(6);
    }
  }

private:
  // True when AResult is a failure (kept when it is the first). A frame the encoder did not take
  // means its file cannot grow: the screen is not read any more.
  bool Check(HRESULT AResult, int AStep) {
    if (AResult != 0) T.Fail(AResult, AStep);
    if (FAILED(AResult) && AStep >= 2 && AStep <= 7) FWriteFailed = true;
    return AResult != 0;
  }

  // The size of a frame the recorded-video file took; a frame it could not take ends the recording.
  uint64_t Written(int ASize) {
    if (ASize >= 0) return uint64_t(ASize);
    if (!FWriteFailed) T.Fail(HResultFromErrno(Writer->ErrorNumber), kScreenStepWrite);
    FWriteFailed = true;
    return 0;
  }

  int64_t EndOfNextFrame() const { return (Encoder->SampleVideoStart() + Encoder->SampleVideoDuration()) / 10000; }

  // The frames up to ATimeMs: the waiting picture once, then the same picture again. A repeat reaches
  // the encoder at least every kRepeatWriteMs, so that the encoder, which holds a number of frames,
  // and the file's fragments move on while the screen stays still: what the file holds is never
  // more than a second or so behind, also when the disk fills up. A frame the fixed-rate path
  // missed is skipped.
  void EncodeUntil(int64_t ATimeMs) {
    while (EndOfNextFrame() < ATimeMs && !T.Terminated() && !FWriteFailed) {
      if (OnChange && !Submitted) {
        Check(Encoder->AddVideoFrame(EncodeBuffer.data()), 2);
        Submitted = true;
      } else {
        Check(OnChange ? Encoder->RepeatVideoFrame() : Encoder->AddVideoFrame(nullptr), OnChange ? 3 : 2);
      }
    }
  }

  void Report(int64_t ATimeMs, uint64_t ABytes) {
    if (!T.FHWinSize || ATimeMs - LastReport <= 500) return;
    PostAudioMessage(T.FHWinSize, WM_SCREEN_SIZE, intptr_t(ABytes / 1024), 0);
    LastReport = ATimeMs;
  }

  // Codes APicture into the file and keeps it as the last picture: the grabber reads into none that
  // is held, so the next picture is compared with it where it lies, and the encoder keeps no copy.
  void Store(TScreenPicture& APicture, int64_t ATimeMs) {
    Bytes += Written(Writer->AddFrame(APicture.Data(), ptrdiff_t(Stride), int(ATimeMs), Last ? Last.Data() : nullptr));
    Last = std::move(APicture);
  }

  void AddToFile(TScreenPicture& APicture, int64_t ATimeMs) {
    if (!Writer || FWriteFailed) return;
    if (!OnChange) {
      Store(APicture, ATimeMs);
      Report(ATimeMs, Bytes);
      return;
    }
    // Pictures come as the screen changes: at most one per frame slot is written with its own time,
    // and the newest picture of a skipped slot is held (the picture itself, not a copy) until the
    // next written one shows the gap.
    const int64_t slot = ScreenSlot(ATimeMs, T.FFramePS);
    if (slot > LastSlot) {
      if (slot - LastSlot > 1 && Held) Store(Held, HeldTime);
      if (!FWriteFailed) Store(APicture, ATimeMs);
      LastSlot = slot;
      Held.Reset();
      Report(ATimeMs, Bytes);
    } else {
      Held = std::move(APicture);
      HeldTime = ATimeMs;
    }
  }

  void CopyToEncodeBuffer(const uint8_t* APicture) {
    const size_t row = size_t(EncodeWidth) * 4;
    for (int y = 0; y < EncodeHeight; ++y) std::memcpy(EncodeBuffer.data() + row * y, APicture + Stride * y, row);
  }

  void AddToEncoder(const uint8_t* APicture, int64_t ATimeMs) {
    if (!Encoder || FWriteFailed) return;
    if (ATimeMs < Encoder->SampleVideoStart() / 10000) {
      // Still inside the frame last encoded: this picture waits for the next one.
      CopyToEncodeBuffer(APicture);
      Submitted = false;
    } else {
      EncodeUntil(ATimeMs);
      CopyToEncodeBuffer(APicture);
      Check(Encoder->AddVideoFrame(EncodeBuffer.data()), OnChange ? 4 : 3);
      Submitted = true;
    }
    if (OnChange && (T.Terminated() || !T.FRecording.load())) return;
    Report(ATimeMs, Encoder->GetVideoCompressedSize());
  }

  TMFScreenRecorderThread& T;
  const bool OnChange;  // pictures come only when the screen changed
  uint8_t Mode = 0;
  int Width = 0, Height = 0;
  size_t Stride = 0;
  std::unique_ptr<TVideoWriterQVC> Writer;
  TScreenPicture Held;  // the newest picture of a slot already written; empty: nothing held
  TScreenPicture Last;  // the picture last given to the file
  int64_t HeldTime = -1;
  int64_t LastSlot = -1;
  uint64_t Bytes = 0;
  bool FWriteFailed = false;
  std::unique_ptr<TMFEncoderH264Ex> Encoder;
  std::vector<uint8_t> EncodeBuffer;
  int EncodeWidth = 0, EncodeHeight = 0;
  bool Submitted = false;
  int64_t LastReport = 0;
};

TMFScreenRecorderThread::TMFScreenRecorderThread(const TRect& CaptureRect, const QString& OutputFileName,
                                                 uint8_t ACompressMode, bool ACompressHA, int FramePs, int Quality,
                                                 int ABackupTimeMs, QObject* AHWinSize,
                                                 TKVideoRecorderThread* AVideoRecorderThread,
                                                 const QString& ADisplayName)
    : FCaptureRect(CaptureRect),
      FOutputFileName(OutputFileName),
      FFramePS(std::max(FramePs, 1)),
      FCompressMode(ACompressMode),
      FCompressHA(ACompressHA),
      FQuality(Quality),
      FVideoRecorderThread(AVideoRecorderThread),
      FBackupTimeMs(ABackupTimeMs),
      FHWinSize(AHWinSize),
      FDisplayName(ADisplayName),
      FGrabber(std::make_unique<TXScreenGrabber>(ADisplayName)),
      FCompressModeUsed(ACompressMode) {}

TMFScreenRecorderThread::~TMFScreenRecorderThread() { TerminateAndWait(); }

QString TMFScreenRecorderThread::GetStatus() const {
  QString text = FlagsText(FRecording.load()) + QString::number(m_status.load());
  if (const HRESULT hr = m_hr.load())
    text += QStringLiteral("%1_%2").arg(uint32_t(hr), 8, 16, QLatin1Char('0')).toUpper().arg(m_step.load());
  if (FCompressMode == 0 && FCompressModeUsed.load() == 1) text += QStringLiteral(" mp4: too large for qvf");
  return text;
}

void TMFScreenRecorderThread::Fail(HRESULT AResult, int AStep) {
  HRESULT none = 0;
  if (m_hr.compare_exchange_strong(none, AResult)) m_step.store(AStep);
}

void TMFScreenRecorderThread::Wake() { FGrabber->Wake(); }

void TMFScreenRecorderThread::Idle(int AMs) {
  if (!Terminated()) FGrabber->Sleep(AMs);
}

TMFScreenRecorderThread::TReadClock TMFScreenRecorderThread::ReadClock() const {
  const int64_t paused = FTotalPause.load();
  return {MonotonicMs(), paused};
}

bool TMFScreenRecorderThread::PictureTime(const TReadClock& AAsked, int64_t& ATime) {
  // A resume sets the pause's length before it switches on again: a read that met a pause sees the
  // switch off, or a new length once the pause is over.
  if (!FRecording.load() || FTotalPause.load() != AAsked.Paused) return false;
  ATime = FFirstPicture ? 0 : AAsked.Ms - FStartTime.load() - AAsked.Paused;
  FFirstPicture = false;
  return true;
}

int64_t TMFScreenRecorderThread::EndTime() const { return FPauseTime.load() - FStartTime.load() - FTotalPause.load(); }

void TMFScreenRecorderThread::Execute() {
  StartMediaFoundation();
  Capture();
  StopMediaFoundation();
}

void TMFScreenRecorderThread::Capture() {
  TXScreenGrabber& grabber = *FGrabber;
  const int width = FCaptureRect.Width(), height = FCaptureRect.Height();
  m_hr.store(0);
  m_status.store(1);
  if (!grabber.Open({FCaptureRect.Left, FCaptureRect.Top, width, height})) {
    // Nothing to read: no file; the stop reports it.
    Fail(SCREEN_E_ACCESS_LOST, kScreenStepCapture);
    while (!Terminated()) Idle(17);
    m_status.store(9);
    return;
  }
  const bool onChange = grabber.Fast();
  FReadsOnChange.store(onChange);
  const int period = 1000 / FFramePS;
  TOutput output(*this, onChange);
  output.Open(width, height);
  TScreenPicture picture;
  int failedReads = 0;
  bool lost = false;
  int64_t lastTime = 0;
  // A change was seen but its picture was not kept: the screen is read again without waiting.
  bool unread = false;

  while (!Terminated() && !lost && !output.WriteFailed()) {
    if (!FRecording.load()) {
      Idle(onChange ? kLongWaitMs : std::max(period / 2, 1));
      continue;
    }
    const int64_t passStart = MonotonicMs();
    // The change reports pace the loop; the fixed-rate path reads every period.
    if (onChange && !unread && !grabber.WaitChange(output.StillWaitMs())) {
      if (grabber.Lost()) lost = true;
      else if (!FFirstPicture && PictureTime(ReadClock(), lastTime)) output.Still(lastTime);
      continue;
    }
    if (Terminated()) break;
    // The last picture goes back before the read, so that the read may use its memory.
    picture.Reset();
    // The picture shows the screen as it was when the read was asked for: a thread that gets no
    // processor for a while after the read (a busy machine) must not put it later than that.
    const TReadClock asked = ReadClock();
    picture = grabber.Grab();
    if (!picture) {
      // The screen changed under the read: look again after 10 ms, as long as the server answers.
      if (grabber.Lost() || ++failedReads > kMaxFailedReads) {
        lost = true;
        break;
      }
      Idle(10);
      continue;
    }
    failedReads = 0;
    if (FAfterReadForTests) FAfterReadForTests();
    // A picture read as a pause began shows the pause, and its time would lie in it: the screen is
    // read again on the resume.
    if (!PictureTime(asked, lastTime)) {
      picture.Reset();
      unread = true;
      continue;
    }
    unread = false;
    output.Add(picture, lastTime);
    ++FPictureCount;
    if (!onChange) Idle(std::max<int>(1, period - int(MonotonicMs() - passStart)));
  }

  if (lost || output.WriteFailed()) {
    // The screen cannot be read any more, or the file cannot take it: finish the file with what was
    // recorded until now, and tell the owner at once.
    if (lost) Fail(SCREEN_E_ACCESS_LOST, kScreenStepCapture);
    if (FHWinSize && !lost) PostAudioMessage(FHWinSize, WM_RECORDING_FAILED, intptr_t(m_hr.load()), 0);
    output.Close(lost ? std::max(lastTime, MonotonicMs() - FStartTime.load() - FTotalPause.load()) : lastTime);
    m_status.store(7);
    grabber.Close();
    m_status.store(8);
    while (!Terminated()) Idle(17);
  } else {
    output.Close(EndTime());
    m_status.store(7);
    grabber.Close();
    m_status.store(8);
  }
  picture.Reset();
  m_status.store(9);
}
