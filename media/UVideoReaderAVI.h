#pragma once
// Reader of ".avi" files: a table of frames at the nominal rate, key frames from the "idx1" index.

#include "media/UMediaBytes.h"
#include "media/UVideoReaderMF.h"

// Marks key frames in entries 1 .. N of a table from the "idx1" index of an AVI file: the n-th entry
// of a video chunk ("db" or "dc", of any stream) gives the flag of frame n. A file that is not RIFF
// has every frame a key frame, a RIFF file without the index none. Chunks are walked with their pad
// bytes; the index is read only as far as the file really has it.
void ReadAVIKeyFrames(TByteSource& ASource, uint32_t AFramePS, std::vector<TFrameMF>& AFrames);

class TVideoReaderAVI : public TVideoReaderConstantRate {
public:
  void OpenFile(const QString& AFileName, int64_t AFileOffset, uint32_t AIndex) override;

protected:
  // Up to 3 ms past a sample's end still counts as that sample.
  bool Accept(int64_t t0, int64_t d, int64_t ATarget) const override {
    return (t0 <= ATarget && ATarget <= t0 + d + 30000) || ATarget < t0;
  }
};
