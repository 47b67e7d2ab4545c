#pragma once
// The cursor track of a screen recording: a worker thread samples where the pointer is at the
// recording's frame rate, logs every mouse-button transition and collects the pointer shapes it meets,
// and adds them to the ".qcf" file beside the recording as it goes (read by TCursorReader), so that a
// crash loses at most the last quarter of a second of the track.
// During a direct recording the compositing thread asks it for the cursor at a time (GetCursor).
// A pointer that stands still is not asked for every frame: once two samples in a row agree, the
// display reports the pointer's movements and the thread sleeps until one comes (or a button, a new
// shape, the next write of the track); the samples that fall due meanwhile are added, as copies of
// the last one at their own times, whenever the track is read or written, so the track is the same.
//
// Threads: the cursor thread samples and takes the button events of its own X connection; the screen
// thread may hand over shapes (AddPointerWin8); the compositing thread reads (GetCursor). FCS guards
// the records, the shapes and the m_ fields; the display's own lock is only ever taken inside it.

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/HResult.h"
#include "platform/screen/XPointer.h"
#include "properties/UCursorReader.h"
#include "recording/UThread.h"

class TCursorTrackFile;

// The pause between two samples: the frame period less 5 ms, at least 1 ms; 30 ms without a frame rate.
int CursorSamplingIntervalMs(int AFramePS);

class TCursorRecorderThread : public TThread {
public:
  // Created suspended; Start begins sampling. An empty AOutputFileName writes no file. ASource is the
  // display to watch; nullptr takes the X display of $DISPLAY.
  TCursorRecorderThread(TPoint Origin, const QString& OutputFileName, int AFramePs, int ABackupTimeMs,
                        std::unique_ptr<IPointerSource> ASource = nullptr);
  ~TCursorRecorderThread() override;

  void StartRecording() {
    FRecording.store(true);
    Wake();
  }
  // The samples of a pointer standing still are counted up to now first.
  void StopRecording();
  bool Recording() const { return FRecording.load(); }
  // Recording time = clock − StartTime − TotalPause, both written by the owner while the thread runs.
  int64_t StartTime() const { return FStartTime.load(); }
  void SetStartTime(int64_t AValue) { FStartTime.store(AValue); }
  int64_t TotalPause() const { return FTotalPause.load(); }
  void SetTotalPause(int64_t AValue) { FTotalPause.store(AValue); }

  // A mouse-button word as raw input reports it (transition flags in the low 16 bits). Logged while
  // recording when any of the ten transition flags is set; wheel and movement alone add nothing.
  void ReceiveCursorInput(uint32_t AButtons);
  // A shape from screen duplication (kind 1 monochrome, 2 colour, 4 masked colour): it becomes the
  // current shape, stored once however often it comes.
  void AddPointerWin8(const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& APointer);
  // The cursor at ATimeMs, with the last left and right clicks; answers only when two or more records
  // exist (else APointer is empty, the click times are −1 and ACursor is untouched). True when it answered.
  bool GetCursor(int ATimeMs, TCursorRecord& ACursor, TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& APointer,
                 TCursorRecord& ALastLCcursor, TCursorRecord& ALastRCcursor);
  // The flags of started, terminated, finished and recording, the step reached, and what the display
  // could not give.
  QString GetStatus() const;

  int Status() const { return m_status.load(); }
  // The first failure to write the track (a full disk), 0 when there was none. The file keeps what
  // was written before it.
  HRESULT WriteFailure() const { return FWriteFailure.load(); }
  int NrCursors();
  int NrPointers() const;
  // The pointer stands still and its movements are watched: samples are not taken but counted.
  bool Still() const;

protected:
  void Execute() override;
  void Wake() override;

private:
  // Adds the record of the pointer now and returns it.
  TCursorRecord SampleCursor(uint32_t Buttons);
  // While the pointer stands still, the samples that fell due up to the clock reading ANow, each a
  // copy of the last one at its own time: the track is the same as if they had been taken. Caller
  // holds FCS.
  void CountStillSamples(int64_t ANow);
  // Ends still mode at ANow; returns when the next sample falls due.
  int64_t LeaveStill(int64_t ANow);
  void SelectPointerX(uint64_t ACursor);
  void SelectOrAppendPointer(TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX&& AShape);
  void SaveCursorFile();
  // Adds what was recorded since the last write to the file; AAll after a failure: the whole track
  // once more. False when the file does not hold the track up to now.
  bool WriteTrack(bool AAll);

  const TPoint FOrigin;
  const QString FOutputFileName;
  const int FInterval;      // ms between two samples
  const int FWriteEveryMs;  // the track reaches its file this often: a quarter of the backup time
  std::unique_ptr<IPointerSource> FSource;
  std::vector<TCursorRecord> FCursors;  // its size is the capacity; m_nrcursors are in use
  std::vector<TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX> FPointers;
  // The display's cursor numbers met so far and the shape each one showed.
  std::vector<std::pair<uint64_t, int32_t>> FCursorShapes;
  std::atomic<bool> FRecording{false};
  std::atomic<int64_t> FStartTime{0};
  std::atomic<int64_t> FTotalPause{0};
  mutable std::mutex FCS;
  bool m_first = true;
  int32_t m_nrcursors = 0;
  int32_t m_lastPos = 0;
  int32_t m_lastPointer = -1;
  TCursorRecord m_lastLC;
  TCursorRecord m_lastRC;
  uint64_t m_LastHCursor = 0;
  bool FStill = false;     // the pointer stands still: samples are counted, not taken
  int64_t FStillNext = 0;  // the clock reading at which the next sample falls due while still
  std::atomic<int> m_status{0};
  std::atomic<bool> FNoDisplay{false};
  std::atomic<bool> FDisplayLost{false};
  std::unique_ptr<TCursorTrackFile> FTrack;  // the cursor thread's alone
  std::atomic<HRESULT> FWriteFailure{0};
};

// The shape a duplication shape is stored as: kind 1 (monochrome, AND and XOR masks of doubled height)
// becomes a 32-bit kind 81, the others keep their bytes with the kind + 80. False when the sizes do not
// fit the bytes given.
bool ConvertDuplicationPointer(const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& APointer,
                               TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& AShape);
