#include "platform/screen/ScreenPicture.h"

#include <sys/shm.h>

#include <cstring>
#include <new>

TScreenPictureBlock::~TScreenPictureBlock() {
  // The segment was marked for removal once the server attached it: the last detach frees it.
  if (Shared && Data) shmdt(Data);
}

std::shared_ptr<TScreenPictureBlock> MakeOwnPictureBlock(int AWidth, int AHeight) {
  if (AWidth <= 0 || AHeight <= 0) return nullptr;
  auto block = std::make_shared<TScreenPictureBlock>();
  const size_t bytes = size_t(AWidth) * size_t(AHeight) * 4;
  block->Own.reset(new (std::nothrow) uint8_t[bytes]);
  if (!block->Own) return nullptr;
  std::memset(block->Own.get(), 0, bytes);
  block->Data = block->Own.get();
  block->Width = AWidth;
  block->Height = AHeight;
  return block;
}

TScreenPicture TScreenPicture::Allocate(int AWidth, int AHeight) {
  return TScreenPicture(MakeOwnPictureBlock(AWidth, AHeight));
}
