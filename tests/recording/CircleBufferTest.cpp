// The byte rings and the latest-frame slot: wrapping, partial and all-or-nothing transfers, and the
// slot that keeps its newest block.
#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

#include "recording/UCircleBuffer.h"
#include "recording/UKScreenSlot.h"

namespace {

std::vector<uint8_t> Bytes(int ACount, int AFirst) {
  std::vector<uint8_t> v(static_cast<size_t>(ACount));
  std::iota(v.begin(), v.end(), uint8_t(AFirst));
  return v;
}

}  // namespace

TEST(CircleBuffer, WrapsAroundTheEndInBothKinds) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "unlocked");
    std::unique_ptr<TCircleBuffer> ring =
        locked ? std::make_unique<TCircleBufferThread>(100) : std::make_unique<TCircleBuffer>(100);
    const std::vector<uint8_t> a = Bytes(60, 0), b = Bytes(60, 100);
    std::vector<uint8_t> out(70);
    EXPECT_EQ(ring->Write(a.data(), 60), 60);
    EXPECT_EQ(ring->Read(out.data(), 50), 50);
    EXPECT_EQ(ring->Write(b.data(), 60), 60);
    EXPECT_EQ(ring->WritePosition(), 20);
    EXPECT_EQ(ring->CanReadCount(), 70);
    EXPECT_EQ(ring->CanWriteCount(), 30);
    // 40 bytes at the end of the storage, 20 at its start.
    EXPECT_EQ(ring->Memory()[60], 100);
    EXPECT_EQ(ring->Memory()[99], 139);
    EXPECT_EQ(ring->Memory()[0], 140);
    EXPECT_EQ(ring->Memory()[19], 159);
    EXPECT_EQ(ring->Read(out.data(), 70), 70);
    std::vector<uint8_t> expected(a.begin() + 50, a.end());
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(out, expected);
    EXPECT_EQ(ring->ReadPosition(), 20);
    EXPECT_EQ(ring->CanWriteCount(), 100);
  }
}

TEST(CircleBuffer, UnlockedRingMovesWhatFitsLockedRingAllOrNothing) {
  std::vector<uint8_t> in = Bytes(100, 0), out(100);
  TCircleBuffer plain(100);
  EXPECT_EQ(plain.Read(out.data(), 10), 0);
  EXPECT_EQ(plain.Write(in.data(), 95), 95);
  EXPECT_EQ(plain.Write(in.data(), 10), 5);  // only the head of the block
  EXPECT_EQ(plain.CanWriteCount(), 0);
  EXPECT_EQ(plain.Write(in.data(), 1), 0);
  EXPECT_EQ(plain.Read(out.data(), 90), 90);
  EXPECT_EQ(plain.Read(out.data(), 25), 10);
  EXPECT_EQ(out[5], 0);  // the head of the second block followed the first
  EXPECT_EQ(plain.Read(out.data(), 25), 0);

  TCircleBufferThread locked(100);
  EXPECT_EQ(locked.Write(in.data(), 10), 10);
  EXPECT_EQ(locked.Read(out.data(), 25), 0);
  EXPECT_EQ(locked.CanReadCount(), 10);
  EXPECT_EQ(locked.Write(in.data(), 85), 85);
  EXPECT_EQ(locked.Write(in.data(), 6), 0);
  EXPECT_EQ(locked.CanWriteCount(), 5);
  EXPECT_EQ(locked.Write(in.data(), 5), 5);
  // The reader went on with 30 bytes of its own: that many of the next writes are skipped, and told.
  EXPECT_EQ(locked.Read(out.data(), 40), 40);
  locked.Covered(30);
  int skipped = -1;
  EXPECT_EQ(locked.Write(in.data(), 20, skipped), 20);
  EXPECT_EQ(skipped, 20);
  EXPECT_EQ(locked.Write(in.data(), 20, skipped), 20);
  EXPECT_EQ(skipped, 10);
  EXPECT_EQ(locked.CanReadCount(), 70);
  EXPECT_EQ(locked.Write(in.data(), 31, skipped), 0);
  EXPECT_EQ(skipped, 0);

  for (const int size : {0, -1}) {
    TCircleBufferThread none(size);
    EXPECT_EQ(none.Write(in.data(), 1), 0);
    EXPECT_EQ(none.Read(out.data(), 1), 0);
  }
}

TEST(CircleBuffer, LockedRingCarriesAStreamBetweenTwoThreadsInOrder) {
  // Blocks of a size that does not divide the ring, so that transfers wrap at every offset.
  TCircleBufferThread ring(1000);
  constexpr int kBlock = 37, kBlocks = 20000;
  std::thread producer([&ring] {
    std::vector<uint8_t> block(kBlock);
    for (int i = 0; i < kBlocks; ++i) {
      for (int j = 0; j < kBlock; ++j) block[size_t(j)] = uint8_t((i * kBlock + j) % 251);
      while (ring.Write(block.data(), kBlock) == 0) std::this_thread::yield();
    }
  });
  std::vector<uint8_t> block(kBlock);
  int bad = 0;
  for (int i = 0; i < kBlocks; ++i) {
    while (ring.Read(block.data(), kBlock) == 0) std::this_thread::yield();
    for (int j = 0; j < kBlock; ++j) bad += block[size_t(j)] != uint8_t((i * kBlock + j) % 251);
  }
  producer.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(ring.CanReadCount(), 0);
}

TEST(KBufferThread, KeepsTheNewestBlockForEveryRead) {
  TKBufferThread slot(4);
  EXPECT_FALSE(slot.HasData());
  const uint8_t first[4] = {1, 2, 3, 4}, second[4] = {5, 6, 7, 8};
  uint8_t a[4] = {}, b[4] = {};
  slot.Write(first);
  slot.Write(second);
  slot.Read(a);
  slot.Read(b);
  EXPECT_TRUE(slot.HasData());
  EXPECT_EQ(std::vector<uint8_t>(a, a + 4), std::vector<uint8_t>(second, second + 4));
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), std::vector<uint8_t>(second, second + 4));
  slot.Write(nullptr);
  slot.Read(nullptr);

  TKBufferThread empty(0);
  empty.Write(first);
  empty.Read(a);
  EXPECT_FALSE(empty.HasData());
}

// A writer that hands its block over without a copy gets the slot's previous block back, to fill
// next; a reader sees the handed block as a new write. A block of another size is refused.
TEST(KBufferThread, SwapHandsTheBlockOverAndTheEarlierOneBack) {
  TKBufferThread slot(4);
  std::vector<uint8_t> block = {1, 2, 3, 4};
  const uint8_t* handed = block.data();
  ASSERT_TRUE(slot.Swap(block));
  EXPECT_TRUE(slot.HasData());
  EXPECT_EQ(block, std::vector<uint8_t>(4, 0));  // what the slot held before: nothing written yet
  EXPECT_NE(block.data(), handed);
  uint8_t a[4] = {};
  const uint64_t seen = slot.ReadNewer(a, 0);
  EXPECT_EQ(std::vector<uint8_t>(a, a + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(slot.ReadNewer(a, seen), seen);  // nothing newer
  block = {5, 6, 7, 8};
  ASSERT_TRUE(slot.Swap(block));
  EXPECT_EQ(block, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_GT(slot.ReadNewer(a, seen), seen);
  EXPECT_EQ(std::vector<uint8_t>(a, a + 4), (std::vector<uint8_t>{5, 6, 7, 8}));

  std::vector<uint8_t> wrong(5, 9);
  EXPECT_FALSE(slot.Swap(wrong));
  EXPECT_EQ(wrong, std::vector<uint8_t>(5, 9));
  slot.Read(a);
  EXPECT_EQ(std::vector<uint8_t>(a, a + 4), (std::vector<uint8_t>{5, 6, 7, 8}));
  TKBufferThread empty(0);
  std::vector<uint8_t> none;
  EXPECT_FALSE(empty.Swap(none));
  EXPECT_FALSE(empty.HasData());
}

// A reader that swaps takes a newer block without a copy and leaves its old one in the slot; nothing
// moves while nothing newer was written, and the writer's next swap gets the reader's old block back.
TEST(KBufferThread, AReaderSwapsANewerBlockOut) {
  TKBufferThread slot(4);
  std::vector<uint8_t> reader = {9, 9, 9, 9}, writer = {1, 2, 3, 4};
  EXPECT_EQ(slot.SwapNewer(reader, 0), 0u);  // nothing written yet
  EXPECT_EQ(reader, std::vector<uint8_t>(4, 9));
  ASSERT_TRUE(slot.Swap(writer));
  const uint8_t* taken = reader.data();
  const uint64_t seen = slot.SwapNewer(reader, 0);
  EXPECT_GT(seen, 0u);
  EXPECT_EQ(reader, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(slot.SwapNewer(reader, seen), seen);  // nothing newer: it stays
  EXPECT_EQ(reader, (std::vector<uint8_t>{1, 2, 3, 4}));
  writer = {5, 6, 7, 8};
  ASSERT_TRUE(slot.Swap(writer));
  EXPECT_EQ(writer.data(), taken);  // the reader's old block, to fill next
  EXPECT_GT(slot.SwapNewer(reader, seen), seen);
  EXPECT_EQ(reader, (std::vector<uint8_t>{5, 6, 7, 8}));
  std::vector<uint8_t> wrong(3, 0);
  EXPECT_EQ(slot.SwapNewer(wrong, 0), 0u);
  EXPECT_EQ(wrong, std::vector<uint8_t>(3, 0));
}

// The screen's slot passes pictures, never copies them: the writer gets the slot's earlier picture
// back, the reader takes only a newer one; a picture of another size is refused, and a copy written
// after the reader took the slot's only picture goes into a picture of the slot's own.
TEST(KScreenSlot, PicturesChangePlaces) {
  TKScreenSlot slot(4, 2);
  EXPECT_FALSE(slot.HasData());
  TScreenPicture reader = TScreenPicture::Allocate(4, 2);
  EXPECT_EQ(slot.SwapNewer(reader, 0), 0u);  // nothing written yet
  TScreenPicture writer = TScreenPicture::Allocate(4, 2);
  writer.Data()[0] = 7;
  const uint8_t* given = writer.Data();
  ASSERT_TRUE(slot.Swap(writer));
  EXPECT_TRUE(slot.HasData());
  ASSERT_TRUE(writer);  // the slot's first, black picture
  EXPECT_NE(writer.Data(), given);
  const uint8_t* readersOld = reader.Data();
  const uint64_t seen = slot.SwapNewer(reader, 0);
  EXPECT_GT(seen, 0u);
  EXPECT_EQ(reader.Data(), given);
  EXPECT_EQ(slot.SwapNewer(reader, seen), seen);  // nothing newer: it stays
  EXPECT_EQ(reader.Data(), given);
  ASSERT_TRUE(slot.Swap(writer));
  EXPECT_EQ(writer.Data(), readersOld);  // what the reader left, to give back

  TScreenPicture wrong = TScreenPicture::Allocate(2, 4);
  EXPECT_FALSE(slot.Swap(wrong));
  EXPECT_TRUE(wrong);
  TScreenPicture none;
  EXPECT_FALSE(slot.Swap(none));

  // The reader takes the slot's picture in exchange for nothing: a copy still arrives.
  TScreenPicture empty;
  const uint64_t now = slot.SwapNewer(empty, seen);
  ASSERT_TRUE(empty);
  const uint8_t bytes[32] = {1, 2, 3};
  slot.Write(bytes);
  TScreenPicture copy = TScreenPicture::Allocate(4, 2);
  EXPECT_GT(slot.SwapNewer(copy, now), now);
  EXPECT_EQ(copy.Data()[2], 3);
}
