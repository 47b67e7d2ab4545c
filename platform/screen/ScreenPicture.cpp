#include "platform/screen/ScreenPicture.h"

#include <sys/mman.h>
#include <sys/shm.h>

TScreenPictureBlock::~TScreenPictureBlock() {
  // The segment was marked for removal once the server attached it: the last detach frees it.
  if (Shared && Data) shmdt(Data);
}

void TScreenPictureUnmap::operator()(uint8_t* AData) const {
  if (AData) munmap(AData, Bytes);
}

std::shared_ptr<TScreenPictureBlock> MakeOwnPictureBlock(int AWidth, int AHeight) {
  if (AWidth <= 0 || AHeight <= 0) return nullptr;
  auto block = std::make_shared<TScreenPictureBlock>();
  const size_t bytes = size_t(AWidth) * size_t(AHeight) * 4;
  // Fresh anonymous pages read as zero without being touched: the picture is black.
  void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  block->Own = std::unique_ptr<uint8_t, TScreenPictureUnmap>(static_cast<uint8_t*>(at), {bytes});
  block->Data = block->Own.get();
  block->Width = AWidth;
  block->Height = AHeight;
  return block;
}

TScreenPicture TScreenPicture::Allocate(int AWidth, int AHeight) {
  return TScreenPicture(MakeOwnPictureBlock(AWidth, AHeight));
}
