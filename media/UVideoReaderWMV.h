#pragma once
// Reader of ".wmv", ".wm" and ".asf" files: a table of frames at the nominal rate, key frames from the
// ASF simple index.

#include "media/UMediaBytes.h"
#include "media/UVideoReaderMF.h"

// Marks key frames in entries 1 .. N of a table from the simple index object of an ASF file: an index
// entry at time t (from the preroll of the file properties on) whose packet differs from the one
// before marks the first frame of its second, ((t - preroll) div 1 s) x AFramePS + 1, when that lies
// below N. A file without the header object has every frame a key frame, one without the index none.
// Objects are checked against the bytes there: one under 24 bytes or past the end of the file ends
// the walk, an index whose entries do not fit its object is not used.
void ReadASFKeyFrames(TByteSource& ASource, uint32_t AFramePS, std::vector<TFrameMF>& AFrames);

class TVideoReaderWMV : public TVideoReaderConstantRate {
public:
  void OpenFile(const QString& AFileName, int64_t AFileOffset, uint32_t AIndex) override;
};
