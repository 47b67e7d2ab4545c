#pragma once
// Frames passed from the thread that paints them to the thread that encodes them: a fixed set of
// slots (each a picture the painter owns until it hands it over), so that painting and encoding
// overlap while at most that many pictures exist.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

class TKFrameQueue {
public:
  struct TItem {
    int Slot = -1;
    int64_t Index = 0;
  };

  explicit TKFrameQueue(int ASlots) {
    for (int i = 0; i < ASlots; ++i) FFree.push_back(i);
  }

  // The painter: a slot to paint into, once the encoder has given one back; -1 after Abort.
  int TakeFree() {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return FAborted || !FFree.empty(); });
    if (FAborted) return -1;
    const int slot = FFree.front();
    FFree.pop_front();
    return slot;
  }
  void Hand(TItem AItem) {
    {
      std::lock_guard lock(FMutex);
      FFilled.push_back(AItem);
    }
    FChanged.notify_all();
  }
  // No more frames come; the encoder still takes what was handed over.
  void Finish() {
    {
      std::lock_guard lock(FMutex);
      FFinished = true;
    }
    FChanged.notify_all();
  }

  // The encoder: the next frame in the order handed over; false once finished and empty, or aborted.
  bool Take(TItem& AItem) {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return FAborted || FFinished || !FFilled.empty(); });
    if (FAborted || FFilled.empty()) return false;
    AItem = FFilled.front();
    FFilled.pop_front();
    return true;
  }
  void GiveBack(int ASlot) {
    {
      std::lock_guard lock(FMutex);
      if (ASlot >= 0) FFree.push_back(ASlot);
    }
    FChanged.notify_all();
  }
  // Either side stops: nobody waits any longer.
  void Abort() {
    {
      std::lock_guard lock(FMutex);
      FAborted = true;
    }
    FChanged.notify_all();
  }

private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::deque<int> FFree;
  std::deque<TItem> FFilled;
  bool FFinished = false;
  bool FAborted = false;
};
