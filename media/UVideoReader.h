#pragma once
// The video reader interface and its facade: every video the program shows is read frame by
// frame by time through TVideoReaderEx, which picks the reader class by the file's extension.

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/d2d/D2DResources.h"
#include "platform/media/MediaSourceReader.h"  // MF_SOURCE_READER_FIRST_VIDEO_STREAM, the only stream asked for

using TVideoReaderASyncProc = std::function<void(int ATimeMs)>;

class TVideoReader;

// Serves the latest requested time on a thread of its own and runs the callback on the main
// thread, waiting until it has run.
class TVideoReaderASyncThread {
public:
  TVideoReaderASyncThread(TVideoReader* AReader, TVideoReaderASyncProc AProc, uint8_t* APDst, uint32_t AIndex);
  ~TVideoReaderASyncThread();  // asks the thread to end and waits for it
  void SetFrameTime(int ATimeMs) { FFrameTime.store(ATimeMs); }

private:
  void Execute();
  void RunCallback(int ATimeMs);

  TVideoReader* FVideoReader;
  TVideoReaderASyncProc FASyncProc;
  uint8_t* FASyncPDst;
  uint32_t FASyncIndex;
  int FLastFrameTime = -1;
  std::atomic<int> FFrameTime{-2};
  std::atomic<bool> FTerminated{false};
  std::mutex FLock;
  std::condition_variable FCallbackDone;
  std::thread FThread;
};

class TVideoReader {
public:
  TVideoReader() = default;
  virtual ~TVideoReader();
  TVideoReader(const TVideoReader&) = delete;
  TVideoReader& operator=(const TVideoReader&) = delete;

  virtual void OpenFile(const QString& AFileName, int64_t AFileOffset, uint32_t AIndex);
  // Fills a caller buffer: Height rows of Width * 4 bytes, B, G, R, A.
  virtual void GetFrame(uint32_t AIndex, int ATimeMs, uint8_t* PDst);
  // Composes into a caller bitmap of at least Width x Height pixels.
  virtual void GetFrame(int ATimeMs, const ID2D1Bitmap1& DestBitmap);
  virtual int GetBeginTime(int AIndex);

  void SetASyncParams(TVideoReaderASyncProc AASyncProc, uint8_t* APDst, uint32_t AIndex);
  void GetFrameASync(int ATimeMs);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool IsValid() const { return FIsValid; }
  int NrFrames() const { return FNrFrames; }
  int DurationMs() const { return FDurationMs; }
  uint32_t FramePS() const { return FFramePS; }

protected:
  int FWidth = 0;
  int FHeight = 0;
  bool FIsValid = false;
  uint32_t FFramePS = 0;
  int FNrFrames = 0;
  int FDurationMs = 0;

private:
  void StartASyncThread();
  void StopASyncThread();

  std::unique_ptr<TVideoReaderASyncThread> FASyncThread;
  TVideoReaderASyncProc FASyncProc;
  uint8_t* FASyncPDst = nullptr;
  uint32_t FASyncIndex = MF_SOURCE_READER_FIRST_VIDEO_STREAM;
};

using TVideoReaderFactory = std::function<std::unique_ptr<TVideoReader>()>;

// The readers by extension, in the order they are tried. A row whose reader is not built yet has
// no factory; RegisterVideoReader fills it (or adds a row) when that reader exists.
struct TVideoReaderKind {
  QStringList Extensions;  // lower case, with the dot
  TVideoReaderFactory Factory;
};
void RegisterVideoReader(const QStringList& AExtensions, TVideoReaderFactory AFactory);
std::vector<TVideoReaderKind> VideoReaderKinds();

class TVideoReaderEx {
public:
  explicit TVideoReaderEx(const QString& AFileName);
  ~TVideoReaderEx();
  TVideoReaderEx(const TVideoReaderEx&) = delete;
  TVideoReaderEx& operator=(const TVideoReaderEx&) = delete;

  bool IsValid() const;
  int GetWidth() const;
  int GetHeight() const;
  int GetDurationMs() const;
  void GetFrame(int ATimeMs, uint8_t* PDst);
  void GetFrame(int ATimeMs, const ID2D1Bitmap1& DestBitmap);
  TVideoReader* Reader() const { return FVideoReader.get(); }

private:
  void OpenReader();

  QString FFileName;
  std::unique_ptr<TVideoReader> FVideoReader;
};
