/*
 * Builds the frame table of an MP4 track from its boxes and serves it to the frame-seeking code of
 * the base reader. ReadMP4FrameTable steps over the top-level boxes and loads just the "moov"
 * payload into memory; ReadMoov picks the track there, and TableOfTrack turns its sample tables
 * into sorted frames with millisecond times. OpenFile opens the source reader first, because the
 * stream id it reports decides which track is read. It sets FIsValid last, so each early return
 * leaves the reader closed. SeekOf, TargetOf and EntryOf convert between table milliseconds and
 * the source reader's 100 ns units.
 */
#include "media/UVideoReaderMP4.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/UKMath.h"

namespace {

struct TBox {
  uint32_t Type = 0;
  size_t Begin = 0, End = 0;  // the payload
};

// The boxes that follow one another in [ABegin, AEnd). A box shorter than its header, or one that
// runs past the end, ends the walk.
class TBoxWalk {
public:
  TBoxWalk(const std::vector<uint8_t>& AData, size_t ABegin, size_t AEnd) : FData(AData), FPos(ABegin), FEnd(AEnd) {}
  TBoxWalk(const std::vector<uint8_t>& AData, const TBox& AParent) : TBoxWalk(AData, AParent.Begin, AParent.End) {}

  bool Next(TBox& ABox) {
    // FPos never passes FEnd, so this unsigned subtraction cannot wrap.
    if (FEnd - FPos < 8) return false;
    const uint8_t* p = FData.data() + FPos;
    uint64_t size = GetBE32(p);
    size_t header = 8;
    if (size == 1) {
      if (FEnd - FPos < 16) return false;
      size = GetBE64(p + 8);
      header = 16;
    }
    // Compared in 64 bits before the size is narrowed to size_t. A size of 0 also ends the walk
    // here, and moving FPos to the end makes later calls fail too.
    if (size < header || size > FEnd - FPos) {
      FPos = FEnd;
      return false;
    }
    // The stored size includes the header: a box at 100 with size 24 has its payload in [108,
    // 124), and the next box starts at 124.
    ABox = {GetBE32(p + 4), FPos + header, FPos + size_t(size)};
    FPos += size_t(size);
    return true;
  }

  // Goes on from where the last call stopped, so repeated calls give the boxes of one type in
  // turn; ReadMoov lists the tracks this way. After false, ABox may hold the last box passed,
  // which is of another type.
  bool Find(uint32_t AType, TBox& ABox) {
    while (Next(ABox))
      if (ABox.Type == AType) return true;
    return false;
  }

private:
  const std::vector<uint8_t>& FData;
  size_t FPos, FEnd;
};

// Starts a new walk on each call, so the children may stand in any order; the first one of the
// type is taken.
bool FindChild(const std::vector<uint8_t>& AData, const TBox& AParent, uint32_t AType, TBox& ABox) {
  return TBoxWalk(AData, AParent).Find(AType, ABox);
}

// The entry count of a table box (version, flags, count, then entries of AEntrySize bytes), checked
// against the bytes the box holds.
bool TableCount(const std::vector<uint8_t>& AData, const TBox& ABox, size_t AEntrySize, uint32_t& ACount) {
  const size_t size = ABox.End - ABox.Begin;
  if (size < 8) return false;
  ACount = GetBE32(AData.data() + ABox.Begin + 4);
  // Dividing avoids an overflow of count times entry size. A payload of 32 bytes with 8-byte
  // entries allows at most (32 - 8) / 8 = 3.
  return ACount <= (size - 8) / AEntrySize;
}

// How many samples the track can have at most: its sample-size table, else one byte each.
bool SampleLimit(const std::vector<uint8_t>& AData, const TBox& AStbl, int64_t AFileSize, uint64_t& ALimit) {
  ALimit = uint64_t(AFileSize);
  TBox box;
  if (FindChild(AData, AStbl, FourCC("stsz"), box)) {
    const size_t size = box.End - box.Begin;
    if (size < 12) return false;
    const uint8_t* p = AData.data() + box.Begin;
    const uint32_t sampleSize = GetBE32(p + 4), count = GetBE32(p + 8);
    // Size 0 means that each sample has its own 4-byte entry, which the box must hold. Otherwise
    // all samples share one size and nothing in the box backs the count, so the file size bounds
    // it: 1000 bytes with samples of 100 allow 10, whatever the count says.
    if (sampleSize == 0) {
      if (count > (size - 12) / 4) return false;
      ALimit = count;
    } else {
      ALimit = std::min<uint64_t>(count, uint64_t(AFileSize) / sampleSize);
    }
  } else if (FindChild(AData, AStbl, FourCC("stz2"), box)) {
    const size_t size = box.End - box.Begin;
    if (size < 12) return false;
    const uint8_t* p = AData.data() + box.Begin;
    const uint32_t field = p[7], count = GetBE32(p + 8);
    // Compared in bits, as two 4-bit sizes share a byte: 5 samples of 4 bits take 20 bits and need
    // 3 bytes.
    if ((field != 4 && field != 8 && field != 16) || uint64_t(count) * field > uint64_t(size - 12) * 8) return false;
    ALimit = count;
  }
  return true;
}

// The shift in media time units that the track's edit list gives its samples, as the demuxer the
// decoder reads through applies it: leading empty edits move the track later, the first edit that
// shows media starts the presentation at its media time. No edit list: none.
int64_t EditShift(const std::vector<uint8_t>& AData, const TBox& ATrak, uint32_t AMovieTimeScale,
                  uint32_t AMediaTimeScale) {
  TBox edts, elst;
  if (!FindChild(AData, ATrak, FourCC("edts"), edts) || !FindChild(AData, edts, FourCC("elst"), elst)) return 0;
  const size_t size = elst.End - elst.Begin;
  if (size < 8) return 0;
  const uint8_t* d = AData.data() + elst.Begin;
  const bool v1 = d[0] == 1;
  // Version 1 stores duration and media time in 8 bytes each, version 0 in 4; both are followed by
  // a 4-byte rate, which is not used here.
  const size_t entry = v1 ? 20 : 12;
  uint32_t count = 0;
  if (!TableCount(AData, elst, entry, count)) return 0;
  int64_t empty = 0;  // movie time units
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = d + 8 + size_t(i) * entry;
    const uint64_t duration = v1 ? GetBE64(e) : GetBE32(e);
    const int64_t mediaTime = v1 ? int64_t(GetBE64(e + 8)) : int64_t(int32_t(GetBE32(e + 4)));
    if (mediaTime == -1) {
      if (duration > uint64_t(INT32_MAX)) return 0;  // not a lead-in a file really has
      empty += int64_t(duration);
      continue;
    }
    if (mediaTime < 0 || mediaTime > INT32_MAX) return 0;
    // Empty edits count in movie units and the media time in track units, so the lead is converted
    // first. With a movie scale of 1000, a track scale of 90000, an empty edit of 500 and a media
    // time of 3000, the shift is 45000 - 3000 = 42000.
    const int64_t lead = AMovieTimeScale ? empty * int64_t(AMediaTimeScale) / AMovieTimeScale : 0;
    return lead - mediaTime;
  }
  return 0;
}

// Works in decoding order first, since the sample tables number samples that way, and sorts by
// presentation time only when times, durations and key flags are all set. ATable.Frames is filled
// just before success.
bool TableOfTrack(const std::vector<uint8_t>& AData, const TBox& ATrak, int64_t AFileSize, uint32_t AMovieTimeScale,
                  TMP4FrameTable& ATable) {
  TBox mdia, mdhd, minf, stbl, stts;
  if (!FindChild(AData, ATrak, FourCC("mdia"), mdia) || !FindChild(AData, mdia, FourCC("mdhd"), mdhd) ||
      !FindChild(AData, mdia, FourCC("minf"), minf) || !FindChild(AData, minf, FourCC("stbl"), stbl) ||
      !FindChild(AData, stbl, FourCC("stts"), stts))
    return false;
  const uint8_t* d = AData.data();
  const size_t mdhdSize = mdhd.End - mdhd.Begin;
  const bool v1 = mdhdSize > 0 && d[mdhd.Begin] == 1;
  if (mdhdSize < (v1 ? 24u : 16u)) return false;
  const uint32_t timeScale = GetBE32(d + mdhd.Begin + (v1 ? 20 : 12));
  if (timeScale == 0) return false;  // no times can be computed

  uint32_t count = 0;
  if (!TableCount(AData, stts, 8, count)) return false;
  uint64_t samples = 0;
  for (uint32_t i = 0; i < count; ++i) samples += GetBE32(d + stts.Begin + 8 + size_t(i) * 8);
  uint64_t limit = 0;
  if (!SampleLimit(AData, stbl, AFileSize, limit)) return false;
  // One 8-byte "stts" entry can claim billions of samples, so the sum is capped by what the size
  // table or the file can hold before the vectors are allocated.
  const uint64_t nrFrames = std::min(samples, limit);
  // Frame numbers are kept as int, and the sentinel needs one more entry.
  if (nrFrames == 0 || nrFrames >= uint64_t(INT32_MAX) - 1) return false;
  const size_t n = size_t(nrFrames);

  std::vector<TFrameMF> frames(n + 1);
  std::vector<int32_t> deltas(n + 1);
  size_t k = 1;
  // Times as the decoder gives them: the edit list applied.
  int64_t t = EditShift(AData, ATrak, AMovieTimeScale, timeScale);
  // Each run gives a number of samples the same duration. From t = 0, the runs (2, 100) and (1,
  // 50) give the times 0, 100, 200 and the deltas 100, 100, 50.
  for (uint32_t i = 0; i < count && k <= n; ++i) {
    const uint8_t* e = d + stts.Begin + 8 + size_t(i) * 8;
    const uint32_t run = GetBE32(e);
    const int32_t delta = int32_t(GetBE32(e + 4));
    for (uint32_t j = 0; j < run && k <= n; ++j, ++k) {
      frames[k].Time = t;
      deltas[k] = delta;
      t += delta;
    }
  }
  TBox box;
  // Adds the signed distance from decoding to presentation time, again counted from sample 1.
  // Samples after the last run keep their decoding time.
  if (FindChild(AData, stbl, FourCC("ctts"), box)) {
    if (!TableCount(AData, box, 8, count)) return false;
    k = 1;
    for (uint32_t i = 0; i < count && k <= n; ++i) {
      const uint8_t* e = d + box.Begin + 8 + size_t(i) * 8;
      const uint32_t run = GetBE32(e);
      const int32_t offset = int32_t(GetBE32(e + 4));
      for (uint32_t j = 0; j < run && k <= n; ++j, ++k) frames[k].Time += offset;
    }
  }
  // The entries are sample numbers from 1, and those outside the table are skipped. Without this
  // box every sample is a key frame.
  if (FindChild(AData, stbl, FourCC("stss"), box)) {
    if (!TableCount(AData, box, 4, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t j = GetBE32(d + box.Begin + 8 + size_t(i) * 4);
      if (j >= 1 && j <= n) frames[j].Keyframe = true;
    }
  } else {
    for (size_t j = 1; j <= n; ++j) frames[j].Keyframe = true;
  }
  // Must come before the sort: deltas stays in decoding order, so afterwards deltas[j] would
  // belong to another frame.
  int64_t end = INT64_MIN;
  for (size_t j = 1; j <= n; ++j) end = std::max(end, frames[j].Time + deltas[j]);
  // Presentation order; each key-frame flag stays with its sample.
  std::stable_sort(frames.begin() + 1, frames.end(),
                   [](const TFrameMF& A, const TFrameMF& B) { return A.Time < B.Time; });
  // Frames shown before the first key frame refer to frame 1.
  int key = 1;
  for (size_t j = 1; j <= n; ++j) {
    TFrameMF& f = frames[j];
    // Below this bound the product with 1000 stays under 2^52, which a double holds exactly;
    // larger times are multiplied as doubles so that the integer cannot overflow.
    const double ms = std::llabs(f.Time) < (int64_t(1) << 52) / 1000 ? double(f.Time * 1000) / timeScale
                                                                     : double(f.Time) * 1000.0 / timeScale;
    // The margin of 2 keeps the later steps of one millisecond up or down inside int.
    if (!(ms > double(INT32_MIN) + 2 && ms < double(INT32_MAX) - 2)) return false;
    f.BeginTimeMs = int(Trunc(ms));
    if (f.Keyframe) key = int(j);
    f.KeyFrameId = key;
    // A frame ends one millisecond before the next begins. At time scale 30000 and delta 1001 the
    // second frame starts at 33.37 ms, stored as 33, so the first ends at 32.
    if (j > 1) frames[j - 1].EndTimeMs = f.BeginTimeMs - 1;
  }
  // Provisional: OpenFile stretches the last frame to the duration of the file.
  frames[n].EndTimeMs = frames[n].BeginTimeMs;
  const double endMs = double(end) * 1000.0 / timeScale;
  ATable.EndMs =
      endMs > frames[n].BeginTimeMs && endMs < double(INT32_MAX) - 2 ? int(Trunc(endMs)) : frames[n].BeginTimeMs;
  frames[0] = TFrameMF();
  frames[0].BeginTimeMs = frames[0].EndTimeMs = -1;
  ATable.Frames = std::move(frames);
  ATable.TimeScale = timeScale;
  return true;
}

bool ReadMoov(const std::vector<uint8_t>& AMoov, int64_t AFileSize, uint32_t ATrackId, TMP4FrameTable& ATable) {
  uint32_t movieTimeScale = 0;
  TBox mvhd;
  // The movie time scale serves only to convert empty edits. Without a usable "mvhd" it stays 0,
  // and EditShift then counts no lead.
  if (TBoxWalk(AMoov, 0, AMoov.size()).Find(FourCC("mvhd"), mvhd)) {
    const uint8_t* p = AMoov.data() + mvhd.Begin;
    const size_t size = mvhd.End - mvhd.Begin;
    const bool v1 = size > 0 && p[0] == 1;
    if (size >= (v1 ? 24u : 16u)) movieTimeScale = GetBE32(p + (v1 ? 20 : 12));
  }
  TBoxWalk tracks(AMoov, 0, AMoov.size());
  TBox trak;
  while (tracks.Find(FourCC("trak"), trak)) {
    TBox tkhd;
    if (!FindChild(AMoov, trak, FourCC("tkhd"), tkhd)) continue;
    const uint8_t* p = AMoov.data() + tkhd.Begin;
    const size_t size = tkhd.End - tkhd.Begin;
    // Version 1 headers have 64-bit times, so the fields lie further on.
    const bool v1 = size > 0 && p[0] == 1;
    if (size < (v1 ? 96u : 84u)) continue;
    const uint32_t id = GetBE32(p + (v1 ? 20 : 12));
    const uint32_t w = GetBE32(p + (v1 ? 88 : 76)), h = GetBE32(p + (v1 ? 92 : 80));
    // With no id asked for, a track without a picture size, such as sound, is passed over.
    if (ATrackId != 0 ? id != ATrackId : (w == 0 || h == 0)) continue;
    ATable.TrackId = id;
    // The first matching track decides; if its table cannot be built, no other track is tried.
    return TableOfTrack(AMoov, trak, AFileSize, movieTimeScale, ATable);
  }
  return false;
}

}  // namespace

bool ReadMP4FrameTable(TByteSource& ASource, uint32_t ATrackId, TMP4FrameTable& ATable) {
  ATable = TMP4FrameTable();
  const int64_t fileSize = ASource.Size();
  int64_t pos = 0;
  while (fileSize - pos >= 8) {
    uint8_t h[16];
    if (!ASource.Read(pos, h, 8)) return false;
    uint64_t size = GetBE32(h);
    const uint32_t type = GetBE32(h + 4);
    int64_t header = 8;
    if (size == 1) {
      // The 64-bit size follows the type directly, so it is read into the second half of h.
      if (fileSize - pos < 16 || !ASource.Read(pos + 8, h + 8, 8)) return false;
      size = GetBE64(h + 8);
      header = 16;
    } else if (size == 0) {
      size = uint64_t(fileSize - pos);  // the last box runs to the end of the file
    }
    if (size < uint64_t(header) || size > uint64_t(fileSize - pos)) return false;
    if (type == FourCC("moov")) {
      std::vector<uint8_t> moov;
      if (!ASource.ReadBlock(pos + header, int64_t(size) - header, moov)) return false;
      if (ReadMoov(moov, fileSize, ATrackId, ATable)) return true;
      // ReadMoov sets TrackId before the table is built, so a failure has to clear it again.
      ATable = TMP4FrameTable();
      return false;
    }
    // The size is at least the header's 8 bytes, so the loop moves on each time. Payloads of other
    // boxes, such as the media data, are never read.
    pos += int64_t(size);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

void TVideoReaderMP4::OpenFile(const QString& AFileName, int64_t, uint32_t AIndex) {
  Reset();
  TMFVideoSource source;
  if (!OpenMFVideoSource(AFileName, AIndex, source)) return;
  // The table of the track the decoder reads.
  uint64_t id = 0;
  // For an MP4 source this attribute is the track id. An id of 0 is refused because
  // ReadMP4FrameTable would take it as "first track with a picture".
  if (FAILED(source.Reader->GetPresentationAttribute(AIndex, MF_SD_STREAM_ID, id)) || id == 0 || id > UINT32_MAX)
    return;
  TMP4FrameTable table;
  try {
    TFileBytes bytes(AFileName);
    if (!bytes.IsOpen() || !ReadMP4FrameTable(bytes, uint32_t(id), table)) return;
  } catch (const std::bad_alloc&) {
    return;  // a table larger than the memory there
  }
  FFrames = std::move(table.Frames);
  // Entry 0 is the sentinel and does not count.
  FNrFrames = int(FFrames.size()) - 1;
  FTimeScale = table.TimeScale;
  // The duration covers the table, or last frames that run past the container's duration could
  // not be reached.
  FDurationMs = std::max(source.DurationMs, table.EndMs);
  TFrameMF& last = FFrames[size_t(FNrFrames)];
  if (FDurationMs < last.BeginTimeMs) last.BeginTimeMs = FDurationMs;
  last.EndTimeMs = FDurationMs;
  isHEVC = source.Subtype == MFVideoFormat_HEVC;
  FWidth = source.Width;
  FHeight = source.Height;
  // Rounded to whole frames: 30000 / 1001 gives 30.
  FFramePS =
      source.RateDenominator != 0
          ? uint32_t(std::clamp<int64_t>(Round(double(source.RateNumerator) / source.RateDenominator), 0, INT32_MAX))
          : 30;
  LastFrameId = 0;
  if (!VideoSizeUsable(FWidth, FHeight)) {
    Reset();
    return;
  }
  preader = std::move(source.Reader);
  FIsValid = true;
}

// Begin times are cut down to whole milliseconds, so a frame at 33.37 ms is listed at 33, where
// the frame before is still showing. One millisecond more, 340000 in 100 ns units, lies past its
// real start. The end of the last frame is kept, so as not to seek beyond the duration.
int64_t TVideoReaderMP4::SeekOf(int a, int) const {
  const int end = FFrames[size_t(FNrFrames)].EndTimeMs;
  return int64_t(a == end ? a : a + 1) * 10000;
}

// Same step of one millisecond, but kept below the end: with an end of 1000, both 999 and 1000
// give 999 ms.
int64_t TVideoReaderMP4::TargetOf(int a, int) const {
  const int end = FFrames[size_t(FNrFrames)].EndTimeMs;
  return int64_t(a + 1 >= end ? end - 1 : a + 1) * 10000;
}

// Rounds a sample time to the nearest millisecond and looks it up: 333667 is 33.37 ms and finds
// the frame that begins at 33. The clamp comes before the cast, as a 64-bit time may not fit int.
int TVideoReaderMP4::EntryOf(int64_t t0, int) const {
  const int64_t ms = Round(double(t0) / 10000.0);
  return FindFrame(FFrames, FNrFrames, int(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX)));
}
