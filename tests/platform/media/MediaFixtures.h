#pragma once
// Media files for the reader tests, made by the ffmpeg program from pictures that carry their frame
// index in large blocks: a decoded picture says which frame it is, however lossy the coding.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace fixtures {

constexpr int kBits = 12;  // a 4 x 3 grid of blocks, one bit each

// The two colours of a block: not grey, so that the colour arithmetic shows.
inline void BitColour(bool ABit, uint8_t& B, uint8_t& G, uint8_t& R) {
  if (ABit) {
    B = 60, G = 200, R = 230;
  } else {
    B = 140, G = 50, R = 30;
  }
}

// 32-bit B, G, R, A picture of frame AIndex.
inline std::vector<uint8_t> IndexPicture(int AWidth, int AHeight, int AIndex) {
  std::vector<uint8_t> p(size_t(AWidth) * AHeight * 4);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      const int bit = (y * 3 / AHeight) * 4 + (x * 4 / AWidth);
      uint8_t* px = &p[(size_t(y) * AWidth + x) * 4];
      BitColour(((AIndex >> bit) & 1) != 0, px[0], px[1], px[2]);
      px[3] = 255;
    }
  return p;
}

// The index a decoded picture shows, -1 when a block is neither colour.
inline int ReadIndex(const uint8_t* APixels, int AWidth, int AHeight, int AStride = 0) {
  if (AStride == 0) AStride = AWidth * 4;
  int index = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    const int cx = (bit % 4) * AWidth / 4 + AWidth / 8, cy = (bit / 4) * AHeight / 3 + AHeight / 6;
    const uint8_t* px = APixels + ptrdiff_t(cy) * AStride + ptrdiff_t(cx) * 4;
    const int g = px[1];
    if (g > 150)
      index |= 1 << bit;
    else if (g > 100)
      return -1;
  }
  return index;
}

// Runs ffmpeg with the frames on its standard input as the first input (raw B, G, R, A at ARate) and
// the arguments that follow it. True when ffmpeg succeeded.
inline bool MakeVideo(const QString& AOut, int AWidth, int AHeight, const QString& ARate, int AFrames,
                      const QStringList& AArgs, const QStringList& AInputs = {}) {
  QProcess p;
  QStringList args = {QStringLiteral("-v"),
                      QStringLiteral("error"),
                      QStringLiteral("-y"),
                      QStringLiteral("-f"),
                      QStringLiteral("rawvideo"),
                      QStringLiteral("-pix_fmt"),
                      QStringLiteral("bgra"),
                      QStringLiteral("-s"),
                      QStringLiteral("%1x%2").arg(AWidth).arg(AHeight),
                      QStringLiteral("-framerate"),
                      ARate,
                      QStringLiteral("-i"),
                      QStringLiteral("-")};
  args << AInputs << AArgs << AOut;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"), args);
  if (!p.waitForStarted(60000)) return false;
  for (int i = 0; i < AFrames; ++i) {
    const std::vector<uint8_t> f = IndexPicture(AWidth, AHeight, i);
    p.write(reinterpret_cast<const char*>(f.data()), qint64(f.size()));
    while (p.bytesToWrite() > (1 << 22)) p.waitForBytesWritten(60000);
  }
  p.closeWriteChannel();
  return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs ffmpeg with the given arguments alone.
inline bool RunFfmpeg(const QStringList& AArgs) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"),
          QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} << AArgs);
  return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The file positions of the packets of the first video stream, in file order.
inline std::vector<int64_t> PacketPositions(const QString& AFile) {
  std::vector<int64_t> positions;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, AFile.toUtf8().constData(), nullptr, nullptr) < 0) return positions;
  avformat_find_stream_info(fmt, nullptr);
  const int v = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVPacket* pkt = av_packet_alloc();
  while (v >= 0 && av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == v) positions.push_back(pkt->pos);
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return positions;
}

}  // namespace fixtures
