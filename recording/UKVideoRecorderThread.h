#pragma once
// The worker of a direct recording: it takes the newest screen and camera frames from their slots,
// composes one output picture per frame period (TKFrameComposer: background colour, screen, pointer
// effect, click rings, pointer, camera layer, logo) and writes it with the mixed microphone and system
// sound into one MP4, or hands it to the GIF encoding thread.
//
// Threads: the screen capture thread writes SetScreenData, the webcam thread SetCameraData, the audio
// capture threads the two rings; the owner (main thread) switches recording, writes the times and
// attaches or detaches the cursor thread. Everything the thread draws with belongs to it alone.

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/UKAligned.h"
#include "platform/HResult.h"
#include "recording/UKCameraDataSink.h"
#include "recording/UKVideoRecorderOptions.h"
#include "recording/UThread.h"

class TCircleBufferThread;
class TKBufferThread;
class TKScreenSlot;
class TScreenPicture;
class TCursorRecorderThread;
class TKEncoderThread;
class TKFrameComposer;
class TMFEncoder;

// Posted to the owner's receiver about every 500 ms: wParam = kilobytes written so far, lParam 0.
constexpr uint32_t WM_VIDEO_SIZE = 6589;

// When one audio ring has held a chunk while the other stayed short for longer than this (recording
// ms), the short source counts as silence, so a failing device never silences the other.
constexpr int kStalledAudioMs = 200;

// Where the picture of a recording comes from and how large the output is.
struct TKVideoLayout {
  bool Screen = false;                      // the screen source is usable
  bool Camera = false;                      // the camera source is usable
  bool Video = false;                       // there is a picture to record
  int32_t VideoWidth = 0, VideoHeight = 0;  // output size, both even
  // The camera in the output: set only in a camera-only recording.
  int32_t CameraX = 0, CameraY = 0, CameraW = 0, CameraH = 0;
};
TKVideoLayout VideoLayoutOf(const TKVideoRecorderOptions& AData);

// Bytes of the audio that goes with one video frame: 44,100 Hz, stereo, 16 bits.
int AudioChunkBytes(int32_t AOutputFramePS);

// Adds two 16-bit stereo chunks sample by sample into ADest, each sum limited to −32,700 … 32,700.
void MixAudioChunk(const int16_t* AMic, const int16_t* ASC, int16_t* ADest, int ASamples);

class TKVideoRecorderThread : public TThread, public IKCameraDataSink {
public:
  // Created suspended; the owner starts it. AHWinSize receives WM_VIDEO_SIZE (may be nullptr).
  TKVideoRecorderThread(const TKVideoRecorderOptions& Data, QObject* AHWinSize);
  // Threads of the video encoder, set before Start; 0: as many as the frame rate needs.
  int EncoderThreads = 0;
  ~TKVideoRecorderThread() override;

  void StartRecording() { FRecording.store(true); }
  void StopRecording() { FRecording.store(false); }
  bool Recording() const { return FRecording.load(); }
  // Recording time = MonotonicMs() − StartTime − TotalPause; the owner writes them while it runs.
  void SetStartTime(int64_t AValue) { FStartTime.store(AValue); }
  void SetPauseTime(int64_t AValue) { FPauseTime.store(AValue); }
  void SetTotalPause(int64_t AValue) { FTotalPause.store(AValue); }
  int64_t StartTime() const { return FStartTime.load(); }
  int64_t PauseTime() const { return FPauseTime.load(); }
  int64_t TotalPause() const { return FTotalPause.load(); }

  // The rings the audio capture recorders write into; nullptr when that source is off.
  TCircleBufferThread* MicBuffer() const { return FMicBuffer.get(); }
  TCircleBufferThread* SCBuffer() const { return FSCBuffer.get(); }

  // One screen frame of ScreenWidth × ScreenHeight × 4 bytes; nothing without the screen source.
  void SetScreenData(const uint8_t* PSource);
  // The same without a copy: APicture becomes the screen slot's, and APicture holds an earlier one
  // (or nothing) afterwards. False (nothing taken) without the screen source or for another size.
  bool SwapScreenPicture(TScreenPicture& APicture);
  // One camera frame of CameraWidth × CameraHeight × 4 bytes; nothing without the camera source.
  void SetCameraData(const uint8_t* PSource) override;

  // Attaches the cursor thread whose pointer and clicks are drawn (nullptr detaches). Returns only
  // when no frame is asking the previous one any more, so its owner may free it right after.
  void SetCursorRecorderThread(TCursorRecorderThread* AThread);
  TCursorRecorderThread* CursorRecorderThread() const;

  // Started, terminated, finished and recording as 0 or 1, the status number, and after a failure
  // its code in 8 hexadecimal digits, "_" and the step.
  QString GetStatus() const;
  int Status() const { return m_status.load(); }
  // The first failure code, 0 when there was none.
  HRESULT FailureCode() const { return m_hr.load(); }

  const TKVideoLayout& Layout() const { return FLayout; }
  int VideoWidth() const { return FLayout.VideoWidth; }
  int VideoHeight() const { return FLayout.VideoHeight; }

protected:
  void Execute() override;
  // The MP4 or sound-only encoder for AOutputFormat; nullptr for a format that writes nothing.
  virtual std::unique_ptr<TMFEncoder> CreateEncoder(int32_t AOutputFormat);
  // The GIF encoding thread of a GIF output (created suspended).
  virtual std::unique_ptr<TKEncoderThread> CreateGifThread();

private:
  void ExecuteGif();
  void ExecuteMP4();
  int64_t MediaTime() const;
  void WaitFirstFrame();
  void PullFrames();
  // Composes the frame of time t; false when the output already held that picture.
  bool ComposeFrame(int32_t t);
  // The output as the next frame: encoded again without conversion when ANew is false and the
  // encoder holds the last one written.
  HRESULT AddOutputFrame(TMFEncoder& AEncoder, bool ANew);
  void FeedAudio(TMFEncoder& AEncoder, int32_t t, bool AEnd);
  // One chunk of ARing into ADest; without one (AHas false), what it holds and silence for the rest.
  void TakeOrCover(TCircleBufferThread& ARing, int16_t* ADest, bool AHas);
  void EndAudio(TMFEncoder& AEncoder);
  void KeepFailure(HRESULT hr, int AStep);
  void PostSize(uint64_t ABytes);
  // Waits in real time, at most AMs, ended early by Terminate.
  void Pause(int AMs);
  // Waits until the clock reaches ATarget (or Terminate), looking at it at least every LookMs.
  void PauseUntil(int64_t ATarget);
  // Real ms between two looks at the clock while waiting: a frame and 1 ms, at least 30.
  int LookMs() const;

  TKVideoRecorderOptions FData;
  const TKVideoLayout FLayout;
  QObject* const FHWinSize;  // not owned; outlives the thread
  std::atomic<bool> FRecording{false};
  std::atomic<int64_t> FStartTime{0};
  std::atomic<int64_t> FPauseTime{0};
  std::atomic<int64_t> FTotalPause{0};

  std::unique_ptr<TKScreenSlot> FScreenBuffer;
  std::unique_ptr<TKBufferThread> FCameraBuffer;
  std::unique_ptr<TCircleBufferThread> FMicBuffer;
  std::unique_ptr<TCircleBufferThread> FSCBuffer;
  TAlignedBuffer pOutputData;  // one output frame; the composer draws into it
  uint64_t FScreenWrites = 0;        // the screen slot's write count of what the composer holds
  bool FScreenChanged = true;        // a screen picture not composed yet
  bool FOutputWritten = false;       // the encoder was given the output since it last changed
  bool FScreenAlone = false;         // a frame may be the screen's block alone (MP4, not GIF)
  bool FFrameIsScreen = false;       // the last frame is the screen's block, not the output
  bool FFrameHasPart = false;        // the last frame is the screen's block and a part of the output
  bool FBaseWritten = false;         // the encoder's last frame was made over the screen's block
  uint64_t FBaseWrites = 0;          // the screen slot's write count of that block
  std::unique_ptr<TKFrameComposer> FComposer;

  bool m_audio = false;
  int m_audio_buffer_size = 0;
  int m_audio_BytesPS = 0;
  std::vector<int16_t> pAudioData, pAudioDatamix;
  // Since when (recording ms) each ring has been short while the other held a chunk; −1: not short.
  int64_t m_micShortSince = -1;
  int64_t m_scShortSince = -1;

  std::atomic<int> m_status{0};
  std::atomic<int32_t> m_hr{0};
  std::atomic<int> m_step{0};
  // The file took no more (a full disk): nothing more is encoded, and the file is finished with what
  // it holds. This thread's alone.
  bool FWriteFailed = false;

  mutable std::mutex FCursorCS;  // held while a frame asks the cursor thread
  TCursorRecorderThread* FCursorRecorderThread = nullptr;
};
