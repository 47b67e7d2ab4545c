#pragma once
// The screen recorder: one rectangle of the desktop into a recorded-video file ("<name>.qvf", compress
// mode 0, frames stamped with their own times), an H.264 MP4 ("<name>.mp4", mode 1, constant frame
// rate) or, for a direct recording, the live compositing thread (mode 255, no file). Beside it the
// cursor thread writes the cursor track ("<name>.qcf").
//
// The owner lives on the main thread and owns two worker threads: the screen thread, which reads the
// screen on an X connection of its own (platform/screen/XScreenGrabber), and the cursor thread. The
// screen thread posts the size written so far to the owner's hidden window, which calls
// OnReceiveSize on the main thread.
//
// Use: SetParams, OnReceiveSize, StartRecord, StartTime, Recording True; pause with Recording False
// and PauseTime; resume with TotalPause and Recording True; stop with Recording False, PauseTime,
// Terminate, StopRecord.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/UKTypes.h"
#include "platform/HResult.h"
#include "properties/UCursorReader.h"
#include "recording/UThread.h"

class QObject;
class TAudioMessage;
class TAudioMessageWindow;
class TCursorRecorderThread;
class TKVideoRecorderThread;
class TMFEncoderH264Ex;
class TMFScreenRecorder;
class TVideoWriterQVC;
class TXScreenGrabber;

// Posted by the screen thread at most every 500 ms of recording: wParam = bytes so far div 1024.
constexpr uint32_t WM_SCREEN_SIZE = 6579;

// Size in KB.
using TScreenRecorderSizeEvent = std::function<void(TMFScreenRecorder* Sender, int Size)>;
// The screen's file could not be written any more (ACode, a full disk): the screen is no longer
// recorded, and the file keeps what it held.
using TScreenRecorderFailureEvent = std::function<void(TMFScreenRecorder* Sender, HRESULT ACode)>;

// Failure codes of the screen thread beside the encoder's (m_hr, m_step): the screen could not be
// read any more (the X server went away or kept refusing), and the recorded-video file could not be
// created.
constexpr HRESULT SCREEN_E_ACCESS_LOST = HRESULT(0x887A0026u);
constexpr int kScreenStepCapture = 10;
constexpr int kScreenStepWriter = 11;
// The recorded-video file could not be written any more (a full disk): the recording of the screen
// ended there, and the file keeps what it held.
constexpr int kScreenStepWrite = 12;

// The screen-codec level of the fixed-rate path: quality 100 → 0, 80 → 8, 50 → 20, below 50 → 0.
int ScreenQualityLevel(int AQuality);
// The slot of a picture at ATimeMs: whole seconds times the rate plus whole periods into the second.
int64_t ScreenSlot(int64_t ATimeMs, int AFramePS);

class TMFScreenRecorderThread final : public TThread {
public:
  // Created suspended. AHWinSize receives WM_SCREEN_SIZE (nullptr: no reports). ADisplayName empty:
  // the display of $DISPLAY.
  TMFScreenRecorderThread(const TRect& CaptureRect, const QString& OutputFileName, uint8_t ACompressMode,
                          bool ACompressHA, int FramePs, int Quality, int ABackupTimeMs, QObject* AHWinSize,
                          TKVideoRecorderThread* AVideoRecorderThread,
                          const QString& ADisplayName = QString());
  ~TMFScreenRecorderThread() override;

  // Both wake the thread, which otherwise sleeps until the screen changes.
  void StartRecording() {
    FRecording.store(true);
    Wake();
  }
  void StopRecording() {
    FRecording.store(false);
    Wake();
  }
  int64_t StartTime() const { return FStartTime.load(); }
  void SetStartTime(int64_t AValue) { FStartTime.store(AValue); }
  int64_t PauseTime() const { return FPauseTime.load(); }
  void SetPauseTime(int64_t AValue) { FPauseTime.store(AValue); }
  int64_t TotalPause() const { return FTotalPause.load(); }
  void SetTotalPause(int64_t AValue) { FTotalPause.store(AValue); }

  // Flags, step, and the failure code with its step when there is one ("11109", "11109887A0026_10");
  // a note follows when the recording went to MP4 because the recorded-video file refused the size.
  QString GetStatus() const;
  // The first failure code, 0 when there is none.
  HRESULT FailureCode() const { return m_hr.load(); }
  int Status() const { return m_status.load(); }
  // The compress mode the output really has: 1 when a picture too large for ".qvf" went to MP4.
  uint8_t CompressModeUsed() const { return FCompressModeUsed.load(); }
  // Pictures read while recording, for tests and status.
  int PictureCount() const { return FPictureCount.load(); }
  // The capture reads only after a change (shared memory and change reports), else at a fixed rate.
  bool ReadsOnChange() const { return FReadsOnChange.load(); }
  // Test seam: called on the thread right after each read of the screen, before the picture's time
  // is taken (as when the thread got no processor there). Set before the recording starts.
  void AfterReadForTests(std::function<void()> AHook) { FAfterReadForTests = std::move(AHook); }

protected:
  void Execute() override;
  void Wake() override;

private:
  class TOutput;
  void Capture();
  // The clock and the pauses so far, taken as a read of the screen is asked for.
  struct TReadClock {
    int64_t Ms;
    int64_t Paused;
  };
  TReadClock ReadClock() const;
  // Time of a picture whose read was asked for at AAsked (0 for the first one); false when a pause
  // began since, or came and went meanwhile: the picture may show the pause.
  bool PictureTime(const TReadClock& AAsked, int64_t& ATime);
  int64_t EndTime() const;
  void Fail(HRESULT AResult, int AStep);
  // Sleeps up to AMs, ending early on Terminate.
  void Idle(int AMs);

  const TRect FCaptureRect;
  const QString FOutputFileName;
  const int FFramePS;
  const uint8_t FCompressMode;
  const bool FCompressHA;
  const int FQuality;
  TKVideoRecorderThread* const FVideoRecorderThread;
  const int FBackupTimeMs;
  std::atomic<bool> FRecording{false};
  std::atomic<int64_t> FStartTime{0};
  std::atomic<int64_t> FPauseTime{0};
  std::atomic<int64_t> FTotalPause{0};
  QObject* const FHWinSize;
  const QString FDisplayName;
  std::unique_ptr<TXScreenGrabber> FGrabber;
  bool FFirstPicture = true;
  std::function<void()> FAfterReadForTests;
  std::atomic<int> m_status{0};
  std::atomic<HRESULT> m_hr{0};
  std::atomic<int> m_step{0};
  std::atomic<uint8_t> FCompressModeUsed;
  std::atomic<int> FPictureCount{0};
  std::atomic<bool> FReadsOnChange{false};
};

class TMFScreenRecorder {
public:
  TMFScreenRecorder();
  // An owner freed without StopRecord still ends its threads first.
  virtual ~TMFScreenRecorder();
  TMFScreenRecorder(const TMFScreenRecorder&) = delete;
  TMFScreenRecorder& operator=(const TMFScreenRecorder&) = delete;

  // InputRect in desktop pixels; OutputFileName without extension (empty in mode 255).
  void SetParams(const TRect& InputRect, const QString& OutputFileName, uint8_t ACompressMode, bool ACompressHA,
                 int FramePs, int Quality, int ABackupTimeMs, TKVideoRecorderThread* AVideoRecorderThread);
  // The display to record; empty (the default): $DISPLAY.
  void SetDisplayName(const QString& AName) { FDisplayName = AName; }
  // Creates the size window, the cursor thread and the screen thread, and starts them.
  void StartRecord();
  void SetStartTime(int64_t AValue);
  void SetPauseTime(int64_t AValue);
  void SetTotalPause(int64_t AValue);
  void SetRecording(bool AValue);
  // Asks both threads to end, without waiting.
  void Terminate();
  // Ends and frees both threads and the window, leaving a marker at every step.
  void StopRecord();

  TCursorRecorderThread* CursorRecorderThread() const { return FCursorRecorderThread.get(); }
  TMFScreenRecorderThread* ScreenRecorderThread() const { return FScreenRecorderThread.get(); }
  // The compress mode of the files made (see TMFScreenRecorderThread::CompressModeUsed); kept after
  // StopRecord.
  uint8_t CompressModeUsed() const { return FCompressModeUsed; }
  // The first failure of the recording (of the screen thread, else of the cursor track's file), 0
  // when there was none; kept after StopRecord. RecordingFailureText words it for the user.
  HRESULT FailureCode() const;

  TScreenRecorderSizeEvent OnReceiveSize;
  TScreenRecorderFailureEvent OnFailure;

private:
  void ReceiveSize(const TAudioMessage& AMessage);

  TRect FCaptureRect;
  TPoint FOrigin;
  QString FOutputFileName;
  int FFramePS = 30;
  uint8_t FCompressMode = 0;
  bool FCompressHA = false;
  int FQuality = 80;
  TKVideoRecorderThread* FVideoRecorderThread = nullptr;
  int FBackupTimeMs = 0;
  QString FDisplayName;
  std::unique_ptr<TAudioMessageWindow> FHWinSize;
  std::unique_ptr<TCursorRecorderThread> FCursorRecorderThread;
  std::unique_ptr<TMFScreenRecorderThread> FScreenRecorderThread;
  uint8_t FCompressModeUsed = 0;
  HRESULT FFailureCode = 0;  // kept when the threads are freed
};
