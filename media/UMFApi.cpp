/*
 * Decides once whether the media libraries can be used and lets each thread mark its media work
 * with a start and a stop. LoadMediaFoundation sets the shared MFAvailable, which
 * StartMediaFoundation then checks before it counts. The rest packs two 32-bit numbers into one
 * 64-bit attribute.
 */
#include "media/UMFApi.h"

#include "platform/media/MediaLibraries.h"

bool MFAvailable = false;

namespace {
QStringList Missing;
thread_local int ThreadStarts = 0;
}  // namespace

void LoadMediaFoundation() {
  MFAvailable = false;
  MediaSetUp();
  MFAvailable = MediaLibrariesUsable(&Missing);
  // StartMediaFoundation refuses while MFAvailable is false, so the flag must be set before this
  // call.
  if (MFAvailable) MFAvailable = StartMediaFoundation() == S_OK;
}

QStringList MediaFoundationMissing() { return Missing; }

HRESULT StartMediaFoundation() {
  // FFmpeg needs no per-thread set-up; the count keeps start and stop paired.
  if (!MFAvailable) return MF_E_NOT_INITIALIZED;
  ++ThreadStarts;
  return S_OK;
}

void StopMediaFoundation() {
  if (ThreadStarts > 0) --ThreadStarts;
}

// The cast to uint32_t keeps a negative ALow from sign-extending over the high half: (1, -1) gives
// 0x1FFFFFFFF.
uint64_t PackUInt64(int32_t AHigh, int32_t ALow) { return (uint64_t(uint32_t(AHigh)) << 32) | uint32_t(ALow); }
uint32_t HighUInt32(uint64_t AValue) { return uint32_t(AValue >> 32); }
uint32_t LowUInt32(uint64_t AValue) { return uint32_t(AValue); }

void UnpackUInt64(uint64_t AValue, uint32_t& AHigh, uint32_t& ALow) {
  AHigh = HighUInt32(AValue);
  ALow = LowUInt32(AValue);
}

HRESULT SetAttributeSize(TMFAttributes& AAttributes, TMFKey AKey, int32_t AWidth, int32_t AHeight) {
  return AAttributes.SetUINT64(AKey, PackUInt64(AWidth, AHeight));
}

HRESULT SetAttributeRatio(TMFAttributes& AAttributes, TMFKey AKey, int32_t ANumerator, int32_t ADenominator) {
  return AAttributes.SetUINT64(AKey, PackUInt64(ANumerator, ADenominator));
}
