#pragma once
// The newest screen picture between the screen thread and the compositing thread: pictures change
// places, none is copied. One writer, one reader.

#include <cstdint>
#include <mutex>

#include "platform/screen/ScreenPicture.h"

class TKScreenSlot {
public:
  // Pictures of AWidth × AHeight; the slot starts with a black one.
  TKScreenSlot(int AWidth, int AHeight);

  // APicture becomes the slot's, and APicture holds the slot's earlier one (or nothing). False, and
  // nothing changed, for a picture of another size.
  bool Swap(TScreenPicture& APicture);
  // Copies a whole picture (AWidth × AHeight × 4 bytes) into the slot's.
  void Write(const uint8_t* PSource);
  // When a picture came after the write count ASeen (0: none read yet), it and APicture change
  // places: the slot holds the reader's old one until the next write. Returns the write count of
  // what APicture now holds; ASeen when nothing moved.
  uint64_t SwapNewer(TScreenPicture& APicture, uint64_t ASeen);
  bool HasData() const;

private:
  const int FWidth, FHeight;
  mutable std::mutex FCS;
  TScreenPicture FPicture;
  uint64_t FWrites = 0;
};
