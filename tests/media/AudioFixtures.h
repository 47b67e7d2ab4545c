#pragma once
// Sound files for the audio tests, written directly or made by the ffmpeg program from them, and
// measures of what a reader delivers.

#include <QFile>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "media/UAudioReader.h"
#include "tests/platform/media/MediaFixtures.h"

namespace audio {

// A plain WAV: 16-bit integers (AFloat false) or 32-bit floats, channels interleaved.
inline bool WriteWav(const QString& AFile, int ARate, int AChannels, bool AFloat, int64_t AFrames,
                     const std::function<double(int64_t, int)>& AValue) {
  const int bytes = AFloat ? 4 : 2;
  const uint32_t data = uint32_t(AFrames * AChannels * bytes);
  QByteArray h;
  auto u32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 4); };
  auto u16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 2); };
  h.append("RIFF");
  u32(36 + data);
  h.append("WAVEfmt ");
  u32(16);
  u16(AFloat ? 3 : 1);
  u16(uint16_t(AChannels));
  u32(uint32_t(ARate));
  u32(uint32_t(ARate * AChannels * bytes));
  u16(uint16_t(AChannels * bytes));
  u16(uint16_t(bytes * 8));
  h.append("data");
  u32(data);
  QByteArray body(int(data), Qt::Uninitialized);
  for (int64_t i = 0; i < AFrames; ++i)
    for (int c = 0; c < AChannels; ++c) {
      const double v = AValue(i, c);
      char* at = body.data() + (i * AChannels + c) * bytes;
      if (AFloat) {
        const float f = float(v);
        std::memcpy(at, &f, 4);
      } else {
        const int16_t s = qToLittleEndian(int16_t(std::lround(v)));
        std::memcpy(at, &s, 2);
      }
    }
  QFile f(AFile);
  return f.open(QIODevice::WriteOnly) && f.write(h) == h.size() && f.write(body) == body.size();
}

// A sine of AFrequency Hz at AAmplitude (of full scale 32767, or 1.0 for floats) on every channel.
inline std::function<double(int64_t, int)> Tone(double AFrequency, int ARate, double AAmplitude) {
  return [=](int64_t i, int) { return AAmplitude * std::sin(2 * M_PI * AFrequency * double(i) / ARate); };
}

// Frame i holds i mod 32768 on the left and its negative on the right: a position can be read back.
inline double Counting(int64_t i, int c) { return c == 0 ? double(i % 32768) : -double(i % 32768); }

// Everything a reader delivers until the end of the stream. Read a frame at a time, so that the
// frames before the end are told apart from the zeros the reader pads the last request with.
inline std::vector<int16_t> ReadAll(TAudioReader& AReader) {
  std::vector<int16_t> all;
  const size_t channels = AReader.DestinationNumChannels();
  std::vector<int16_t> frame(channels);
  for (;;) {
    uint32_t flags = 0;
    AReader.LoadData(1, reinterpret_cast<uint8_t*>(frame.data()), flags);
    if (flags != 0) return all;
    all.insert(all.end(), frame.begin(), frame.end());
  }
}

// Amplitude of a sine of AFrequency in one channel (correlation with the tone), from frame AFrom.
inline double ToneAmplitude(const std::vector<int16_t>& AValues, int AChannels, int AChannel, int ARate,
                            double AFrequency, size_t AFrom = 0, size_t ATo = SIZE_MAX) {
  double re = 0, im = 0;
  size_t n = 0;
  for (size_t i = AFrom; i < ATo && i * AChannels + AChannel < AValues.size(); ++i, ++n) {
    const double a = 2 * M_PI * AFrequency * double(i) / ARate;
    re += AValues[i * AChannels + AChannel] * std::cos(a);
    im += AValues[i * AChannels + AChannel] * std::sin(a);
  }
  return n ? 2 * std::hypot(re, im) / double(n) : 0;
}

// The median over blocks of 1024 frames of the tone's amplitude in each (Hann-windowed, so that a
// neighbouring tone hardly shows): for sound whose phase jumps.
inline double BlockToneAmplitude(const std::vector<int16_t>& AValues, int AChannels, int AChannel, int ARate,
                                 double AFrequency) {
  constexpr size_t kBlock = 1024;
  std::vector<double> blocks;
  const size_t frames = AValues.size() / AChannels;
  for (size_t at = 0; at + kBlock <= frames; at += kBlock) {
    double re = 0, im = 0, sum = 0;
    for (size_t i = 0; i < kBlock; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / kBlock);
      const double a = 2 * M_PI * AFrequency * double(at + i) / ARate;
      const double v = AValues[(at + i) * AChannels + AChannel];
      re += w * v * std::cos(a);
      im += w * v * std::sin(a);
      sum += w;
    }
    blocks.push_back(2 * std::hypot(re, im) / sum);
  }
  if (blocks.empty()) return 0;
  std::nth_element(blocks.begin(), blocks.begin() + ptrdiff_t(blocks.size() / 2), blocks.end());
  return blocks[blocks.size() / 2];
}

}  // namespace audio
