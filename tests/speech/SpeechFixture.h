#pragma once
// What the speech tests share: the facts of a written wave file.

#include <QString>
#include <cstdint>
#include <vector>

struct TWaveFacts {
  bool Ok = false;  // a RIFF/WAVE PCM header whose data size matches the file
  int Rate = 0, Channels = 0, Bits = 0;
  uint32_t AvgBytes = 0;
  std::vector<int16_t> Samples;
  double Seconds() const { return Rate && Channels ? double(Samples.size()) / Channels / Rate : 0; }
  int Peak() const;
};

TWaveFacts ReadWave(const QString& AFileName);
