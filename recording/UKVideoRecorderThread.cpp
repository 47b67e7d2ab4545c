#include "recording/UKVideoRecorderThread.h"

#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/UMFApi.h"
#include "media/UMFEncoderH264.h"
#include "media/UMFencoder.h"
#include "media/UMFencoderAAC.h"
#include "platform/SystemInfo.h"
#include "platform/audio/AudioMessage.h"
#include "recording/UCircleBuffer.h"
#include "recording/UCursorRecorder.h"
#include "recording/UKComposeFrame.h"
#include "recording/UKEncoderThread.h"
#include "recording/UKRecordingFailure.h"
#include "recording/UKScreenSlot.h"

namespace {

// A side beyond this is no capture or camera the recorder can hold a frame of.
constexpr int32_t kMaxSide = 16384;
constexpr int kAudioRate = 44100;
// Five seconds of 44.1 kHz stereo 16-bit audio.
constexpr int kAudioRingBytes = 882000;
constexpr HRESULT kNoEncoder = int32_t(0x80070057u);  // E_INVALIDARG: the output format writes nothing

bool SideOk(int32_t w, int32_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

// x264 left to itself starts one and a half threads for each core it may run on, each holding
// pictures of its own, which costs a recording about a fifth more processor time than a few do; a
// recording only has to keep up with its frame rate, and four threads keep 1080p at 30 a second
// several times ahead of it.
int EncoderThreadsFor(int32_t w, int32_t h, int32_t fps) {
  const double load = double(w) * double(h) * double(std::max(1, fps)) / (1920.0 * 1080.0 * 30.0);
  const int most = std::max(2, QThread::idealThreadCount() * 3 / 2);
  return std::clamp(int(std::ceil(4.0 * load)), 2, most);
}

}  // namespace

TKVideoLayout VideoLayoutOf(const TKVideoRecorderOptions& AData) {
  TKVideoLayout l;
  l.Screen = AData.RecordScreen && SideOk(AData.ScreenWidth, AData.ScreenHeight);
  l.Camera = AData.RecordCamera && SideOk(AData.CameraWidth, AData.CameraHeight);
  int32_t w = 0, h = 0;
  if (l.Screen) {
    w = AData.ScreenWidth;
    h = AData.ScreenHeight;
  } else if (l.Camera) {
    const double scale = AData.CameraScale + 1;
    l.CameraW = int32_t(scale * AData.CameraWidth / 10);
    l.CameraH = int32_t(scale * AData.CameraHeight / 10);
    w = l.CameraW;
    h = l.CameraH;
    if (CameraMaskOf(AData.CameraMask) == TKCameraMask::Circle) {
      const int32_t side = std::min(l.CameraW, l.CameraH);
      w = h = side;
      l.CameraX = (side - l.CameraW) / 2;
      l.CameraY = (side - l.CameraH) / 2;
    }
    // A scale index beyond its range must not make an output larger than a frame can be.
    if (!SideOk(w, h)) w = h = 0;
  }
  l.VideoWidth = w - w % 2;
  l.VideoHeight = h - h % 2;
  l.Video = l.VideoWidth >= 1 && l.VideoHeight >= 1 && (l.Screen || l.Camera);
  return l;
}

int AudioChunkBytes(int32_t AOutputFramePS) { return (kAudioRate / std::max(1, AOutputFramePS)) * 4; }

void MixAudioChunk(const int16_t* AMic, const int16_t* ASC, int16_t* ADest, int ASamples) {
  for (int i = 0; i < ASamples; ++i) ADest[i] = int16_t(std::clamp(int32_t(AMic[i]) + int32_t(ASC[i]), -32700, 32700));
}

TKVideoRecorderThread::TKVideoRecorderThread(const TKVideoRecorderOptions& Data, QObject* AHWinSize)
    : FData(Data), FLayout(VideoLayoutOf(Data)), FHWinSize(AHWinSize) {
  if (FData.OutputFramePS < 1) FData.OutputFramePS = 1;
  if (FData.OutputFrameGIF < 1) FData.OutputFrameGIF = 1;
  if (FLayout.Screen) FScreenBuffer = std::make_unique<TKScreenSlot>(FData.ScreenWidth, FData.ScreenHeight);
  if (FLayout.Camera) FCameraBuffer = std::make_unique<TKBufferThread>(FData.CameraWidth * FData.CameraHeight * 4);
  // The output starts black: a recording stopped before any frame still writes a defined picture.
  // Zero pages, not cleared here: while nothing is drawn over the screen only the drawn parts are
  // ever touched, and first touches of a whole frame cost more than its conversion.
  if (FLayout.Video) pOutputData.Allocate(size_t(FLayout.VideoWidth) * FLayout.VideoHeight * 4, true);
  m_audio_buffer_size = AudioChunkBytes(FData.OutputFramePS);
  m_audio_BytesPS = AudioBytesPerSecond(FData.OutputAudioBitrate);
  m_audio = FData.RecordMic || FData.RecordSC;
  if (m_audio) {
    pAudioData.assign(size_t(m_audio_buffer_size) / 2, 0);
    pAudioDatamix.assign(size_t(m_audio_buffer_size) / 2, 0);
  }
  if (FData.RecordMic) FMicBuffer = std::make_unique<TCircleBufferThread>(kAudioRingBytes);
  if (FData.RecordSC) FSCBuffer = std::make_unique<TCircleBufferThread>(kAudioRingBytes);
  FComposer = std::make_unique<TKFrameComposer>(FData, FLayout, pOutputData.Data());
}

TKVideoRecorderThread::~TKVideoRecorderThread() { TerminateAndWait(); }

void TKVideoRecorderThread::SetScreenData(const uint8_t* PSource) {
  if (FScreenBuffer) FScreenBuffer->Write(PSource);
}

bool TKVideoRecorderThread::SwapScreenPicture(TScreenPicture& APicture) {
  return FScreenBuffer && FScreenBuffer->Swap(APicture);
}

void TKVideoRecorderThread::SetCameraData(const uint8_t* PSource) {
  if (FCameraBuffer) FCameraBuffer->Write(PSource);
}

void TKVideoRecorderThread::SetCursorRecorderThread(TCursorRecorderThread* AThread) {
  std::lock_guard<std::mutex> lock(FCursorCS);
  FCursorRecorderThread = AThread;
}

TCursorRecorderThread* TKVideoRecorderThread::CursorRecorderThread() const {
  std::lock_guard<std::mutex> lock(FCursorCS);
  return FCursorRecorderThread;
}

QString TKVideoRecorderThread::GetStatus() const {
  QString s = FlagsText(FRecording.load()) + QString::number(m_status.load());
  const int32_t hr = m_hr.load();
  if (hr != 0) s += QStringLiteral("%1_%2").arg(uint32_t(hr), 8, 16, QLatin1Char('0')).toUpper().arg(m_step.load());
  return s;
}

void TKVideoRecorderThread::KeepFailure(HRESULT hr, int AStep) {
  if (hr >= 0) return;
  // A frame or a chunk the encoder did not take: its file cannot grow any more. The owner hears of it
  // at once, so that the whole recording stops.
  if (AStep >= 2 && AStep <= 9 && !FWriteFailed) {
    FWriteFailed = true;
    if (FHWinSize) PostAudioMessage(FHWinSize, WM_RECORDING_FAILED, intptr_t(hr), 0);
  }
  if (m_hr.load() != 0) return;
  m_step.store(AStep);
  m_hr.store(hr);
}

int64_t TKVideoRecorderThread::MediaTime() const { return MonotonicMs() - FStartTime.load() - FTotalPause.load(); }

void TKVideoRecorderThread::Pause(int AMs) { SleepUnlessTerminated(std::max(AMs, 0)); }

int TKVideoRecorderThread::LookMs() const {
  // A little more than a frame, so that the wait for the next frame is one wake-up, not two.
  return std::max(30, 1000 / FData.OutputFramePS + 1);
}

void TKVideoRecorderThread::PauseUntil(int64_t ATarget) {
  const int look = LookMs();
  while (!Terminated()) {
    const int64_t now = MonotonicMs();
    if (now >= ATarget) return;
    Pause(int(std::min<int64_t>(ATarget - now, look)));
  }
}

void TKVideoRecorderThread::WaitFirstFrame() {
  const auto has = [this] { return FLayout.Screen ? FScreenBuffer && FScreenBuffer->HasData()
                                                 : FCameraBuffer && FCameraBuffer->HasData(); };
  if (!(FLayout.Screen ? bool(FScreenBuffer) : bool(FCameraBuffer))) return;
  const int64_t deadline = MonotonicMs() + 1000;
  while (!has() && !Terminated() && MonotonicMs() < deadline) Pause(1);
}

void TKVideoRecorderThread::PullFrames() {
  if (FLayout.Screen) {
    // A still screen is neither taken nor composed again; a new one changes places with the
    // composer's block, without a copy.
    if (TScreenPicture* block = FComposer->ScreenBlock()) {
      const uint64_t writes = FScreenBuffer->SwapNewer(*block, FScreenWrites);
      if (writes != FScreenWrites) {
        FComposer->ScreenBlockSwapped();
        FScreenChanged = true;
      }
      FScreenWrites = writes;
    }
  } else if (FLayout.Camera) {
    if (uint8_t* pixels = FComposer->CameraPixels()) FCameraBuffer->Read(pixels);
  }
}

bool TKVideoRecorderThread::ComposeFrame(int32_t t) {
  if (!FComposer->Ready()) return false;
  TKCursorFrame cursor;
  if (FLayout.Screen) {
    // Held for the whole question, so that detaching waits for it.
    std::lock_guard<std::mutex> lock(FCursorCS);
    if (FCursorRecorderThread)
      cursor.HasPosition =
          FCursorRecorderThread->GetCursor(t, cursor.Cursor, cursor.Pointer, cursor.LastLeft, cursor.LastRight);
  }
  if (!FScreenAlone) {
    if (!FComposer->ComposeChangedFrame(t, cursor, FScreenChanged)) return false;
    FFrameIsScreen = FFrameHasPart = false;
  } else {
    // The encoder converts the screen's own block when nothing goes over it.
    const TKFrameComposer::TFrame frame = FComposer->ComposeOrTakeScreen(t, cursor, FScreenChanged);
    if (frame == TKFrameComposer::TFrame::Unchanged) return false;
    FFrameIsScreen = frame == TKFrameComposer::TFrame::Screen;
    FFrameHasPart = frame == TKFrameComposer::TFrame::ScreenAndPart;
  }
  FScreenChanged = false;
  FOutputWritten = false;
  return true;
}

HRESULT TKVideoRecorderThread::AddOutputFrame(TMFEncoder& AEncoder, bool ANew) {
  if (!ANew && FOutputWritten) return AEncoder.RepeatVideoFrame();
  // Over a screen that did not change only the pointer's parts, the last and the new, differ.
  const bool onScreen = FFrameIsScreen || FFrameHasPart;
  if (onScreen && FBaseWritten && FBaseWrites == FScreenWrites) AEncoder.NextBaseUnchanged();
  HRESULT hr;
  if (FFrameHasPart) {
    const TKPart& p = FComposer->DrawnPart();
    hr = AEncoder.AddVideoFrameParts(FComposer->ScreenPixels(), pOutputData.Data(), p.X, p.Y, p.W, p.H);
  } else {
    hr = AEncoder.AddVideoFrame(FFrameIsScreen ? FComposer->ScreenPixels() : pOutputData.Data());
  }
  FOutputWritten = SUCCEEDED(hr);
  FBaseWritten = onScreen && FOutputWritten;
  FBaseWrites = FScreenWrites;
  return hr;
}

void TKVideoRecorderThread::PostSize(uint64_t ABytes) {
  if (FHWinSize) PostAudioMessage(FHWinSize, WM_VIDEO_SIZE, intptr_t(ABytes / 1024), 0);
}

std::unique_ptr<TMFEncoder> TKVideoRecorderThread::CreateEncoder(int32_t AOutputFormat) {
  std::unique_ptr<TMFEncoder> e;
  std::unique_ptr<TMFEncoderH264Ex> video;
  switch (AOutputFormat) {
    case 1:
    case 2:
      video = std::make_unique<TMFEncoderH264Ex>();
      break;
    case 3:
    case 4:
      video = std::make_unique<TMFEncoderH265>();
      break;
    case 6:
      // A GIF without a picture: the sound alone.
      e = std::make_unique<TMFEncoderAAC>();
      break;
    default:
      return nullptr;
  }
  if (video) {
    // One conversion of the composed picture into the encoder's 4:2:0, not through YUY2.
    video->PlanarInput = true;
    const int threads = EncoderThreads > 0
                            ? EncoderThreads
                            : EncoderThreadsFor(FLayout.VideoWidth, FLayout.VideoHeight, FData.OutputFramePS);
    video->WorkerThreads = uint32_t(threads);
    e = std::move(video);
  }
  e->UseHardware = AOutputFormat == 2 || AOutputFormat == 4;
  e->UseFragments = true;
  return e;
}

std::unique_ptr<TKEncoderThread> TKVideoRecorderThread::CreateGifThread() {
  return std::make_unique<TKEncoderThread>(FLayout.VideoWidth, FLayout.VideoHeight, FData.OutputFrameGIF,
                                           FData.OutputVideoQuality, FData.OutputGifOptimize, FData.OutputGifColor,
                                           FData.OutputFileName);
}

void TKVideoRecorderThread::Execute() {
  try {
    StartMediaFoundation();
    FComposer->InitGraphics();
    m_status = 1;
    if (FData.OutputFormat == 6 && FLayout.Video)
      ExecuteGif();
    else
      ExecuteMP4();
  } catch (...) {
  }
  m_status = 16;
  try {
    FComposer->FreeGraphics();
  } catch (...) {
  }
  StopMediaFoundation();
  m_status = 17;
}

void TKVideoRecorderThread::ExecuteGif() {
  const int interval = 1000 / FData.OutputFrameGIF;
  std::unique_ptr<TKEncoderThread> gif = CreateGifThread();
  gif->Start();
  m_status = 2;
  bool first = true;
  int64_t lastSize = 0;
  while (!Terminated()) {
    if (!FRecording.load()) {
      Pause(10);
      continue;
    }
    const int64_t b = MonotonicMs();
    int64_t t = 0, done = b;
    if (first) {
      first = false;
      m_status = 4;
      WaitFirstFrame();
      PullFrames();
      ComposeFrame(0);
      done = MonotonicMs();
      gif->AddVideoFrame(0, pOutputData.Data());
      m_status = 3;
    } else {
      t = MediaTime();
      PullFrames();
      ComposeFrame(int32_t(t));
      done = MonotonicMs();
      gif->AddVideoFrame(int32_t(t), pOutputData.Data());
      m_status = 4;
    }
    if (FHWinSize && t - lastSize > 500) {
      PostSize(gif->CompressedSize.load());
      lastSize = t;
    }
    // One frame every interval, 3 ms early, at least 1 ms after this one was made.
    PauseUntil(std::max(b + interval - 3, done + 1));
  }
  m_status = 5;
  gif->Terminate();
  m_status = 6;
  gif->WaitFor();
  gif.reset();
}

void TKVideoRecorderThread::ExecuteMP4() {
  std::unique_ptr<TMFEncoder> enc = CreateEncoder(FData.OutputFormat);
  m_status = 2;
  if (enc) {
    enc->UseVFR = false;
    enc->SetParams(FLayout.Video ? FLayout.VideoWidth : 0, FLayout.Video ? FLayout.VideoHeight : 0, FData.OutputFramePS,
                   FData.OutputVideoQuality, m_audio, kAudioRate, m_audio_BytesPS, FData.OutputFileName);
    const HRESULT hr = enc->StartEncode();
    KeepFailure(hr, 1);
    if (hr < 0) enc.reset();
  } else {
    // Nothing will be written: the status says why.
    KeepFailure(kNoEncoder, 1);
  }
  m_status = 3;
  const bool video = FLayout.Video && enc && enc->Video();
  // The encoder reads the frame before the next one is made: the screen's block may be the frame.
  FScreenAlone = video && FLayout.Screen;
  const bool constant = FData.OutputFrameMode == 1;
  uint8_t* const out = video ? pOutputData.Data() : nullptr;
  bool first = true, behind = false;
  int64_t lastSize = 0;
  while (!Terminated()) {
    if (!FRecording.load() || !enc || FWriteFailed) {
      Pause(5);
      continue;
    }
    const int64_t f = enc->SampleVideoDuration() / 10000;
    auto next = [&] { return enc->SampleVideoStartMS(); };
    if (first) {
      first = false;
      m_status = 4;
      if (video) {
        WaitFirstFrame();
        PullFrames();
        KeepFailure(AddOutputFrame(*enc, ComposeFrame(0)), 2);
        // Catching up with a late start: frames close to their time are composed, others skipped.
        int64_t t = MediaTime();
        while (next() + f < t && t < 500 && !Terminated() && !FWriteFailed) {
          if (t - next() - f < 100) {
            KeepFailure(AddOutputFrame(*enc, ComposeFrame(int32_t(next()))), 3);
          } else {
            KeepFailure(enc->AddVideoFrame(nullptr), 4);
          }
          t = MediaTime();
        }
      }
      continue;
    }
    int64_t t = MediaTime();
    m_status = 5;
    if (video) {
      while (next() + f < t && !Terminated() && !FWriteFailed) {
        m_status = 6;
        if (t - next() - f > 100) behind = true;
        if (!constant || behind) {
          KeepFailure(enc->AddVideoFrame(nullptr), 5);
        } else {
          KeepFailure(AddOutputFrame(*enc, ComposeFrame(int32_t(next()))), 6);
        }
      }
      m_status = 7;
      // The current frame only once its time has come: a wake-up before it (the wait is at most
      // 30 ms, a frame lasts longer) would otherwise add frames faster than the clock runs, and the
      // picture would fall ever further behind the sound.
      if (next() <= t) {
        PullFrames();
        KeepFailure(AddOutputFrame(*enc, ComposeFrame(int32_t(next()))), 7);
      }
      m_status = 8;
    }
    m_status = 9;
    if (m_audio) FeedAudio(*enc, t, false);
    m_status = 10;
    // The wait below counts from this reading of the clock.
    const int64_t clock = MonotonicMs();
    t = clock - FStartTime.load() - FTotalPause.load();
    if (FHWinSize && t - lastSize > 500 && !Terminated()) {
      m_status = 11;
      uint64_t bytes = 0;
      if (video) bytes += enc->GetVideoCompressedSize();
      if (m_audio) bytes += enc->GetAudioCompressedSize();
      PostSize(bytes);
      lastSize = t;
    }
    int64_t s;
    if (video) {
      m_status = 12;
      s = next();
    } else {
      m_status = 13;
      s = enc->SampleaudioStartMS();
    }
    PauseUntil(t < s ? clock + std::min<int64_t>(s - t, LookMs()) : clock + 1);
  }
  m_status = 14;
  if (enc && video && !first && !FWriteFailed) {
    // A thread that fell behind (a busy machine) would end the picture where it had got to while
    // the sound goes on to the stop: the last picture stays until the stop moment, as skipped frames
    // and the picture once more at the end. The cursor is detached by now, so nothing is composed anew.
    const int64_t end = FPauseTime.load() - FStartTime.load() - FTotalPause.load();
    // Whole milliseconds of a frame: a frame that ends within one of the stop is the last.
    const int64_t f = enc->SampleVideoDuration() / 10000;
    while (enc->SampleVideoStartMS() + f + 1 < end && !FWriteFailed) KeepFailure(enc->AddVideoFrame(nullptr), 8);
    if (enc->SampleVideoStartMS() < end && !FWriteFailed) KeepFailure(AddOutputFrame(*enc, false), 8);
  }
  if (enc) {
    if (video && enc->SampleVideoStartMS() == 0 && !FWriteFailed) KeepFailure(enc->AddVideoFrame(out), 8);
    if (m_audio && !FWriteFailed) EndAudio(*enc);
    // After a failure the file ends with what it holds, finished as far as the disk allows.
    KeepFailure(enc->StopEncode(), 8);
    m_status = 15;
    enc.reset();
  }
}

void TKVideoRecorderThread::TakeOrCover(TCircleBufferThread& ARing, int16_t* ADest, bool AHas) {
  const int chunk = m_audio_buffer_size;
  if (AHas) {
    ARing.Read(ADest, chunk);
    return;
  }
  // A late source: what it gave, then silence, which its own audio for that time will not push back
  // once it comes.
  const int part = std::min(ARing.CanReadCount(), chunk) / 4 * 4;
  if (part > 0) ARing.Read(ADest, part);
  std::fill_n(ADest + part / 2, (chunk - part) / 2, int16_t(0));
  ARing.Covered(chunk - part);
}

void TKVideoRecorderThread::FeedAudio(TMFEncoder& AEncoder, int32_t t, bool AEnd) {
  const int chunk = m_audio_buffer_size;
  const int samples = chunk / 2;
  int16_t* mic = pAudioData.data();
  int16_t* sc = pAudioDatamix.data();
  for (int i = 0; (i < 10 || AEnd) && !FWriteFailed; ++i) {
    const bool micHas = FMicBuffer && FMicBuffer->CanReadCount() >= chunk;
    const bool scHas = FSCBuffer && FSCBuffer->CanReadCount() >= chunk;
    if (FMicBuffer && FSCBuffer) {
      if (micHas) m_micShortSince = -1;
      if (scHas) m_scShortSince = -1;
      if (!micHas && !scHas) return;
      if (!micHas || !scHas) {
        // One source is late: wait for it a while, then count it as silence.
        int64_t& since = micHas ? m_scShortSince : m_micShortSince;
        if (since < 0) since = t;
        if (!AEnd && t - since <= kStalledAudioMs) return;
      }
      TakeOrCover(*FMicBuffer, mic, micHas);
      TakeOrCover(*FSCBuffer, sc, scHas);
      MixAudioChunk(mic, sc, sc, samples);
      KeepFailure(AEncoder.AddAudioFrame(reinterpret_cast<const uint8_t*>(sc)), 8);
    } else if (FMicBuffer || FSCBuffer) {
      if (!micHas && !scHas) return;
      TCircleBufferThread& ring = FMicBuffer ? *FMicBuffer : *FSCBuffer;
      ring.Read(mic, chunk);
      KeepFailure(AEncoder.AddAudioFrame(reinterpret_cast<const uint8_t*>(mic)), 9);
    } else {
      return;
    }
  }
}

void TKVideoRecorderThread::EndAudio(TMFEncoder& AEncoder) {
  if (!AEncoder.Audio()) return;
  if (!AEncoder.Video()) {
    // Sound alone: every whole chunk still held.
    FeedAudio(AEncoder, int32_t(MediaTime()), true);
    return;
  }
  // The sound ends with the picture: what the rings still hold up to the last frame, and silence for
  // a source that gave less.
  const int64_t half = AEncoder.SampleVideoDuration() / 10000 / 2;
  const int samples = m_audio_buffer_size / 2;
  while (AEncoder.SampleaudioStartMS() + half < AEncoder.SampleVideoStartMS()) {
    const int64_t before = AEncoder.SampleaudioStartMS();
    const bool micHas = FMicBuffer && FMicBuffer->CanReadCount() >= m_audio_buffer_size;
    const bool scHas = FSCBuffer && FSCBuffer->CanReadCount() >= m_audio_buffer_size;
    if (micHas)
      FMicBuffer->Read(pAudioData.data(), m_audio_buffer_size);
    else
      std::fill(pAudioData.begin(), pAudioData.end(), int16_t(0));
    if (scHas)
      FSCBuffer->Read(pAudioDatamix.data(), m_audio_buffer_size);
    else
      std::fill(pAudioDatamix.begin(), pAudioDatamix.end(), int16_t(0));
    const int16_t* chunk = pAudioData.data();
    if (FMicBuffer && FSCBuffer) {
      MixAudioChunk(pAudioData.data(), pAudioDatamix.data(), pAudioDatamix.data(), samples);
      chunk = pAudioDatamix.data();
    } else if (FSCBuffer) {
      chunk = pAudioDatamix.data();
    }
    const HRESULT hr = AEncoder.AddAudioFrame(reinterpret_cast<const uint8_t*>(chunk));
    KeepFailure(hr, FMicBuffer && FSCBuffer ? 8 : 9);
    if (FWriteFailed) break;
    if (hr < 0 || AEncoder.SampleaudioStartMS() <= before) break;
  }
}
