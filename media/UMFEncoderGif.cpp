/*
 * Writes an animated GIF from a stream of 32-bit frames. AddFrame decides when an image is due,
 * WriteGifImage cuts out its rectangle, works out its delay and submits a TGifJob, worker threads
 * build palette and indices in Process, and WriteReady writes the results in order of submission.
 * The calling thread does all the writing and shares only the jobs and their queues with the
 * workers. With UseVFR an image is held back until a different frame arrives, because its duration
 * is not known before, so StopEncode has to write the last one. StartEncode must come first, and
 * StopEncode completes the file.
 */
#include "media/UMFEncoderGif.h"

#include "platform/d2d/D2DGifPalette.h"
#include "platform/media/MediaOutputFile.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <gif_lib.h>
#include <mutex>
#include <thread>

namespace {

constexpr int kMaxDelay = 65535;  // hundredths of a second in one graphic control block
constexpr char kComment[] = "Created with Orlendra";

// Passes between threads: WriteGifImage fills the upper part, a worker the lower, and the writer
// reads the result only after seeing Done under the mutex. FOrder owns the object while a worker
// holds a plain pointer to it.
struct TGifJob {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<uint8_t> PaletteSource;  // the rectangle's pixels, packed
  std::vector<uint8_t> PixelSource;    // empty: the same as PaletteSource
  int Colors = 256;
  bool Transparency = false;
  uint32_t TransparentColor = 0;
  int64_t Delay = 0;
  int Disposal = DISPOSE_BACKGROUND;
  // Filled by a worker
  std::vector<uint32_t> Palette;
  int TransparentIndex = NO_TRANSPARENT_COLOR;
  std::vector<uint8_t> Indices;
  bool Done = false;
  bool Failed = false;
};

// Palette and pixel mapping of one image, the work that runs on the workers.
void Process(TGifJob& AJob) {
  const uint8_t* pixels = AJob.PixelSource.empty() ? AJob.PaletteSource.data() : AJob.PixelSource.data();
  const int stride = AJob.Width * 4;
  // One entry of the requested count is the transparent one.
  AJob.Palette =
      BuildGifPalette(AJob.PaletteSource.data(), stride, AJob.Width, AJob.Height, std::max(1, AJob.Colors - 1));
  // A colour count of 32 asks the palette builder for 31 and leaves room for this entry, which
  // comes after the real colours.
  AJob.Palette.push_back(0x00000000u);
  const int last = int(AJob.Palette.size()) - 1;
  int skip = -1;
  if (AJob.Transparency) {
    AJob.TransparentIndex = last;
    for (int i = 0; i < last; ++i)
      if (AJob.Palette[size_t(i)] == AJob.TransparentColor) {
        AJob.TransparentIndex = skip = i;
        break;
      }
    if (AJob.TransparentIndex == last) AJob.Palette[size_t(last)] = AJob.TransparentColor;
  }
  AJob.Indices.resize(size_t(AJob.Width) * size_t(AJob.Height));
  // Only pixels of the transparent colour itself become transparent, never their neighbours.
  MapToGifPalette(pixels, stride, AJob.Width, AJob.Height, AJob.Palette, last, skip, AJob.TransparentColor,
                  AJob.Transparency ? AJob.TransparentIndex : -1, AJob.Indices.data());
}

}  // namespace

// The GIF file with its images in order, and the workers that make their palettes.
class TGifImageWriter {
public:
  // The workers end first, since they hold pointers to jobs that FOrder owns. Closing the GIF can
  // still write through Output, so FFile is cancelled only afterwards.
  ~TGifImageWriter() {
    StopWorkers();
    if (FGif) EGifCloseFile(FGif, nullptr);
    FFile.Cancel();
  }

  HRESULT Open(const QString& AFileName, int AWidth, int AHeight) {
    HRESULT hr = FFile.Open(AFileName);
    if (FAILED(hr)) return Fail(hr, FFile.ErrorText());
    int error = 0;
    FGif = EGifOpen(this, &TGifImageWriter::Output, &error);
    if (!FGif) return Fail(E_OUTOFMEMORY, QString::fromLatin1(GifErrorString(error)));
    EGifSetGifVersion(FGif, true);
    static const uint8_t loop[3] = {1, 0, 0};  // loop for ever
    if (EGifPutScreenDesc(FGif, AWidth, AHeight, 8, 0, nullptr) == GIF_ERROR ||
        EGifPutExtensionLeader(FGif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(FGif, 11, "NETSCAPE2.0") == GIF_ERROR || EGifPutExtensionBlock(FGif, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(FGif) == GIF_ERROR || EGifPutComment(FGif, kComment) == GIF_ERROR)
      return GifFailure();
    // hardware_concurrency may return 0, hence the lower limit. Eight cores give 4 workers and 6
    // images in flight, one core gives 1 and 3; the bound limits the memory taken by queued pixel
    // copies.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = std::clamp(cores - 1, 1u, 4u);
    FMaxInFlight = workers + 2;
    for (unsigned i = 0; i < workers; ++i) FWorkers.emplace_back([this] { Work(); });
    return S_OK;
  }

  // Queues an image; writes those that are ready, and waits when too many are in flight.
  HRESULT Submit(std::unique_ptr<TGifJob> AJob) {
    if (FAILED(FError)) return FError;
    ++FSubmitted;
    {
      // Both queues change under one lock: FOrder keeps the job alive and in sequence, while
      // FPending hands it to whichever worker is free.
      std::lock_guard<std::mutex> lock(FMutex);
      FPending.push_back(AJob.get());
      FOrder.push_back(std::move(AJob));
    }
    FWork.notify_one();
    return WriteReady(FMaxInFlight);
  }

  HRESULT Finish() {
    HRESULT hr = WriteReady(0);
    StopWorkers();
    if (SUCCEEDED(hr) && FGif) {
      int error = 0;
      const int r = EGifCloseFile(FGif, &error);
      FGif = nullptr;
      if (r == GIF_ERROR) hr = Fail(FAILED(FFile.Error()) ? FFile.Error() : E_FAIL, QString::fromLatin1(GifErrorString(error)));
    }
    if (SUCCEEDED(hr)) {
      hr = FFile.Commit();
      if (FAILED(hr)) Fail(hr, FFile.ErrorText());
    }
    if (FAILED(hr)) FFile.Cancel();
    return FAILED(FError) ? FError : hr;
  }

  int64_t Size() const { return FFile.Size(); }
  int64_t Images() const { return FSubmitted; }
  HRESULT Error() const { return FError; }
  QString ErrorText() const { return FErrorText; }

private:
  // giflib takes a count other than the requested one as a failed write, so 0 reports the error;
  // GifFailure then fetches the actual result from FFile.
  static int Output(GifFileType* AGif, const GifByteType* AData, int ASize) {
    auto* self = static_cast<TGifImageWriter*>(AGif->UserData);
    return SUCCEEDED(self->FFile.Write(AData, size_t(ASize))) ? ASize : 0;
  }

  // Only the first error is kept, and later calls return that one, so the cause is not overwritten
  // by what follows from it.
  HRESULT Fail(HRESULT AResult, const QString& AText) {
    if (SUCCEEDED(FError)) {
      FError = AResult;
      FErrorText = AText;
    }
    return FError;
  }
  HRESULT GifFailure() {
    if (FAILED(FFile.Error())) return Fail(FFile.Error(), FFile.ErrorText());
    return Fail(E_FAIL, QString::fromLatin1(GifErrorString(FGif ? FGif->Error : 0)));
  }

  void Work() {
    for (;;) {
      TGifJob* job = nullptr;
      {
        std::unique_lock<std::mutex> lock(FMutex);
        FWork.wait(lock, [this] { return FStop || !FPending.empty(); });
        if (FStop) return;
        job = FPending.front();
        FPending.pop_front();
      }
      bool failed = false;
      // An exception leaving a thread function would terminate the program, and a job never marked
      // Done would block WriteReady for ever.
      try {
        Process(*job);
      } catch (const std::exception&) {
        failed = true;  // out of memory: the image is dropped and the writer fails
      }
      {
        // Setting Done under the lock keeps the wake-up from slipping in between the test and the
        // wait in WriteReady, and makes the palette and indices visible to that thread.
        std::lock_guard<std::mutex> lock(FMutex);
        job->Failed = failed;
        job->Done = true;
      }
      FDone.notify_all();
    }
  }

  void StopWorkers() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStop = true;
    }
    FWork.notify_all();
    for (auto& t : FWorkers) t.join();
    FWorkers.clear();
  }

  // Writes finished images in order until no more than AKeep are left in flight.
  HRESULT WriteReady(size_t AKeep) {
    for (;;) {
      std::unique_ptr<TGifJob> job;
      {
        std::unique_lock<std::mutex> lock(FMutex);
        if (FOrder.empty()) return FError;
        // Only the front job counts, even if later ones are finished, because images must keep
        // their order in the file. With AKeep = 6, an unfinished front job makes the caller wait
        // once 7 are queued; with 6 or fewer the call returns at once.
        if (!FOrder.front()->Done) {
          if (FOrder.size() <= AKeep) return FError;
          FDone.wait(lock, [this] { return FOrder.front()->Done; });
        }
        job = std::move(FOrder.front());
        FOrder.pop_front();
      }
      if (job->Failed) Fail(E_OUTOFMEMORY, QStringLiteral("Out of memory"));
      if (SUCCEEDED(FError)) WriteImage(*job);
    }
  }

  HRESULT PutImage(int ALeft, int ATop, int AWidth, int AHeight, const std::vector<uint32_t>& APalette,
                   uint8_t* AIndices, int ADisposal, int ADelay, int ATransparent) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = ADisposal;
    gcb.UserInputFlag = false;
    gcb.DelayTime = ADelay;
    gcb.TransparentColor = ATransparent;
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    if (EGifPutExtension(FGif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR) return GifFailure();
    // A GIF colour table has a power of two entries: a palette of 33 needs 64, of which the first
    // 33 are filled below.
    int size = 2;
    while (size < int(APalette.size())) size *= 2;
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    if (!map) return Fail(E_OUTOFMEMORY, QStringLiteral("Out of memory"));
    for (size_t i = 0; i < APalette.size(); ++i) {
      map->Colors[i].Blue = GifByteType(APalette[i] & 0xFF);
      map->Colors[i].Green = GifByteType((APalette[i] >> 8) & 0xFF);
      map->Colors[i].Red = GifByteType((APalette[i] >> 16) & 0xFF);
    }
    const int r = EGifPutImageDesc(FGif, ALeft, ATop, AWidth, AHeight, false, map);
    GifFreeMapObject(map);
    if (r == GIF_ERROR) return GifFailure();
    // giflib masks the line in place, so it gets memory it may write.
    for (int y = 0; y < AHeight; ++y)
      if (EGifPutLine(FGif, AIndices + size_t(y) * size_t(AWidth), AWidth) == GIF_ERROR) return GifFailure();
    return S_OK;
  }

  void WriteImage(TGifJob& AJob) {
    // A delay beyond one block's reach continues in 1 x 1 transparent images, so the time line holds.
    int64_t rest = AJob.Delay;
    // A delay of 70000 gives 65535 here and one filler image of 4465.
    const int delay = int(std::min<int64_t>(rest, kMaxDelay));
    rest -= delay;
    // The picture has to stay on screen while the fillers run.
    const int disposal = rest > 0 ? DISPOSE_DO_NOT : AJob.Disposal;
    if (FAILED(PutImage(AJob.Left, AJob.Top, AJob.Width, AJob.Height, AJob.Palette, AJob.Indices.data(), disposal,
                        delay, AJob.TransparentIndex)))
      return;
    // Index 0 is declared transparent, so the filler pixel changes nothing on screen and only adds
    // its delay.
    const std::vector<uint32_t> fillerPalette = {0, 0};
    while (rest > 0) {
      const int part = int(std::min<int64_t>(rest, kMaxDelay));
      rest -= part;
      uint8_t fillerPixel = 0;
      if (FAILED(PutImage(0, 0, 1, 1, fillerPalette, &fillerPixel, DISPOSE_DO_NOT, part, 0))) return;
    }
  }

  TMediaOutputFile FFile;
  GifFileType* FGif = nullptr;
  HRESULT FError = S_OK;
  QString FErrorText;
  // Guards FPending, FOrder, FStop and the Done and Failed flags. The file, FGif and the error are
  // touched by the calling thread alone and need no lock.
  std::mutex FMutex;
  std::condition_variable FWork, FDone;
  std::deque<TGifJob*> FPending;                   // not yet taken by a worker
  std::deque<std::unique_ptr<TGifJob>> FOrder;     // not yet written, in order
  std::vector<std::thread> FWorkers;
  size_t FMaxInFlight = 3;
  int64_t FSubmitted = 0;
  bool FStop = false;
};

TMFEncoderGIF::TMFEncoderGIF() {
  UseHardware = false;
  FOutputGuid = GUID_ContainerFormatGif;
  FFileNameExt = QStringLiteral(".gif");
  UseTransparency = false;
  TransparentColor = 0xFF00FF00u;
}

TMFEncoderGIF::~TMFEncoderGIF() = default;

int TMFEncoderGIF::PaletteSize(int AQuality) {
  // Below quality 44 the formula gives one colour or none; two is the least a GIF palette has.
  return std::clamp((AQuality - 50) * 224 / 50 + 32, 2, 256);
}

void TMFEncoderGIF::FreeBuffers() {
  for (auto* b : {&lastdata, &datamodificata, &lastdatamodificata}) {
    b->clear();
    b->shrink_to_fit();
  }
}

HRESULT TMFEncoderGIF::StartEncode() {
  IsValid = false;
  FErrorText.clear();
  FWriter.reset();
  if (FVideoFramePS < 1 || FVideoFramePS > 1000 || !FVideo || RawBufferSizeRGB32 == 0)
    return SetError(E_INVALIDARG, QStringLiteral("Invalid picture size or frame rate"));
  // The writer stays local until the buffers exist, so an early return destroys it, which cancels
  // the output file.
  auto writer = std::make_unique<TGifImageWriter>();
  const HRESULT hr = writer->Open(OutputFileName(), FWidth, FHeight);
  if (FAILED(hr)) return SetError(hr, writer->ErrorText());
  nrframes = 0;
  FSampleVideoStart = 0;
  first = true;
  lastnrframes = 0;
  try {
    lastdata.assign(RawBufferSizeRGB32, 0);
    datamodificata.assign(RawBufferSizeRGB32, 0);
    lastdatamodificata.assign(RawBufferSizeRGB32, 0);
  } catch (const std::bad_alloc&) {
    FreeBuffers();
    return SetError(E_OUTOFMEMORY, QStringLiteral("Out of memory"));
  }
  FWriter = std::move(writer);
  IsValid = true;
  return S_OK;
}

// Finds the smallest rectangle around the changed pixels and fills datamodificata with a copy of
// the frame in which unchanged pixels carry the transparent colour. The bounds are inclusive:
// changes from x = 10 to 19 give X = 10 and Width = 10.
TMFEncoderGIF::TWICRect TMFEncoderGIF::CompareWithLastFrame(const uint8_t* AFrame) {
  TWICRect r;
  int minX = FWidth, maxX = -1, minY = FHeight, maxY = -1;
  const size_t row = size_t(FWidth) * 4;
  const uint32_t transparent = TransparentColor;
  for (int y = 0; y < FHeight; ++y) {
    const uint8_t* now = AFrame + size_t(y) * row;
    const uint8_t* before = lastdata.data() + size_t(y) * row;
    auto* diff = reinterpret_cast<uint32_t*>(datamodificata.data() + size_t(y) * row);
    if (std::memcmp(now, before, row) == 0) {
      std::fill(diff, diff + FWidth, transparent);
      continue;
    }
    for (int x = 0; x < FWidth; ++x) {
      uint32_t a, b;
      std::memcpy(&a, now + size_t(x) * 4, 4);
      std::memcpy(&b, before + size_t(x) * 4, 4);
      if (a == b) {
        diff[x] = transparent;
      } else {
        diff[x] = a;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
    }
  }
  if (maxX < 0) return r;  // Width 0: nothing changed
  r.X = minX;
  r.Y = minY;
  r.Width = maxX - minX + 1;
  r.Height = maxY - minY + 1;
  return r;
}

void TMFEncoderGIF::WriteGifImage(const uint8_t* APaletteSource, const uint8_t* APixelSource, int ACount) {
  if (!IsValid || !APixelSource || !FWriter) return;
  auto job = std::make_unique<TGifJob>();
  job->Left = lastrect.X;
  job->Top = lastrect.Y;
  job->Width = lastrect.Width;
  job->Height = lastrect.Height;
  // Workers may read the pixels after this call has returned, when lastdata can already hold
  // another frame, so the job gets its own copy of the rectangle.
  auto cut = [&](const uint8_t* ASource, std::vector<uint8_t>& ADest) {
    const size_t row = size_t(lastrect.Width) * 4;
    ADest.resize(row * size_t(lastrect.Height));
    for (int y = 0; y < lastrect.Height; ++y)
      std::memcpy(&ADest[size_t(y) * row], ASource + (size_t(FWidth) * size_t(lastrect.Y + y) + size_t(lastrect.X)) * 4,
                  row);
  };
  cut(APaletteSource, job->PaletteSource);
  if (APixelSource != APaletteSource) cut(APixelSource, job->PixelSource);
  job->Colors = PaletteSize(FQuality);
  job->Transparency = UseTransparency;
  job->TransparentColor = TransparentColor;
  nrframes += ACount;
  // The delay keeps the images on the exact time line: the rounding left over moves to the next one.
  const int64_t delay = (nrframes * 1000 / FVideoFramePS - FSampleVideoStart) / 10;
  FSampleVideoStart += delay * 10;
  job->Delay = delay;
  // Partial or transparent images build on what is already shown, so that must remain.
  job->Disposal = UseChanges || UseTransparency ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND;
  FWriter->Submit(std::move(job));
}

HRESULT TMFEncoderGIF::AddVideoFrame(const uint8_t* PVideoDataRGB) {
  try {
    return AddFrame(PVideoDataRGB);
  } catch (const std::bad_alloc&) {
    return SetError(E_OUTOFMEMORY, QStringLiteral("Out of memory"));
  }
}

HRESULT TMFEncoderGIF::AddFrame(const uint8_t* PVideoDataRGB) {
  if (!IsValid || !FWriter) return S_OK;
  if (FAILED(FWriter->Error())) return SetError(FWriter->Error(), FWriter->ErrorText());
  if (!PVideoDataRGB) {
    // An unchanged frame: the last picture stands for one more period.
    if (first) return S_OK;
    PVideoDataRGB = lastdata.data();
  }
  // A repeated frame is recognised by its address. This avoids copying the buffer onto itself,
  // which memcpy does not allow, and with UseVFR saves the comparison too.
  const bool same = PVideoDataRGB == lastdata.data();
  if (!UseVFR) {
    if (first) {
      lastrect = WholeFrame();
      WriteGifImage(PVideoDataRGB, PVideoDataRGB, 1);
      std::memcpy(lastdata.data(), PVideoDataRGB, RawBufferSizeRGB32);
      first = false;
    } else {
      // Runs even without UseChanges, because it also fills datamodificata for the transparent
      // case.
      const TWICRect changed = CompareWithLastFrame(PVideoDataRGB);
      lastrect = changed;
      if (!UseChanges)
        lastrect = WholeFrame();
      else if (changed.Width == 0)
        lastrect = {0, 0, std::min(16, FWidth), std::min(16, FHeight)};  // never past a small picture
      WriteGifImage(PVideoDataRGB, UseTransparency ? datamodificata.data() : PVideoDataRGB, 1);
      if (!same) std::memcpy(lastdata.data(), PVideoDataRGB, RawBufferSizeRGB32);
    }
  } else if (first) {
    std::memcpy(lastdata.data(), PVideoDataRGB, RawBufferSizeRGB32);
    first = false;
    lastnrframes = 1;
    lastrect = WholeFrame();
  } else {
    const TWICRect changed = same ? TWICRect{} : CompareWithLastFrame(PVideoDataRGB);
    if (changed.Width == 0) {
      ++lastnrframes;
    } else {
      // This writes the previous picture, not the new one, using the rectangle and difference
      // picture noted when it arrived. The write therefore has to come before lastdata, the
      // swapped buffers and lastrect take on the new frame. The first image has nothing beneath it
      // to show through and is written in full.
      WriteGifImage(lastdata.data(), UseTransparency && nrframes > 0 ? lastdatamodificata.data() : lastdata.data(),
                    int(lastnrframes));
      std::memcpy(lastdata.data(), PVideoDataRGB, RawBufferSizeRGB32);
      std::swap(lastdatamodificata, datamodificata);
      lastnrframes = 1;
      lastrect = UseChanges ? changed : WholeFrame();
    }
  }
  return FAILED(FWriter->Error()) ? SetError(FWriter->Error(), FWriter->ErrorText()) : S_OK;
}

HRESULT TMFEncoderGIF::AddVideoFrameFromRecording(const uint8_t* PVideoDataRGB, int ATime) {
  if (ATime != 0) {
    // Fills gaps between stamps: at 10 frames per second, with the last written image ending at
    // 1000 ms and 2 periods pending, a stamp of 1500 gives 5 - 2 - 1 = 2 extra periods. The 1
    // stands for the frame being added. A stamp that is not ahead shortens nothing.
    const int64_t extra = (int64_t(ATime) - FSampleVideoStart) * FVideoFramePS / 1000 - lastnrframes - 1;
    if (extra > 0) lastnrframes += extra;
  }
  return AddVideoFrame(PVideoDataRGB);
}

HRESULT TMFEncoderGIF::StopEncode() {
  if (!IsValid || !FWriter) {
    FWriter.reset();
    FreeBuffers();
    return S_OK;
  }
  // The pending image; none when no frame came at all.
  if (UseVFR && !first) {
    const uint8_t* pixels = lastdata.data();
    // With no image written yet, the pending one is the first and needs the whole frame with its
    // full pixels; otherwise lastrect still holds the rectangle noted when the pending picture
    // arrived.
    if (nrframes <= 0)
      lastrect = WholeFrame();
    else if (UseTransparency)
      pixels = lastdatamodificata.data();
    try {
      WriteGifImage(lastdata.data(), pixels, int(lastnrframes));
    } catch (const std::bad_alloc&) {
      SetError(E_OUTOFMEMORY, QStringLiteral("Out of memory"));
      FWriter.reset();  // removes the unfinished file
      FreeBuffers();
      return E_OUTOFMEMORY;
    }
  }
  // A GIF needs at least one image: with none, nothing is written and the target stays as it was.
  const HRESULT hr = FWriter->Images() == 0 && SUCCEEDED(FWriter->Error()) ? S_FALSE : FWriter->Finish();
  if (FAILED(hr)) SetError(hr, FWriter->ErrorText());
  FWriter.reset();
  FreeBuffers();
  return hr;
}

// Queued images are not in the figure until WriteReady has written them, and after StopEncode it
// is 0.
uint64_t TMFEncoderGIF::GetVideoCompressedSize() { return FWriter ? uint64_t(FWriter->Size()) : 0; }
