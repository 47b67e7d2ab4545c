#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "export/UKFrameQueue.h"

// A painter and an encoder on two threads: every slot is in one hand at a time, the frames arrive in
// the order handed over, and Finish lets the encoder take all of them before it ends.
TEST(FrameQueue, SlotsAreInOneHandAtATimeAndFramesKeepTheirOrder) {
  constexpr int kSlots = 3, kFrames = 2000;
  TKFrameQueue queue(kSlots);
  std::atomic<int> owner[kSlots] = {};  // 0 free, 1 painter, 2 encoder
  std::atomic<bool> clash{false};
  std::vector<int64_t> taken;
  std::thread encoder([&] {
    TKFrameQueue::TItem item;
    while (queue.Take(item)) {
      int expected = 1;
      if (!owner[item.Slot].compare_exchange_strong(expected, 2)) clash = true;
      taken.push_back(item.Index);
      owner[item.Slot] = 0;
      queue.GiveBack(item.Slot);
    }
  });
  for (int64_t i = 0; i < kFrames; ++i) {
    const int slot = queue.TakeFree();
    ASSERT_GE(slot, 0);
    ASSERT_LT(slot, kSlots);
    int expected = 0;
    if (!owner[slot].compare_exchange_strong(expected, 1)) clash = true;
    queue.Hand({slot, i});
  }
  queue.Finish();
  encoder.join();
  EXPECT_FALSE(clash);
  ASSERT_EQ(taken.size(), size_t(kFrames));
  for (int64_t i = 0; i < kFrames; ++i) ASSERT_EQ(taken[size_t(i)], i);
}

// Abort frees both sides: a painter waiting for a slot and an encoder waiting for a frame.
TEST(FrameQueue, AbortEndsEveryWait) {
  TKFrameQueue queue(2);
  EXPECT_EQ(queue.TakeFree(), 0);
  EXPECT_EQ(queue.TakeFree(), 1);
  int painterGot = 99;
  bool encoderGot = true;
  std::thread painter([&] { painterGot = queue.TakeFree(); });  // no slot is free
  std::thread encoder([&] {
    TKFrameQueue::TItem item;
    encoderGot = queue.Take(item);  // nothing was handed over
  });
  queue.Abort();
  painter.join();
  encoder.join();
  EXPECT_EQ(painterGot, -1);
  EXPECT_FALSE(encoderGot);
  // What is handed over after an abort is not taken.
  queue.Hand({0, 0});
  TKFrameQueue::TItem item;
  EXPECT_FALSE(queue.Take(item));
}
