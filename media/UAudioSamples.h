#pragma once
// Sample arithmetic that the reader's volume and the mixdown share. Computed values are held to
// -32,700 ... 32,700, not the full 16-bit range. Gain factors come from project files: a negative or
// NaN factor counts as 0, and a product is clamped in floating point before it becomes an integer.

#include <cmath>
#include <cstdint>

constexpr int32_t kSampleLimit = 32700;

inline float SafeGain(float AGain) { return AGain > 0.0f ? AGain : 0.0f; }  // NaN fails the test too

inline int32_t ClampSample(int32_t AValue) {
  return AValue > kSampleLimit ? kSampleLimit : AValue < -kSampleLimit ? -kSampleLimit : AValue;
}

// Trunc(AValue x AGain), clamped to +-ALimit first. The product of a 16-bit value and a float is exact
// in double precision.
inline int32_t ScaleSample(int32_t AValue, float AGain, double ALimit) {
  const double p = double(AValue) * double(SafeGain(AGain));
  return int32_t(p > ALimit ? ALimit : p < -ALimit ? -ALimit : p);
}

// The reader's volume: Trunc(value x volume), held to the limit.
inline int16_t VolumeSample(int32_t AValue, float AVolume) { return int16_t(ScaleSample(AValue, AVolume, kSampleLimit)); }

// The mixdown of a clip: ASum + Trunc(value x gain), held to the limit. Clamping the product to twice
// the limit first changes no result, since |ASum| is within the limit.
inline int16_t MixSample(int32_t ASum, int32_t AValue, float AGain) {
  return int16_t(ClampSample(ASum + ScaleSample(AValue, AGain, 2.0 * kSampleLimit)));
}

// The mixdown of a click: Trunc(value x volume + sum), held to the limit.
inline int16_t MixClickSample(int32_t ASum, int32_t AValue, float AVolume) {
  double p = double(AValue) * double(SafeGain(AVolume)) + double(ASum);
  p = p > kSampleLimit ? kSampleLimit : p < -kSampleLimit ? -kSampleLimit : p;
  return int16_t(int32_t(p));
}
