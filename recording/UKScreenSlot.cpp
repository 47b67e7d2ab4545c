/*
 * Passes the newest picture from writer to reader by swapping blocks under a lock, with a write
 * count that tells the reader whether it already holds the latest.
 */
#include "recording/UKScreenSlot.h"

#include <cstring>

TKScreenSlot::TKScreenSlot(int AWidth, int AHeight)
    : FWidth(AWidth), FHeight(AHeight), FPicture(TScreenPicture::Allocate(AWidth, AHeight)) {}

bool TKScreenSlot::Swap(TScreenPicture& APicture) {
  if (!APicture || APicture.Width() != FWidth || APicture.Height() != FHeight) return false;
  std::lock_guard g(FCS);
  FPicture.Swap(APicture);
  ++FWrites;
  return true;
}

void TKScreenSlot::Write(const uint8_t* PSource) {
  if (!PSource) return;
  std::lock_guard g(FCS);
  // The slot's picture may have gone to the reader: a new one of its own then.
  if (!FPicture) FPicture = TScreenPicture::Allocate(FWidth, FHeight);
  if (!FPicture) return;
  std::memcpy(FPicture.Data(), PSource, FPicture.Bytes());
  ++FWrites;
}

uint64_t TKScreenSlot::SwapNewer(TScreenPicture& APicture, uint64_t ASeen) {
  std::lock_guard g(FCS);
  // An empty slot also returns ASeen, so the reader keeps its picture. After two writes since
  // count 3, the reader gets only the last one and the count 5.
  if (FWrites == ASeen || !FPicture) return ASeen;
  FPicture.Swap(APicture);
  return FWrites;
}

bool TKScreenSlot::HasData() const {
  std::lock_guard g(FCS);
  return FWrites > 0;
}
