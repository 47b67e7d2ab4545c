#pragma once
// The owner of a direct recording: it creates, starts, stops and frees the live compositing thread
// (TKVideoRecorderThread) on the main thread, hands its rings and its cursor thread to the other
// engines, and turns the thread's size messages into OnReceiveSize.
//
// Use: SetParams, OnReceiveSize, Start; hand VideoRecorderThread to the screen recorder and
// GetMicBuffer/GetSCBuffer to the sound recorders; SetCursorRecorderThread; StartTime, Recording
// True. Pause with Recording False and PauseTime; resume with TotalPause and Recording True. Stop:
// SetCursorRecorderThread(nullptr), Terminate every engine (this one last), stop the others, then Stop.
//
// An MP4 or M4A recording is written in fragments as it goes (a crash keeps all but its last second)
// and is the usual file once Stop returns. While it runs it is named in a working folder of its own,
// which a start after a crash finds and recovers the recording from.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/HResult.h"
#include "recording/UKVideoRecorderOptions.h"

class TAudioMessage;
class TAudioMessageWindow;
class TCircleBufferThread;
class TCursorRecorderThread;
class TKVideoRecorder;
class TKVideoRecorderThread;

// Size in KB.
using TVideoRecorderSizeEvent = std::function<void(TKVideoRecorder* Sender, int Size)>;
// The recording's file could not be written any more (ACode, a full disk): nothing more is recorded,
// and the file keeps what it held, finished.
using TVideoRecorderFailureEvent = std::function<void(TKVideoRecorder* Sender, HRESULT ACode)>;

class TKVideoRecorder {
public:
  TKVideoRecorder();
  // An owner freed without Stop still ends its thread first.
  virtual ~TKVideoRecorder();
  TKVideoRecorder(const TKVideoRecorder&) = delete;
  TKVideoRecorder& operator=(const TKVideoRecorder&) = delete;

  // The options of the next Start; a running thread keeps the copy it was started with.
  void SetParams(const TKVideoRecorderOptions& Data);
  // Threads of the video encoder from the next Start; 0 (the default): as many as the frame rate needs.
  void SetEncoderThreads(int AThreads) { FEncoderThreads = AThreads; }
  // Stops a running thread first, then makes the size window and a new thread and starts it with
  // recording off (ARecording changes nothing). Always 0: failures show in the thread's status.
  HRESULT Start(bool ARecording);
  // Ends and frees the thread and the window, leaving a marker at every step.
  void Stop();
  // Asks the thread to end, without waiting.
  void Terminate();
  // Returns once the thread no longer asks the previous cursor thread, which may then be freed.
  void SetCursorRecorderThread(TCursorRecorderThread* ACursorRecorderThread);
  // The thread's rings; nullptr without a thread or when that source was off at Start.
  TCircleBufferThread* GetMicBuffer() const;
  TCircleBufferThread* GetSCBuffer() const;
  void SetRecording(bool AValue);
  void SetStartTime(int64_t AValue);
  void SetPauseTime(int64_t AValue);
  void SetTotalPause(int64_t AValue);

  TKVideoRecorderThread* VideoRecorderThread() const { return FVideoRecorderThread.get(); }
  // The size window's procedure: WM_VIDEO_SIZE calls OnReceiveSize and WM_RECORDING_FAILED OnFailure
  // (an exception of the handler ends here), each answered 1, handler or not; any other message gets
  // the default answer 0.
  intptr_t ReceiveSize(const TAudioMessage& AMessage);
  // The thread's first failure code, 0 when there was none; kept after Stop. RecordingFailureText
  // words a failure to write for the user.
  HRESULT FailureCode() const;

  TVideoRecorderSizeEvent OnReceiveSize;
  TVideoRecorderFailureEvent OnFailure;

private:
  TKVideoRecorderOptions FData;
  int FEncoderThreads = 0;
  std::unique_ptr<TKVideoRecorderThread> FVideoRecorderThread;
  std::unique_ptr<TAudioMessageWindow> FHWinSize;
  HRESULT FFailureCode = 0;  // kept when the thread is freed
  // While the thread runs, a working folder of its own names the recording, so that a start after a
  // crash recovers it; Stop removes it.
  QString FRecoveryFolder;
};
