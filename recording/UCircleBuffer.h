#pragma once
// Byte rings and a latest-frame slot that carry data between the threads of the recording engine.
//
// TCircleBuffer: a fixed-size ring without a lock; a write stores what fits, a read takes what is
// there. One thread only (the resampler keeps two privately).
// TCircleBufferThread: the same ring under a lock, with all-or-nothing transfers, between one
// producer thread and one consumer thread.
// TKBufferThread: one block of fixed size under a lock, the newest frame; reading does not consume.
//
// None of them waits or signals: a consumer polls.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TCircleBuffer {
public:
  explicit TCircleBuffer(int BuffSize);
  virtual ~TCircleBuffer();
  TCircleBuffer(const TCircleBuffer&) = delete;
  TCircleBuffer& operator=(const TCircleBuffer&) = delete;

  // Stores up to Count bytes of Buffer; returns how many were stored.
  virtual int Write(const void* Buffer, int Count);
  // Moves up to Count bytes into Buffer; returns how many were moved.
  virtual int Read(void* Buffer, int Count);

  virtual int ReadPosition() const { return FReadPosition; }
  virtual int WritePosition() const { return FWritePosition; }
  virtual int CanReadCount() const { return FCanReadCount; }
  virtual int CanWriteCount() const { return FCanWriteCount; }
  int Size() const { return int(FMS.size()); }
  uint8_t* Memory() { return FMS.data(); }
  void* UserData() const { return FUserData; }
  void SetUserData(void* AValue) { FUserData = AValue; }

protected:
  std::vector<uint8_t> FMS;
  void* FUserData = nullptr;
  int FReadPosition = 0;
  int FWritePosition = 0;
  int FCanReadCount = 0;
  int FCanWriteCount = 0;
};

class TCircleBufferThread : public TCircleBuffer {
public:
  explicit TCircleBufferThread(int BuffSize);

  // All Count bytes, or nothing (0) when they do not fit. Bytes the reader covered go first.
  int Write(const void* Buffer, int Count) override;
  // The same; ASkipped: how many of the bytes went because the reader had covered them.
  int Write(const void* Buffer, int Count, int& ASkipped);
  // All Count bytes, or nothing (0) when fewer are stored.
  int Read(void* Buffer, int Count) override;

  int ReadPosition() const override;
  int WritePosition() const override;
  int CanReadCount() const override;
  int CanWriteCount() const override;
  // The reader went on with Count bytes of its own (silence) in place of data that had not come: as
  // many bytes written from now on are dropped, so that what comes late does not push the rest back.
  void Covered(int Count);

private:
  mutable std::mutex FCS;
  int64_t FCovered = 0;
};

class TKBufferThread {
public:
  explicit TKBufferThread(int BuffSize);
  virtual ~TKBufferThread();
  TKBufferThread(const TKBufferThread&) = delete;
  TKBufferThread& operator=(const TKBufferThread&) = delete;

  // Copies one block from PSource; nothing without a source or a block.
  void Write(const void* PSource);
  // Takes ABlock (DataSize bytes) as the block without a copy and hands back the one it held, for
  // the writer to fill next. False, and nothing changed, when ABlock has another size.
  bool Swap(std::vector<uint8_t>& ABlock);
  // Copies the block to PDest; nothing without a destination or a block.
  void Read(void* PDest) const;
  // Copies the block to PDest only when it was written after the write count ASeen (0: never
  // read); returns the write count of what PDest now holds.
  uint64_t ReadNewer(void* PDest, uint64_t ASeen) const;
  // The same without a copy: when the block was written after ASeen, ABlock (DataSize bytes) and
  // the block change places, and the slot holds the reader's old block until the next write.
  // Returns the write count of what ABlock now holds; ASeen when nothing moved.
  uint64_t SwapNewer(std::vector<uint8_t>& ABlock, uint64_t ASeen);
  // True once any block was written.
  bool HasData() const;
  int DataSize() const { return FDatasize; }

private:
  mutable std::mutex FCS;
  std::vector<uint8_t> FData;
  int FDatasize = 0;
  bool FDataValid = false;
  uint64_t FWrites = 0;
};
