#pragma once
// What the readers of MP4, AVI and WMV files share: the frame table record TFrameMF, the frame search
// FindFrame, and the decode loop that answers a time from the frame held, by decoding forward from
// the source reader's position, or by seeking back to a key frame first. Also the conversion of a
// decoded picture into the caller's 32-bit picture, which the indexless reader uses as well.

#include <memory>
#include <vector>

#include "foundation/UKLimits.h"
#include "media/UMediaBytes.h"
#include "media/UVideoReader.h"
#include "platform/media/MediaSourceReader.h"

struct TFrameMF {
  bool Keyframe = false;
  int64_t Time = 0;     // presentation time in the file's own units (the MP4 track's time scale, or 100 ns)
  int BeginTimeMs = 0;  // first millisecond the frame is shown
  int EndTimeMs = 0;    // last millisecond the frame is shown
  int KeyFrameId = 0;   // table index of the nearest key frame at or before this frame
};

// The largest index 1 .. ANrFrames whose BeginTimeMs is at or before ATimeMs (the last of equal
// begin times); 0 when ATimeMs lies before frame 1.
template <typename TEntry>
int FindFrame(const std::vector<TEntry>& AFrames, int ANrFrames, int ATimeMs) {
  int lo = 1, hi = ANrFrames;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (ATimeMs < AFrames[size_t(mid)].BeginTimeMs)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return hi;
}

// Writes a decoded picture of AWidth x AHeight into APixels (rows AStride bytes apart, B, G, R, A
// with A = 255): 4:2:0, 4:2:2, NV12 and YUY2 pictures by rows, with the decoder kernels when they are
// BT.709 at video levels and by the factors of their own matrix and range otherwise (TYuvToRgb),
// RGB24 by copying (upright as decoded), anything else through libswscale. False, with nothing
// written, when the picture has another size.
bool SampleToArgb(const TMFSourceSample& ASample, int AWidth, int AHeight, uint8_t* APixels, int AStride);
// Whether the picture is converted by rows (the layouts above), which can be split among threads.
bool SampleRowsByKernels(const TMFSourceSample& ASample);
// Rows ARowBegin .. ARowEnd - 1 of such a picture.
bool SampleToArgbRows(const TMFSourceSample& ASample, int AWidth, int AHeight, uint8_t* APixels, int AStride,
                      int ARowBegin, int ARowEnd);

// The part of opening that every source-reader based reader shares: the source reader, the duration
// in ms (the stream's, else the file's), and the current media type of the video stream.
struct TMFVideoSource {
  std::unique_ptr<IMFSourceReader> Reader;
  int DurationMs = 0;
  TMFFormat Subtype = MF_None;
  int Width = 0, Height = 0;
  uint32_t RateNumerator = 0, RateDenominator = 0;
};
// False when the file cannot be read, has no video stream or no duration.
bool OpenMFVideoSource(const QString& AFileName, uint32_t AIndex, TMFVideoSource& ASource);

// A reader that decodes through the source reader and converts each picture straight into the
// caller's buffer, keeping the decoded picture for requests that fall into it again.
class TVideoReaderMFBase : public TVideoReader {
protected:
  // Converts a decoded picture into PDst (Width x Height, rows of Width x 4 bytes) and keeps it;
  // false, with nothing written, when it cannot be converted (another size). A nil PDst only keeps it.
  bool ConvertOut(const TMFSourceSample& ASample, uint8_t* PDst);
  // The picture held, into PDst; nothing before the first picture or with a nil PDst.
  void CopyOut(uint8_t* PDst) const;
  void ForgetPicture() { FHeld.reset(); }

  std::unique_ptr<IMFSourceReader> preader;
  std::unique_ptr<TMFSourceSample> FHeld;  // the last picture produced, as decoded

private:
  void Write(const TMFSourceSample& ASample, uint8_t* PDst) const;
};

// The decode loop over a frame table of entries 1 .. NrFrames in presentation order (entry 0 is the
// sentinel of nothing decoded yet).
class TVideoReaderMF : public TVideoReaderMFBase {
public:
  void GetFrame(uint32_t AIndex, int ATimeMs, uint8_t* PDst) override;
  using TVideoReader::GetFrame;
  int GetBeginTime(int AIndex) override;
  // The picture GetFrame shows at ATimeMs as the decoder gave it, not converted; valid until the
  // reader's next call. nullptr when nothing decodes there.
  const TMFSourceSample* GetPicture(uint32_t AIndex, int ATimeMs);

  const std::vector<TFrameMF>& Frames() const { return FFrames; }
  int LastFrameId = 0;

protected:
  // The picture decoded for a request at the clamped time a that falls into entry c, in 100 ns.
  virtual int64_t TargetOf(int a, int c) const = 0;
  // Where a seek for that request goes, in 100 ns: the key frame at or before it is decoded from.
  virtual int64_t SeekOf(int a, int c) const { return TargetOf(a, c); }
  // Whether a sample starting at t0 and lasting d (100 ns) is the one to show for the target.
  virtual bool Accept(int64_t t0, int64_t d, int64_t ATarget) const {
    return (t0 <= ATarget && ATarget < t0 + d) || ATarget < t0;
  }
  // The table entry an accepted sample stands for.
  virtual int EntryOf(int64_t t0, int c) const = 0;

  // Empties the table and the reader before an open.
  void Reset();
  // The constant-rate table of the AVI and WMV readers: FNrFrames entries ADt (100 ns) apart, no
  // key frames yet; false when the duration and rate promise more frames than the file has bytes for.
  bool MakeConstantRateTable(int64_t AFileSize);
  // Key-frame groups and show times of a constant-rate table; the last frame begins and ends at the
  // duration.
  void FinishConstantRateTable();

  std::vector<TFrameMF> FFrames;
  int64_t FFrameDt = 0;  // 100 ns between the frames of a constant-rate table

private:
  // The stream ended before the picture asked for (a file cut short): shows the last picture that
  // decodes, ALatest when this pass decoded one, else found by going back from entry c group by
  // group, and remembers it as where the file ends. Returns its entry.
  int ShowLastDecodable(uint32_t AIndex, int c, bool ASought, std::unique_ptr<TMFSourceSample> ALatest,
                        uint8_t* PDst);
  // The entry of the last picture that decodes once a request ran into the end of the stream;
  // -1 while none did, 0 when nothing in the file decodes.
  int FDecodableEnd = -1;

  // GetFrame, or with a nil PDst the same decoding without the conversion.
  void Show(uint32_t AIndex, int ATimeMs, uint8_t* PDst);
  // Whether the request for entry c decodes with the decoder's threads, asking for them when it
  // should; true when that needs a seek to c's key frame.
  bool TakeThreads(int c, bool ASeek);
  int FForwardRun = 0;     // requests decoded forward since the last seek
  bool FThreaded = false;  // the decoder has its threads, or cannot choose
  bool FFirstChosen = false;
};

// The AVI and WMV readers: tables of nominal frame times. A request is served with the picture shown
// in the middle of its table entry's frame, so a frame held and one decoded anew always agree.
class TVideoReaderConstantRate : public TVideoReaderMF {
protected:
  int64_t TargetOf(int, int c) const override { return FFrames[size_t(c)].Time + FFrameDt / 2; }
  int EntryOf(int64_t, int c) const override { return c; }
  // Opens the source, reads the rate (none means not valid) and builds the table; then AReadKeyFrames
  // marks the key frames from the file's own index.
  void OpenConstantRate(const QString& AFileName, uint32_t AIndex,
                        void (*AReadKeyFrames)(TByteSource&, uint32_t AFramePS, std::vector<TFrameMF>&));
};

// Sizes the facade refuses (20000 and more), and pictures beyond the largest the program handles,
// are refused before any buffer exists.
inline bool VideoSizeUsable(int AWidth, int AHeight) {
  return AWidth > 0 && AWidth < 20000 && AHeight > 0 && AHeight < 20000 && AWidth <= limits::kMaxPictureSide &&
         AHeight <= limits::kMaxPictureSide && int64_t(AWidth) * AHeight <= limits::kMaxPicturePixels;
}
