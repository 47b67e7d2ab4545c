#pragma once
// One picture of the screen that a grabber handed out: 32-bit blue, green, red and a fourth byte,
// rows top-down, Width × 4 bytes each. It lies either in memory the X server shares with the
// grabber (its fourth byte is whatever the server left there) or in a block of its own (opaque).
//
// A picture is held by one owner at a time and may move between threads; the grabber reads the
// screen into none that is held. Dropping it hands the memory back to the grabber, or frees it
// once the grabber no longer keeps it (after a change of size or its close).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// Gives the pages of a block's own memory back.
struct TScreenPictureUnmap {
  size_t Bytes = 0;
  void operator()(uint8_t* AData) const;
};

struct TScreenPictureBlock {
  TScreenPictureBlock() = default;
  ~TScreenPictureBlock();
  TScreenPictureBlock(const TScreenPictureBlock&) = delete;
  TScreenPictureBlock& operator=(const TScreenPictureBlock&) = delete;

  uint8_t* Data = nullptr;
  int Width = 0, Height = 0;
  bool Shared = false;            // Data is a shared-memory segment, detached when the block goes
  std::atomic<bool> Out{false};   // held by a picture; cleared (release) when that picture drops it
  // The block's own memory when not shared: pages mapped for it alone, zero until written, so a
  // black picture nobody draws into costs no page of its own.
  std::unique_ptr<uint8_t, TScreenPictureUnmap> Own;
};

// A black block of its own memory, not held; nullptr when AWidth or AHeight is not positive or there
// is no memory for it.
std::shared_ptr<TScreenPictureBlock> MakeOwnPictureBlock(int AWidth, int AHeight);

class TScreenPicture {
public:
  TScreenPicture() = default;
  // Holds ABlock, which nobody else holds.
  explicit TScreenPicture(std::shared_ptr<TScreenPictureBlock> ABlock) : FBlock(std::move(ABlock)) {
    if (FBlock) FBlock->Out.store(true, std::memory_order_relaxed);
  }
  ~TScreenPicture() { Reset(); }
  TScreenPicture(TScreenPicture&& A) noexcept : FBlock(std::move(A.FBlock)) {}
  TScreenPicture& operator=(TScreenPicture&& A) noexcept {
    if (this != &A) {
      Reset();
      FBlock = std::move(A.FBlock);
    }
    return *this;
  }
  TScreenPicture(const TScreenPicture&) = delete;
  TScreenPicture& operator=(const TScreenPicture&) = delete;

  // A black picture in a block of its own; empty when AWidth or AHeight is not positive or there is
  // no memory for it.
  static TScreenPicture Allocate(int AWidth, int AHeight);

  explicit operator bool() const { return FBlock != nullptr; }
  uint8_t* Data() const { return FBlock ? FBlock->Data : nullptr; }
  int Width() const { return FBlock ? FBlock->Width : 0; }
  int Height() const { return FBlock ? FBlock->Height : 0; }
  size_t Stride() const { return size_t(Width()) * 4; }
  size_t Bytes() const { return Stride() * size_t(Height()); }
  // In the memory the server writes into.
  bool Shared() const { return FBlock && FBlock->Shared; }
  // Gives the block back.
  void Reset() {
    if (!FBlock) return;
    FBlock->Out.store(false, std::memory_order_release);
    FBlock.reset();
  }
  void Swap(TScreenPicture& A) noexcept { FBlock.swap(A.FBlock); }

private:
  std::shared_ptr<TScreenPictureBlock> FBlock;
};
