#pragma once
// Reader of ".mp4", ".mov" and ".m4v" files. The frame table (presentation times and key frames)
// comes from the reader's own walk of the ISO boxes, for the track the decoder reads; pictures come
// from the source reader.

#include "media/UMediaBytes.h"
#include "media/UVideoReaderMF.h"

// The frame table of one track of an ISO file: entries 1 .. N in presentation order with Time in the
// track's time scale, entry 0 the sentinel.
struct TMP4FrameTable {
  std::vector<TFrameMF> Frames;
  uint32_t TimeScale = 0;
  uint32_t TrackId = 0;
  int EndMs = 0;  // where the last sample shown ends: the latest time plus its duration
};

// Walks the boxes of an ISO file to the table of the track ATrackId, or with ATrackId 0 of the first
// track whose header gives a picture size. Counts, sizes and offsets are checked against the bytes
// there: a box shorter than its header or running past its parent ends the walk there, and tables
// are counted against their boxes before anything is allocated. False, with no table, when there is
// no such track, a required box is missing, the time scale is 0 or the times do not fit in
// milliseconds of the program's range. Edit lists are not applied.
bool ReadMP4FrameTable(TByteSource& ASource, uint32_t ATrackId, TMP4FrameTable& ATable);

class TVideoReaderMP4 : public TVideoReaderMF {
public:
  void OpenFile(const QString& AFileName, int64_t AFileOffset, uint32_t AIndex) override;

  uint32_t TimeScale() const { return FTimeScale; }
  bool IsHEVC() const { return isHEVC; }

protected:
  int64_t TargetOf(int a, int c) const override;
  int64_t SeekOf(int a, int c) const override;
  int EntryOf(int64_t t0, int c) const override;

private:
  uint32_t FTimeScale = 0;
  bool isHEVC = false;
};
