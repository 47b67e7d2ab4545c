#include "export/UKFastStart.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/UKFolders.h"
#include "foundation/UKLimits.h"
#include "platform/SafeFile.h"

namespace {

constexpr uint32_t Tag(const char (&A)[5]) {
  return uint32_t(uint8_t(A[0])) << 24 | uint32_t(uint8_t(A[1])) << 16 | uint32_t(uint8_t(A[2])) << 8 |
         uint32_t(uint8_t(A[3]));
}

constexpr uint32_t kFtyp = Tag("ftyp");
constexpr uint32_t kMoov = Tag("moov");
constexpr uint32_t kMdat = Tag("mdat");
constexpr uint32_t kStco = Tag("stco");
constexpr uint32_t kCo64 = Tag("co64");

uint32_t Get32(const uint8_t* P) {
  return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | uint32_t(P[3]);
}

void Put32(uint8_t* P, uint32_t AValue) {
  P[0] = uint8_t(AValue >> 24);
  P[1] = uint8_t(AValue >> 16);
  P[2] = uint8_t(AValue >> 8);
  P[3] = uint8_t(AValue);
}

bool IsWalkedContainer(uint32_t AType) {
  return AType == Tag("trak") || AType == Tag("mdia") || AType == Tag("minf") || AType == Tag("stbl");
}

// Where the boxes of the file lie, as far as the rewrite needs them.
struct TLayout {
  int64_t FtypEnd = 0;  // 0 without "ftyp"
  int64_t MoovStart = -1;
  int64_t MoovSize = 0;
};

enum class TScan { Rewrite, Leave, ReadError };

// Walks the top-level boxes. Only a file made of plain 32-bit boxes that end exactly at the end of
// the file, with at most one "ftyp" (first), one "moov" and media data before that "moov", can be
// rewritten by moving "moov" alone.
TScan ScanTopLevel(QFile& AFile, int64_t AFileSize, TLayout& ALayout) {
  int64_t pos = 0;
  bool mdatBeforeMoov = false;
  int ftypCount = 0, moovCount = 0;
  while (pos < AFileSize) {
    if (AFileSize - pos < 8) return TScan::Leave;
    uint8_t header[8];
    if (!AFile.seek(pos) || AFile.read(reinterpret_cast<char*>(header), 8) != 8) return TScan::ReadError;
    const int64_t size = Get32(header);
    const uint32_t type = Get32(header + 4);
    // 0 (to the end of the file) and 1 (a 64-bit size follows) are not plain sizes.
    if (size < 8 || size > AFileSize - pos) return TScan::Leave;
    if (type == kFtyp) {
      if (++ftypCount > 1 || pos != 0) return TScan::Leave;
      ALayout.FtypEnd = size;
    } else if (type == kMoov) {
      if (++moovCount > 1) return TScan::Leave;
      ALayout.MoovStart = pos;
      ALayout.MoovSize = size;
    } else if (type == kMdat && moovCount == 0) {
      mdatBeforeMoov = true;
    }
    pos += size;
  }
  return moovCount == 1 && mdatBeforeMoov ? TScan::Rewrite : TScan::Leave;
}

// Finds the chunk offset boxes of the index; false when a box of the walked containers does not lie
// inside its parent or the index holds 64-bit chunk offsets.
bool FindChunkOffsets(const std::vector<uint8_t>& AMoov, std::vector<size_t>& AStco) {
  const size_t size = AMoov.size();
  std::vector<size_t> ends{size};  // the end of each container being walked, innermost last
  size_t pos = 8;
  while (!ends.empty()) {
    const size_t end = ends.back();
    if (pos == end) {
      ends.pop_back();
      continue;
    }
    if (end - pos < 8) return false;
    const size_t boxSize = Get32(&AMoov[pos]);
    const uint32_t type = Get32(&AMoov[pos + 4]);
    if (boxSize < 8 || boxSize > end - pos) return false;
    if (IsWalkedContainer(type)) {
      ends.push_back(pos + boxSize);
      pos += 8;
      continue;
    }
    if (type == kCo64) return false;
    if (type == kStco) {
      if (boxSize < 16) return false;
      const uint64_t count = Get32(&AMoov[pos + 12]);
      if (count > (boxSize - 16) / 4) return false;
      AStco.push_back(pos);
    }
    pos += boxSize;
  }
  return true;
}

// Whether the file has a hole before its end (a file system that cannot tell says no).
bool HasHoles(const QString& AName, int64_t AFileSize) {
  const int fd = ::open(QFile::encodeName(AName).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
  ::close(fd);
  return hole >= 0 && hole < AFileSize;
}

struct TRange {
  int64_t From = 0, To = 0;
};

// Reads the old file into the page cache a little ahead of the copy, on a thread of its own: the
// copy then finds its pages there instead of waiting for each read in turn, while the disk is kept
// busy. Reading ahead stays within AWindow bytes of what the copy has done, so that pages read are
// still cached when the copy comes to them.
class TReadAhead {
public:
  TReadAhead(int AFd, std::vector<TRange> ARanges, int64_t AWindow, int64_t AStep)
      : FFd(AFd), FRanges(std::move(ARanges)), FWindow(AWindow), FStep(AStep) {
    for (const TRange& r : FRanges) FTotal += r.To - r.From;
    if (FWindow <= 0 || FTotal < 2 * FStep) return;
    try {
      FThread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // Without a thread the copy reads for itself.
    }
  }
  ~TReadAhead() {
    {
      std::lock_guard<std::mutex> guard(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
  }
  // The copy has done ABytes of the ranges, counted in their order.
  void Done(int64_t ABytes) {
    {
      std::lock_guard<std::mutex> guard(FMutex);
      FDone = ABytes;
    }
    FWake.notify_all();
  }

private:
  void Run() {
    int64_t ahead = 0;  // counted like FDone
    size_t range = 0;
    int64_t inRange = 0;
    while (ahead < FTotal) {
      {
        std::unique_lock<std::mutex> lock(FMutex);
        FWake.wait(lock, [&] { return FStop || ahead - FDone < FWindow; });
        if (FStop) return;
      }
      const TRange& r = FRanges[range];
      const int64_t n = std::min(FStep, r.To - r.From - inRange);
      ::readahead(FFd, r.From + inRange, size_t(n));
      ahead += n;
      inRange += n;
      if (inRange == r.To - r.From) {
        ++range;
        inRange = 0;
      }
    }
  }
  const int FFd;
  const std::vector<TRange> FRanges;
  const int64_t FWindow, FStep;
  int64_t FTotal = 0;
  std::mutex FMutex;
  std::condition_variable FWake;
  int64_t FDone = 0;
  bool FStop = false;
  std::thread FThread;
};

// Copies the ranges of the source into the writer in their order, step by step, telling the read
// ahead how far it got.
bool CopyRanges(int AFd, const std::vector<TRange>& ARanges, int64_t AStep, TReadAhead& AAhead, TSafeFileWriter& AWriter,
                int64_t& ADone) {
  for (const TRange& r : ARanges) {
    for (int64_t at = r.From; at < r.To;) {
      const int64_t n = std::min(AStep, r.To - at);
      if (!AWriter.CopyFrom(AFd, at, n)) return false;
      at += n;
      ADone += n;
      AAhead.Done(ADone);
    }
  }
  return true;
}

// The old file's blocks are freed when its last descriptor is closed, which for a large video takes
// about as long as writing it (a file system mounted with "discard" trims every freed block). The
// rewrite holds the old file open across the rename, so that the rename only unlinks it, and closes
// it here on a thread of its own. A close still running when the program ends is waited for; were
// the process killed first, the system frees the blocks as it closes the descriptor itself.
class TLateCloses {
public:
  ~TLateCloses() { WaitAll(); }

  void Close(int AFd) {
    std::lock_guard<std::mutex> guard(FMutex);
    // Threads that are done are joined here, so that they do not pile up.
    std::erase_if(FClosing, [](TClosing& AClosing) {
      if (!AClosing.Done->load()) return false;
      AClosing.Thread.join();
      return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
      FClosing.push_back({std::thread([AFd, done] {
                            ::close(AFd);
                            done->store(true);
                          }),
                          done});
    } catch (const std::system_error&) {
      ::close(AFd);  // no thread to be had: the caller waits instead
    }
  }

  void WaitAll() {
    std::vector<TClosing> closing;
    {
      std::lock_guard<std::mutex> guard(FMutex);
      closing.swap(FClosing);
    }
    for (TClosing& c : closing) c.Thread.join();
  }

private:
  struct TClosing {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
  };
  std::mutex FMutex;
  std::vector<TClosing> FClosing;
};

TLateCloses& LateCloses() {
  static TLateCloses closes;
  return closes;
}

}  // namespace

void WaitForFastStartCloses() { LateCloses().WaitAll(); }

QString MakeFastStartMp4(const QString& AFolder, const QString& AFileName) {
  const QString name = JoinPath(AFolder, AFileName);
  const QFileInfo info(name);
  if (!info.exists() || !info.isFile()) return {};
  const QString failure = QStringLiteral("Cannot prepare %1 for fast start: ").arg(AFileName);

  QFile source(name);
  if (!source.open(QIODevice::ReadOnly)) return failure + source.errorString();
  const int64_t fileSize = source.size();
  TLayout layout;
  const TScan scan = ScanTopLevel(source, fileSize, layout);
  if (scan == TScan::ReadError) return failure + source.errorString();
  if (scan == TScan::Leave) return {};
  // The encoder writes neither an index beyond what a day of video needs nor a file with holes:
  // such a file is left as it is rather than read into memory or copied with its holes filled.
  if (layout.MoovSize > limits::kMaxFastStartIndexBytes || HasHoles(name, fileSize)) return {};

  std::vector<uint8_t> moov;
  try {
    moov.resize(size_t(layout.MoovSize));
  } catch (const std::bad_alloc&) {
    return failure + QStringLiteral("not enough memory for the index");
  }
  if (!source.seek(layout.MoovStart) ||
      source.read(reinterpret_cast<char*>(moov.data()), layout.MoovSize) != layout.MoovSize)
    return failure + source.errorString();

  std::vector<size_t> stcos;
  if (!FindChunkOffsets(moov, stcos)) return {};
  // Every chunk must lie in the data between "ftyp" and "moov", which moves by exactly the size of
  // "moov"; and its new offset must still fit in 32 bits. Otherwise the shift would be wrong.
  const uint64_t shift = uint64_t(layout.MoovSize);
  for (const size_t at : stcos) {
    const uint32_t count = Get32(&moov[at + 12]);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t offset = Get32(&moov[at + 16 + size_t(i) * 4]);
      if (offset < uint64_t(layout.FtypEnd) || offset >= uint64_t(layout.MoovStart) || offset + shift > 0xFFFFFFFFu)
        return {};
    }
  }
  for (const size_t at : stcos) {
    const uint32_t count = Get32(&moov[at + 12]);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* p = &moov[at + 16 + size_t(i) * 4];
      Put32(p, uint32_t(Get32(p) + shift));
    }
  }

  // ftyp, moov, then everything else in file order.
  TSafeFileWriter writer;
  if (!writer.Open(name)) return failure + writer.ErrorString();
  // Measured on a 1 GB file with a cold cache: 4.4-6.8 s without reading ahead, 1.4-2.0 s with
  // these steps; no slower with a warm one.
  constexpr int64_t kWindow = int64_t(128) << 20, kStep = int64_t(16) << 20;
  const std::vector<TRange> data{{layout.FtypEnd, layout.MoovStart}, {layout.MoovStart + layout.MoovSize, fileSize}};
  std::vector<TRange> reads{{0, layout.FtypEnd}};
  reads.insert(reads.end(), data.begin(), data.end());
  bool ok = false;
  {
    TReadAhead ahead(source.handle(), reads, kWindow, kStep);
    int64_t done = 0;
    ok = CopyRanges(source.handle(), {reads[0]}, kStep, ahead, writer, done) &&
         writer.Write(reinterpret_cast<const char*>(moov.data()), qint64(moov.size())) &&
         CopyRanges(source.handle(), data, kStep, ahead, writer, done);
  }
  if (!ok) {
    const QString error = writer.ErrorString();
    writer.Cancel();
    return failure + error;
  }
  // A second descriptor of the old file, held across the rename (see TLateCloses); without one the
  // rename frees the blocks itself.
  const int old = ::fcntl(source.handle(), F_DUPFD_CLOEXEC, 0);
  source.close();
  if (!writer.Commit()) {
    if (old >= 0) ::close(old);
    return failure + writer.ErrorString();
  }
  if (old >= 0) LateCloses().Close(old);
  return {};
}
