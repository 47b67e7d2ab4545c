#pragma once
// Reader of ".mkv" files. It keeps no frame table: it decodes by time alone, remembers the span of
// the last picture it converted, and decodes forward up to a second past it; farther or backwards it
// seeks.

#include "media/UVideoReaderMF.h"

class TVideoReaderKP : public TVideoReaderMFBase {
public:
  void OpenFile(const QString& AFileName, int64_t AFileOffset, uint32_t AIndex) override;
  void GetFrame(uint32_t AIndex, int ATimeMs, uint8_t* PDst) override;
  using TVideoReader::GetFrame;

  bool IsHEVC() const { return isHEVC; }
  int64_t LastFrameTime = 0;       // start of the last converted picture, ms
  int64_t LastFrameDuration = -1;  // its duration in ms; -1 = nothing converted yet

private:
  bool isHEVC = false;
};
