#pragma once
// Captures one webcam on a thread of its own, for three things at once: the live preview (every frame
// as 32-bit pixels, through a posted message and OnReceiveData), the camera file of a recording (an
// H.264 "<name>.mp4" written from the camera's own pixel format) and, in a camera-only direct
// recording, the camera frames of the live compositing thread (SetVideoRecorderThread). The preview
// runs from Start to Stop; frames go to the file and to the compositing thread only while Recording.
//
// Use: SetParams, OnReceiveData, Start(quality, false) when the camera is switched on; at the start of
// a recording StartTime, OnReceiveSize, Quality, the compositing thread when there is one, then
// Recording true; pause and resume with Recording and TotalPause; at the end Terminate, Recording
// false, Stop.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/HResult.h"
#include "platform/camera/CameraDevices.h"
#include "recording/UKCameraDataSink.h"
#include "recording/UMFWebCamApi.h"
#include "recording/UThread.h"

class QObject;
class TAudioMessage;
class TAudioMessageWindow;
class TCircleBufferThread;
class TMFWebCamRecorder;
class TWebCamFile;
class TWebCamFrames;

// Posted by the webcam thread after each frame offered to the preview ring; wParam and lParam 0.
constexpr uint32_t WM_WEBCAM_DATA = 4024;
// Posted at most every 500 ms of recording time: wParam = the camera file's bytes so far div 1024.
constexpr uint32_t WM_WEBCAM_SIZE = 4025;

// One frame of Width x Height 32-bit pixels (B, G, R, A; rows top-down).
using TWebCamDataEvent = std::function<void(TMFWebCamRecorder* Sender, int Width, int Height, const uint8_t* PBuffer)>;
// The camera file's size in KB.
using TWebCamSizeEvent = std::function<void(TMFWebCamRecorder* Sender, int Size)>;

class TMFWebCamRecorderThread final : public TThread {
public:
  // AHWin: where the preview messages go, with ACircleBufferCapture the preview ring; AHWinSize: where
  // the size messages go. Either may be nullptr. AFileName without ".mp4", empty for no file.
  TMFWebCamRecorderThread(const QString& AWebCamName, const TWebCamFormat& AWebCamFormat, const QString& AFileName, bool ACompressHA, QObject* AHWin, QObject* AHWinSize,
                          TCircleBufferThread* ACircleBufferCapture, int AQuality, bool ARecording);
  ~TMFWebCamRecorderThread() override;

  void StartRecording() { FRecording = true; }
  void StopRecording() { FRecording = false; }
  void SetStartTime(int64_t AValue) { FStartTime = AValue; }
  void SetPauseTime(int64_t AValue) { FPauseTime = AValue; }
  void SetTotalPause(int64_t AValue) { FTotalPause = AValue; }
  // Takes effect when the camera file's encoder is made, at the first recorded frame.
  void SetQuality(int AValue) { FQuality = AValue; }
  // The compositing thread to feed, or nullptr; once this returns the previous one is no longer called.
  void SetVideoRecorderThread(IKCameraDataSink* AValue);
  // The flags, the progress code and, after a failure, its code in 8 hexadecimal digits, "-" and the step.
  QString GetStatus() const;

  // The result of the last step of opening the device (0 also while it is being opened).
  std::atomic<HRESULT> LastHR{S_OK};

protected:
  void Execute() override;
  void Wake() override;

private:
  void OpenPipeline();
  void ClosePipeline();
  // One camera frame: the pictures, the file and the compositing thread while recording, the preview.
  void HandleFrame(const TCameraFrame& AFrame, int64_t ATimeMs);
  void Record(int64_t ATimeMs, bool AFileFrame);
  void Fail(HRESULT AResult, int AStep);
  void SendCameraData();
  // Waits up to AMs milliseconds, less when terminated.
  void Idle(int AMs);

  const QString FWebCamName;
  const TWebCamFormat FWebCamFormat;
  const QString FFileName;
  std::atomic<int> FQuality;
  const bool FCompressHA;
  std::atomic<bool> FRecording;
  std::atomic<int64_t> FStartTime{0};
  std::atomic<int64_t> FPauseTime{0};
  std::atomic<int64_t> FTotalPause{0};
  QObject* const FHWin;
  QObject* const FHWinSize;
  TCircleBufferThread* const FCircleBufferCapture;
  std::mutex FSinkLock;  // held while the compositing thread is called or replaced
  IKCameraDataSink* FVideoRecorderThread = nullptr;

  // Owned by the thread.
  TCameraStream FStream;
  std::unique_ptr<TWebCamFrames> FFrames;
  std::unique_ptr<TWebCamFile> FEncoder;
  bool FFirstRecorded = true;
  int64_t FLastSizeTime = 0;

  std::mutex FWakeLock;
  std::condition_variable FWakeUp;

  std::atomic<int> m_status{0};
  std::atomic<HRESULT> m_hr{S_OK};
  std::atomic<int> m_step{0};
};

class TMFWebCamRecorder {
public:
  TMFWebCamRecorder();
  // An owner freed without the stop protocol still ends its thread before its ring and windows go.
  virtual ~TMFWebCamRecorder();
  TMFWebCamRecorder(const TMFWebCamRecorder&) = delete;
  TMFWebCamRecorder& operator=(const TMFWebCamRecorder&) = delete;

  // Resolves the stored device and format to those present now (the first camera stands in for a
  // missing one; the format must be offered exactly, else the width stays 0 and Start records nothing).
  // The camera file reaches the disk in fragments of about half a second, whatever ABackupTimeMs says.
  void SetParams(const QString& AInputWebCamName, const TWebCamFormat& AInputWebCamFormat, int ABackupTimeMs,
                 const QString& AFileName, bool ACompressHA);
  // Starts the thread (stopping a previous one first). Always 0: what happens on the thread is
  // reported by its status.
  HRESULT Start(int AQuality, bool ARecording);
  // Ends and frees the thread, the windows, the ring and the preview block, leaving the markers of each step.
  void Stop();
  void Terminate();

  void SetRecording(bool AValue);
  void SetStartTime(int64_t AValue);
  void SetPauseTime(int64_t AValue);
  void SetTotalPause(int64_t AValue);
  void SetQuality(int AValue);
  void SetVideoRecorderThread(IKCameraDataSink* AValue);

  QString WebCamName() const { return FWebCamName; }
  TWebCamFormat WebCamFormat() const { return FWebCamFormat; }
  // For status texts and tests.
  TMFWebCamRecorderThread* WebCamThread() const { return FWebCamThread.get(); }

  TWebCamDataEvent OnReceiveData;
  TWebCamSizeEvent OnReceiveSize;

private:
  void ReceiveData(const TAudioMessage& AMessage);
  void ReceiveSize(const TAudioMessage& AMessage);

  QString FWebCamName;
  TWebCamFormat FWebCamFormat;
  bool FCompressHA = false;
  QString FFileName;
  int FQuality = 0;
  std::unique_ptr<TAudioMessageWindow> FHWin;
  std::unique_ptr<TCircleBufferThread> FCircleBufferCapture;
  std::unique_ptr<TAudioMessageWindow> FHWinSize;
  std::vector<uint8_t> FBufferARGB;
  std::unique_ptr<TMFWebCamRecorderThread> FWebCamThread;
};
