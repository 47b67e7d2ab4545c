/*
 * Reads a whole wave file, accepts it only if its header and sizes agree, and sets Ok last, so
 * that a rejected file yields the defaults with no samples.
 */
#include "SpeechFixture.h"

#include <QFile>
#include <QtEndian>
#include <cstdlib>
#include <cstring>

#include "media/UWavFile.h"

int TWaveFacts::Peak() const {
  int peak = 0;
  // Widening to int first lets -32768 count as 32768, which int16_t cannot hold; no samples give
  // 0.
  for (int16_t s : Samples) peak = std::max(peak, std::abs(int(s)));
  return peak;
}

TWaveFacts ReadWave(const QString& AFileName) {
  TWaveFacts w;
  QFile f(AFileName);
  if (!f.open(QIODevice::ReadOnly)) return w;
  const QByteArray bytes = f.readAll();
  if (bytes.size() < kWavHeaderSize) return w;
  TWavHeader h;
  std::memcpy(&h, bytes.constData(), sizeof(h));
  if (std::memcmp(h.Riff, "RIFF", 4) || std::memcmp(h.Wave, "WAVE", 4) || std::memcmp(h.Data, "data", 4)) return w;
  if (qFromLittleEndian(h.Format.wFormatTag) != 1) return w;
  // Extra chunks or a cut-off end fail here, since the samples must fill everything behind the
  // header.
  if (qFromLittleEndian(h.DataSize) != uint32_t(bytes.size() - kWavHeaderSize)) return w;
  if (qFromLittleEndian(h.RiffSize) != uint32_t(bytes.size() - 8)) return w;
  w.Rate = int(qFromLittleEndian(h.Format.nSamplesPerSec));
  w.Channels = qFromLittleEndian(h.Format.nChannels);
  w.Bits = qFromLittleEndian(h.Format.wBitsPerSample);
  w.AvgBytes = qFromLittleEndian(h.Format.nAvgBytesPerSec);
  w.Samples.resize(size_t(bytes.size() - kWavHeaderSize) / 2);
  std::memcpy(w.Samples.data(), bytes.constData() + kWavHeaderSize, w.Samples.size() * 2);
  w.Ok = true;
  return w;
}
