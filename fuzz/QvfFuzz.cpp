// Feeds the recorded-video reader whole files, and the frame decoder single frames.
//
// Input: byte 0 selects the mode. Even: the rest is a ".qvf" stream, opened and read at several
// times. Odd: bytes 1..3 give a small picture size and level, the rest is one codec frame,
// decoded twice (as keyframe and as delta frame on top of it).
#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/UVideoDecoder.h"
#include "codec/UVideoReaderQVC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  if ((AData[0] & 1) == 0) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(reinterpret_cast<const char*>(AData + 1), qsizetype(ASize - 1));
    buffer->open(QIODevice::ReadOnly);
    TVideoReaderQVC reader;
    reader.OpenDevice(std::move(buffer), 0);
    if (!reader.IsValid() || int64_t(reader.Width()) * reader.Height() > 512 * 512) return 0;
    std::vector<uint8_t> picture(size_t(reader.Width()) * reader.Height() * 4);
    for (int t : {0, 1000000, 33, -5, 500}) reader.GetFrame(0, t, picture.data());
    return 0;
  }
  if (ASize < 4) return 0;
  const int width = 1 + AData[1] % 80, height = 1 + AData[2] % 80, qstep = AData[3] % 36;
  TVideoDecoder decoder;
  decoder.MultiThread = (AData[0] & 2) != 0;
  if (!decoder.StartDecode(width, height, qstep)) return 0;
  std::vector<uint8_t> frame(AData + 4, AData + ASize);
  std::vector<uint8_t> picture(size_t(width) * height * 4);
  decoder.Decode(frame.data(), frame.size(), picture.data());
  decoder.Decode(frame.data(), frame.size(), picture.data());
  return 0;
}
