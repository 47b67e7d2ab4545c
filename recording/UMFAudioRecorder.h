#pragma once
// Records one sound source, the microphone (device type 1) or the system sound (device type 0, what
// the default playback endpoint plays), into an AAC file "<name>.m4a".
//
// The capture thread reads the source in 16-bit integers at its own rate and channel count,
// converts them to 16-bit stereo at the owner's rate, and writes them into the saver's ring and,
// during a direct recording, into a ring of the live recorder; it measures the level of every packet
// and follows the endpoint's volume. The saver drains its ring into the encoder in chunks of a
// thirtieth of a second. Capture runs from Start, so that the level meter moves before recording;
// audio enters the rings only while Recording is on. The threads report to the owner by posted
// messages, which the owner turns into OnLevel, OnVolume and OnSize on its own thread.
//
// Use: SetParams, assign the events, Start(False), Recording True and False as needed, then
// Terminate and Stop before the owner goes.

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/UKWorkerThread.h"
#include "platform/HResult.h"

class QObject;
class TAudioCaptureClient;
class TAudioClient;
class TAudioEndpointVolume;
class TAudioMessage;
class TAudioMessageWindow;
class TCircleBufferThread;
class TMFAudioRecorder;
class TMFAudioResampler;
class TMFEncoder;
class TMMDeviceEnumerator;
class TRecorderVolumeCallback;

// Posted by the capture thread every second packet: wParam = Round(peak x 100), 0 while muted.
constexpr uint32_t WM_AUDIO_LEVEL = 2025;
// Posted by the saver at most every 500 ms: wParam = the encoded bytes so far div 1024.
constexpr uint32_t WM_AUDIO_SIZE = 2027;

// Level 0 to 100.
using TAudioLevelEvent = std::function<void(TMFAudioRecorder* Sender, int Level)>;
// Level: Round(master volume x 100); Mute 0 or 1.
using TAudioVolumeEvent = std::function<void(TMFAudioRecorder* Sender, int Level, int Mute)>;
// Size in KB.
using TAudioSizeEvent = std::function<void(TMFAudioRecorder* Sender, int Size)>;
using TAudioFailureEvent = std::function<void(TMFAudioRecorder* Sender, HRESULT ACode)>;

class TMFAudioRecorderThread final : public TKWorkerThread {
public:
  // ACircleBuffer: the saver's ring or nullptr; AHWin: where the level and the volume go, or nullptr.
  TMFAudioRecorderThread(uint32_t ADeviceType, int ASamplesPerSecDest, TCircleBufferThread* ACircleBuffer,
                         QObject* AHWin, const QString& AMicName, bool ARecording);
  ~TMFAudioRecorderThread() override;

  // Audio captured from now on goes into the rings (StartRecording) or not (StopRecording). The
  // moment counts, not when the thread reads the audio: what the source captured before a stop is
  // still recorded when the thread reads it late, and what it captured before a start is not.
  void StartRecording() { Switch(true); }
  void StopRecording() { Switch(false); }
  // The live recorder's ring, or nullptr to detach it; once this returns the thread no longer
  // writes into the ring it replaced.
  void SetVRBuffer(TCircleBufferThread* AValue);
  // The endpoint's master volume x 100, rounded; 0 without an endpoint volume or on failure.
  int Volume();
  void SetVolume(int AValue);
  bool Mute();
  void SetMute(bool AValue);
  // Posts the endpoint's volume and mute to the level window.
  void SendStatus();
  // The flags and the step; " lost N ms" once audio was lost.
  QString GetStatus() const;
  // How much of the source's audio was lost so far, in ms (rounded up): what came while the stream's
  // buffer was full, and what a ring had no room for.
  int64_t LostMs() const { return FLostMs.load(); }
  // Waits until the source is open and being read (true), or until the thread found nothing to
  // open, ends, or AMs passed (false).
  bool WaitCapturing(int AMs) const;
  // Test seam: while held the thread reads nothing, as when it gets no processor for a while; the
  // source goes on capturing into the stream.
  void HoldForTests(bool AHold) { FHeld = AHold; }
  // Test seam: the next AOpens openings of a source, in any recorder, fail as when the sound server
  // does not answer.
  static void FailOpensForTests(int AOpens) { FFailOpens = AOpens; }
  // Test seam: holds the stream's own client thread as well (after WaitCapturing, before Terminate;
  // held and released by one thread).
  void HoldClientForTests(bool AHold);
  // Test seam: the frames the stream lost so far (after WaitCapturing, before Terminate).
  uint64_t StreamLostForTests() const;
  // Test seams for the placing of packets in time, on a thread object that was never started: a
  // stream of ARate frames a second and AChannels channels opened at AStartMs from a source that
  // hands on up to ABlockMs at once, switches at given times, packets told to start at AStartMs (at
  // most a second each), and the end at AEndAt.
  void OpenForTests(uint32_t ARate, uint16_t AChannels, double AStartMs, double ABlockMs = 10);
  void SwitchAtForTests(bool AOn, int64_t AAtMs) { Switch(AOn, AAtMs); }
  void TakePacketForTests(const int16_t* AData, uint32_t AFrames, double AStartMs);
  void EndForTests(int64_t AEndAt) { Finish(AEndAt); }
  // As the thread does when it sees Terminate at AEndAt; then whether it read up to the end.
  void EndAtForTests(int64_t AEndAt) { EndAt(AEndAt); }
  bool ReadPastForTests(int64_t AEndAt) const { return ReadPast(AEndAt); }

protected:
  void Execute() override;
  // Keeps the moment the thread was first asked to end: the recording ends there, however late the
  // thread gets to it (it may still be opening the stream).
  void Wake() override;

private:
  void CreateRecorder();
  bool InitializeRecorder();
  void CleanupRecorder();
  // Converted audio into the rings: the saver's, and the live recorder's when set.
  void WriteRings(const int16_t* AData, uint32_t AFrames);
  // AFrames at ARate frames a second were lost: counted.
  void Lose(uint64_t AFrames, uint32_t ARate);
  // What the resampler still holds, into the rings.
  void FlushResampler();
  void Switch(bool AOn);
  void Switch(bool AOn, int64_t AAt);
  // The recording's switches that fall in the capture time [AFrom, ATo) ms, and whether it was on
  // at AFrom; switches before AFrom are forgotten.
  bool SwitchesIn(double AFrom, double ATo, std::vector<std::pair<double, bool>>& ASwitches);
  // One packet of AFrames source frames (AData, or silence) whose first frame was captured at
  // AStartMs (ms of MonotonicMs): level, and the recorded parts into the rings.
  void TakePacket(const uint8_t* AData, uint32_t AFrames, bool ASilent, double AStartMs, int& APeak);
  // AFrames source frames of AData whose first frame was captured at AStart: the part not yet in the
  // recording and recorded at that time, into the rings.
  void Place(const int16_t* AData, uint32_t AFrames, double AStart);
  // ACount source frames of AData into the rings, through the resampler when there is one.
  void Record(const int16_t* AData, uint32_t ACount);
  // Silence in the rings for the recorded part of the capture time [AFrom, ATo) ms that the
  // source gave no audio for (an idle or suspended device, a source that went away); the ms recorded.
  // Between packets only a pause longer than AShortest ms counts: shorter ones are how packets come.
  double RecordSilence(double AFrom, double ATo, double AShortest);
  // The capture was ended at AEndAt: what the source captured after it is not recorded, whether or
  // not the recording was switched off.
  void EndAt(int64_t AEndAt);
  // Whether the packets read reach AEndAt.
  bool ReadPast(int64_t AEndAt) const;
  // After Terminate at AEndAt (ms of MonotonicMs): whether the audio the source captured before it
  // has been read, or will not come (ALastPacket: when the last packet was read, steady time).
  bool CaughtUp(int64_t AEndAt, std::chrono::steady_clock::time_point AEnded,
                std::chrono::steady_clock::time_point ALastPacket) const;
  // The shortest time, ms, that a source whose audio comes later than its clock says gave nothing
  // for: shorter ones are how its packets come.
  double GapMs() const;
  // The source's first delivery is over: the base is the earliest it told. Silence for the time
  // before it, then the packets that waited.
  void Settle();
  // The source's audio comes when its clock says again, or a gap went in before it (the base moved):
  // the packets that waited are placed where the clock now puts them.
  void PlaceHeld();
  // After the last packet: what waited, silence up to AEndAt (when the capture was ended), the
  // resampler's tail.
  void Finish(int64_t AEndAt);

  uint32_t FDeviceType;
  QString FMicName;
  TCircleBufferThread* FSaveBuffer;
  std::mutex FVRLock;  // held while the live recorder's ring is written or replaced
  TCircleBufferThread* FVRBuffer = nullptr;
  uint32_t FSamplesPerSecSource = 0;
  uint16_t FNumChannelsSource = 0;
  uint32_t FSamplesPerSecDest;
  std::atomic<bool> FRecording;  // the last switch
  std::mutex FSwitchLock;
  bool FRecordingBefore;  // before the first switch kept
  std::vector<std::pair<int64_t, bool>> FSwitches;  // times (MonotonicMs) and states, in order
  double FLastEnd = -1;  // capture time of the end of the last packet taken (at first the stream's start)
  // The source's clock: frame n of the stream was captured at FClockBase + n frames (ms of MonotonicMs).
  uint64_t FClockFrames = 0;
  double FClockBase = 0;
  // The most the source hands on at once, ms: its deliveries come that far apart.
  double FBlockMs = 10;
  // Until the source's first delivery is over (from the arrival of its first packet, ms of
  // MonotonicMs) the base may still move back, so its packets wait.
  bool FSettling = false;
  double FSettleFrom = 0;
  // Since when (the arrival of its first packet, ms of MonotonicMs; -1: not) the source's audio
  // comes later than its clock says, and the earliest base it told since.
  double FLaterSince = -1;
  double FLaterLeast = 0;
  uint64_t FLaterFrames = 0;  // the stream's frames before it
  // Meanwhile the packets wait here as they came (source frames and the stream's frames before
  // each), so that silence can go before them and each is recorded or not by the time it ends up at.
  struct THeldPacket {
    std::vector<int16_t> Values;
    uint64_t Frame;
  };
  bool FHoldAudio = false;
  std::vector<THeldPacket> FHeldPackets;
  std::atomic<bool> FHeld{false};
  std::unique_ptr<TMMDeviceEnumerator> Recorder_DeviceEnumerator;
  std::unique_ptr<TAudioClient> Recorder_pAudioClient;
  std::unique_ptr<TAudioCaptureClient> Recorder_pAudioCaptureClient;
  std::mutex FVolumeLock;  // guards the endpoint volume against the owner's calls
  std::unique_ptr<TAudioEndpointVolume> Recorder_pVolume;
  std::shared_ptr<TRecorderVolumeCallback> Recorder_pVolumeCallback;
  std::atomic<bool> FMuted{false};
  int64_t hnsDefaultDevicePeriod = 0;
  std::vector<int16_t> pBufferAudio;           // one packet of source audio (the stream's buffer)
  std::vector<int16_t> pBufferAudioResampled;  // the converted audio of one packet
  std::unique_ptr<TMFAudioResampler> audioresampler;
  bool FResamplerHolds = false;  // audio went into the resampler since it was last flushed
  QObject* FHWin;
  std::atomic<int> m_status{0};
  std::atomic<bool> FOpenFailed{false};
  static inline std::atomic<int> FFailOpens{0};
  uint64_t FStreamLost = 0;   // the stream's lost frames as last read
  double FLostSeconds = 0;    // everything lost, the thread's own count
  std::atomic<int64_t> FLostMs{0};
  std::atomic<int64_t> FTerminatedAt{-1};  // ms of MonotonicMs
};

class TMFAudioSaver final : public TKWorkerThread {
public:
  TMFAudioSaver(TCircleBufferThread* AAudioBuffer, const QString& AFileName, int AAudioFramePS, int AAudioBytesPS,
                QObject* AHWin);
  ~TMFAudioSaver() override;
  QString GetStatus() const;
  // The first failure of the file (its start, a chunk, its end), 0 when there was none.
  int32_t FailureCode() const { return m_hr.load(); }

protected:
  void Execute() override;

private:
  // Encodes whole chunks from the ring: while more than one waits, or, at the end, every one.
  void Drain(std::vector<uint8_t>& AChunk, bool AAll);
  void Fail(int32_t AResult, int AStep);

  QString FFileName;
  TCircleBufferThread* FAudioBuffer;
  QObject* FHWin;
  int FAudioFramePS, FAudioBytesPS;
  std::unique_ptr<TMFEncoder> FEncoder;
  bool FWriteFailed = false;
  int64_t FLastSizeReport = -1;  // ms of the last size report, -1 before the first
  std::atomic<int> m_status{0};
  std::atomic<int32_t> m_hr{0};
  std::atomic<int> m_step{0};
};

class TMFAudioRecorder {
public:
  TMFAudioRecorder();
  virtual ~TMFAudioRecorder();
  TMFAudioRecorder(const TMFAudioRecorder&) = delete;
  TMFAudioRecorder& operator=(const TMFAudioRecorder&) = delete;

  // ADeviceType 1 microphone, 0 system sound; AFileName without ".m4a", empty for no file;
  // AMicName the endpoint's friendly name, empty (or not found) for the default endpoint. The file is
  // always an M4A written in fragments of about half a second, whatever ABackupTimeMs and AMp4aFile say.
  void SetParams(uint32_t ADeviceType, int AAudioFramePS, int AAudioBytesPS, int ABackupTimeMs,
                 const QString& AFileName, bool AMp4aFile, const QString& AMicName);
  // Starts capturing (recording off) and, with a file name, the saver.
  void Start(bool ARecording);
  void SetRecording(bool AValue);
  // After Start: waits until the source is being read, so that what is recorded from then on starts
  // now; false when it could not be opened (or did not open within AMs).
  bool WaitCapturing(int AMs);
  // The live recorder's ring (after Start); nullptr detaches it.
  void SetVRBuffer(TCircleBufferThread* ABuffer);
  int Volume();
  void SetVolume(int AValue);
  bool Mute();
  void SetMute(bool AValue);
  // Asks the capture thread to end, without waiting; the saver ends in Stop, after the capture
  // thread, so that it saves everything the capture thread wrote.
  void Terminate();
  // Ends and frees both threads, leaving the markers of each step.
  void Stop();

  // The first failure of the sound file, 0 when there was none; kept after Stop. RecordingFailureText
  // words it for the user.
  HRESULT FailureCode() const;
  // The source's audio that was lost (the capture thread's LostMs); kept after Stop, which reports
  // a loss.
  int64_t LostMs() const;

  TAudioLevelEvent OnLevel;
  TAudioVolumeEvent OnVolume;
  TAudioSizeEvent OnSize;
  // The sound file could not be written any more (a full disk): nothing more is saved, and the file
  // keeps what it held.
  TAudioFailureEvent OnFailure;

  // For status texts and tests.
  TMFAudioRecorderThread* RecorderThread() const { return FAudioRecorderThread.get(); }
  TMFAudioSaver* Saver() const { return FAudioSaver.get(); }

private:
  void ReceiveLevel(const TAudioMessage& AMessage);
  void ReceiveSize(const TAudioMessage& AMessage);

  uint32_t FDeviceType = 1;
  QString FFileName;
  QString FMicName;
  int FAudioFramePS = 0;
  int FAudioBytesPS = 0;
  std::unique_ptr<TCircleBufferThread> FAudioBuffer;
  std::unique_ptr<TMFAudioRecorderThread> FAudioRecorderThread;
  std::unique_ptr<TMFAudioSaver> FAudioSaver;
  std::unique_ptr<TAudioMessageWindow> FHWin;
  std::unique_ptr<TAudioMessageWindow> FHWinSize;
  HRESULT FFailureCode = 0;  // kept when the saver is freed
  int64_t FLostMs = 0;       // kept when the capture thread is freed
};
