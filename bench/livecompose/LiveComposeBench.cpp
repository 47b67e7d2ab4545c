// One frame of a direct recording, as the compositing thread makes it, against the same picture put
// together by an FFmpeg filter graph (libavfilter) in the same run:
//  - screen: a 1920 × 1080 screen frame with the highlight disc, a click ring, a 32 × 32 pointer at
//    200 % and a 200 × 100 logo at 125 % and half opacity; FFmpeg: scale and overlay of the same
//    pictures (the disc and the ring handed to it ready-made, as pictures);
//  - camera: a 1280 × 720 camera frame, keyed out by colour over a blurred 1280 × 720 picture, in a
//    circle of 720 × 720; FFmpeg: chromakey, gblur, scale and overlay (without the circle).
// Each with all threads and with one thread. Below 1: faster than the filter graph. The ratios are
// printed once both sides' pictures are found to be the same (the camera's inside its circle).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "platform/d2d/D2DEffect.h"
#include "recording/UKComposeFrame.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace {

// Composes one recording frame with TKFrameComposer and with an FFmpeg filter graph, then times
// both on the same input. TOurs owns a composer with its output buffer and copies the source in
// before each frame; TGraph feeds ready-made frames to a libavfilter graph and pulls one result
// per round. main builds the test pictures and both setups, compares their results and leaves with
// 1 if they differ. Only then does it measure, first the composer with all threads and with one,
// then the graphs. The input frames are shared by the graphs and belong to main, which frees them
// at the end.
QImage Noise(int w, int h, uint32_t ASeed) {
  QImage img(w, h, QImage::Format_ARGB32);
  QRandomGenerator rng(ASeed);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      row[x] = 0xFF000000u | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 | rng.bounded(256u);
  }
  return img;
}

// A camera picture: a person-like blob over the key colour.
QImage Camera(int w, int h) {
  // Painted without antialiasing, so each pixel is either pure key colour or pure blob colour.
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(qRgb(0, 255, 0));
  QPainter p(&img);
  p.setBrush(QColor(200, 150, 120));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(w / 2, h / 2), w / 5, h / 3);
  return img;
}

// Mean milliseconds per call. The first call is not timed, so one-off set-up and cold caches stay
// out of the mean. AFrames must be at least 1, as it is the divisor; main sees to that.
template <class F>
double MsPer(int AFrames, F&& AFn) {
  AFn();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < AFrames; ++i) AFn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / AFrames;
}

// ----- ours ----------------------------------------------------------------------------------------

struct TOurs {
  // Output gets its final size before the composer is handed its address; resizing it later would
  // leave the composer with a dangling pointer. It is also declared before Composer, so it
  // outlives it on destruction.
  TOurs(const TKVideoRecorderOptions& AData, const QImage& ASource, bool AScreen) : Data(AData), Source(ASource) {
    Layout = VideoLayoutOf(Data);
    Output.assign(size_t(Layout.VideoWidth) * Layout.VideoHeight * 4, 0);
    Composer = std::make_unique<TKFrameComposer>(Data, Layout, Output.data());
    Composer->InitGraphics();
    // The composer's own source buffer, which Run overwrites for each frame.
    Target = AScreen ? Composer->ScreenPixels() : Composer->CameraPixels();
    if (!Target) std::abort();
    // These positions fix the overlay offsets in main's screen graph: the disc is centred on
    // 900,500 and the ring on 880,520.
    Cursor.HasPosition = true;
    Cursor.Cursor.Position = {900, 500};
    Cursor.LastLeft.Time = 0;
    Cursor.LastLeft.Position = {880, 520};
    Cursor.Pointer.Width = Cursor.Pointer.Height = 32;
    // 32 pixels of 4 bytes, without padding.
    Cursor.Pointer.Pitch = 128;
    Cursor.Pointer.HotSpot = {4, 2};
    QImage shape(32, 32, QImage::Format_ARGB32_Premultiplied);
    // The same opaque grey as the peer's pointer picture, qRgb(32, 32, 32).
    shape.fill(0xFF202020);
    // QByteArray makes its own copy here, so shape may go out of scope.
    Cursor.Pointer.PointerShapeBuffer = QByteArray(reinterpret_cast<const char*>(shape.constBits()), 32 * 128);
    Cursor.Pointer.PointerShapeBufferSize = 32 * 128;
  }
  // A new source picture arrives (the slot copy), then the frame is composed.
  void Run() {
    // One copy for the whole picture: Source must have the size set in the options and rows
    // without padding, as 32-bit images have. The copy is part of the measured time.
    std::memcpy(Target, Source.constBits(), size_t(Source.sizeInBytes()));
    // The same arguments each time, so every run composes the same click state and the runs can be
    // compared.
    Composer->ComposeFrame(150, Cursor);
    benchmark::DoNotOptimize(Output.data());
  }
  // The inner QImage only wraps Output; copy() detaches it, so a later Run does not change the
  // returned picture.
  QImage Picture() const {
    return QImage(Output.data(), Layout.VideoWidth, Layout.VideoHeight, Layout.VideoWidth * 4, QImage::Format_RGB32)
        .copy();
  }
  TKVideoRecorderOptions Data;
  QImage Source;
  TKVideoLayout Layout;
  std::vector<uint8_t> Output;
  std::unique_ptr<TKFrameComposer> Composer;
  uint8_t* Target = nullptr;
  TKCursorFrame Cursor;
};

// ----- FFmpeg --------------------------------------------------------------------------------------

AVFrame* ToFrame(const QImage& AImage) {
  // ARGB32 has straight alpha and, on a little-endian machine, lies in memory as B, G, R, A, which
  // is what AV_PIX_FMT_BGRA means.
  const QImage img = AImage.convertToFormat(QImage::Format_ARGB32);
  AVFrame* f = av_frame_alloc();
  f->format = AV_PIX_FMT_BGRA;
  f->width = img.width();
  f->height = img.height();
  // With alignment 0 FFmpeg chooses the row length, which may exceed width * 4; hence the copy row
  // by row below.
  if (av_frame_get_buffer(f, 0) < 0) std::abort();
  for (int y = 0; y < img.height(); ++y)
    std::memcpy(f->data[0] + y * f->linesize[0], img.constScanLine(y), size_t(img.width()) * 4);
  return f;
}

// Inputs in0 … inN (BGRA) → AFilters → out (BGRA), with a given number of threads (0: all).
class TGraph {
public:
  // Builds and configures the whole graph, so that Run measures only the filtering. The frames in
  // AInputs are borrowed: they must stay valid as long as Run or Output is called.
  TGraph(const std::vector<AVFrame*>& AInputs, const std::string& AFilters, int AThreads) : FInputs(AInputs) {
    av_log_set_level(AV_LOG_ERROR);
    FGraph = avfilter_graph_alloc();
    // Has to be set before the first filter is added, as filters pick up the threading when they
    // are created.
    FGraph->nb_threads = AThreads;
    // Named from the parser's side: the open outputs of our sources, which feed the labels [in0],
    // [in1] and so on in AFilters.
    AVFilterInOut* outputs = nullptr;
    for (size_t i = 0; i < AInputs.size(); ++i) {
      // A time base of 1/30 lets the timestamp simply count frames.
      const std::string args = "video_size=" + std::to_string(AInputs[i]->width) + "x" +
                               std::to_string(AInputs[i]->height) + ":pix_fmt=" + std::to_string(int(AV_PIX_FMT_BGRA)) +
                               ":time_base=1/30:pixel_aspect=1/1";
      AVFilterContext* src = nullptr;
      const std::string name = "in" + std::to_string(i);
      if (avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), name.c_str(), args.c_str(), nullptr,
                                       FGraph) < 0)
        Fail("cannot make a source");
      FSources.push_back(src);
      AVFilterInOut* o = avfilter_inout_alloc();
      o->name = av_strdup(name.c_str());
      o->filter_ctx = src;
      // Prepending reverses the list, which does no harm because the parser links by name.
      o->next = outputs;
      outputs = o;
    }
    if (avfilter_graph_create_filter(&FSink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, FGraph) < 0)
      Fail("cannot make the sink");
    const enum AVPixelFormat formats[] = {AV_PIX_FMT_BGRA, AV_PIX_FMT_NONE};
    // Must come before the graph is configured. It forces BGRA at the end, so Output can copy 4
    // bytes per pixel.
    av_opt_set_int_list(FSink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    // The open input of the sink. The filter strings leave their last output without a label, and
    // the parser then takes it as [out].
    AVFilterInOut* inputs = avfilter_inout_alloc();
    inputs->name = av_strdup("out");
    inputs->filter_ctx = FSink;
    // The parser takes over both lists and hands back what it left unlinked, so they are freed
    // afterwards whether it succeeded or not.
    const int parsed = avfilter_graph_parse_ptr(FGraph, AFilters.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (parsed < 0 || avfilter_graph_config(FGraph, nullptr) < 0) Fail("cannot set up " + AFilters);
    // The conversions libavfilter put in to make the formats meet are part of its cost; list them.
    if (AThreads == 0) {
      // Filters that libavfilter inserts itself have names starting with "auto_". They exist only
      // after configuration, so the search cannot be done earlier.
      std::string inserted;
      for (unsigned i = 0; i < FGraph->nb_filters; ++i)
        if (std::strncmp(FGraph->filters[i]->name, "auto_", 5) == 0)
          inserted += std::string(" ") + FGraph->filters[i]->name;
      if (!inserted.empty()) std::printf("conversions added by libavfilter:%s\n", inserted.c_str());
    }
    FOut = av_frame_alloc();
  }
  // Freeing the graph also frees its sources and its sink; the input frames stay with the caller.
  ~TGraph() {
    av_frame_free(&FOut);
    avfilter_graph_free(&FGraph);
  }
  // One round: a frame into every source, all with the same timestamp so that the overlays pair
  // them up, then one frame out.
  void Run() {
    for (size_t i = 0; i < FInputs.size(); ++i) {
      FInputs[i]->pts = FPts;
      // KEEP_REF lets the graph take its own reference, so the same frame can be sent again next
      // round. A filter that writes in place must then copy the picture first, and that counts in
      // its time.
      if (av_buffersrc_add_frame_flags(FSources[i], FInputs[i], AV_BUFFERSRC_FLAG_KEEP_REF) < 0) Fail("cannot send");
    }
    // Timestamps have to rise from round to round; Output uses the same counter, so both methods
    // can be mixed.
    ++FPts;
    // Any negative result ends the program, even the one that merely asks for more input.
    if (av_buffersink_get_frame(FSink, FOut) < 0) Fail("no frame came out");
    benchmark::DoNotOptimize(FOut->data[0]);
    // Gives the picture back so that FOut can receive the next one.
    av_frame_unref(FOut);
  }
  // One frame through the graph, as a picture.
  QImage Output() {
    for (size_t i = 0; i < FInputs.size(); ++i) {
      FInputs[i]->pts = FPts;
      if (av_buffersrc_add_frame_flags(FSources[i], FInputs[i], AV_BUFFERSRC_FLAG_KEEP_REF) < 0) Fail("cannot send");
    }
    ++FPts;
    if (av_buffersink_get_frame(FSink, FOut) < 0) Fail("no frame came out");
    // RGB32 ignores the alpha byte, so only the colours count in the comparison.
    QImage img(FOut->width, FOut->height, QImage::Format_RGB32);
    for (int y = 0; y < FOut->height; ++y)
      std::memcpy(img.scanLine(y), FOut->data[0] + y * FOut->linesize[0], size_t(FOut->width) * 4);
    av_frame_unref(FOut);
    return img;
  }

private:
  [[noreturn]] static void Fail(const std::string& AWhat) {
    std::fprintf(stderr, "libavfilter: %s\n", AWhat.c_str());
    std::exit(1);
  }
  std::vector<AVFrame*> FInputs;
  AVFilterGraph* FGraph = nullptr;
  std::vector<AVFilterContext*> FSources;
  AVFilterContext* FSink = nullptr;
  AVFrame* FOut = nullptr;
  int64_t FPts = 0;
};

QImage Disc(int ARadius, QColor AColor, bool ARing) {
  QImage img(2 * ARadius, 2 * ARadius, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(ARadius, ARadius, ARadius);
  QColor c = AColor, none = AColor;
  none.setAlpha(0);
  if (ARing) {
    g.setColorAt(0.6, none);
    g.setColorAt(0.7, c);
    g.setColorAt(0.9, c);
  } else {
    g.setColorAt(0, c);
    g.setColorAt(0.8, c);
  }
  g.setColorAt(1, none);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(0, 0, 2 * ARadius, 2 * ARadius);
  return img;
}

// Ratios are our time over the graph's: 2 ms against 4 ms gives 0.5.
void Report(const char* AWhat, double AOurs, double APeer, double AOursOne, double APeerOne) {
  std::printf(
      "%s: ours %.2f ms, filter graph %.2f ms; ratio %.3f; one thread each: ours %.2f ms, filter graph %.2f ms; ratio "
      "%.3f\n",
      AWhat, AOurs, APeer, AOurs / APeer, AOursOne, APeerOne, AOursOne / APeerOne);
}

}  // namespace

int main(int argc, char** argv) {
  // Read when the application object is made, so it must be set first; no display is then needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  // Text that is not a number gives 0 from atoi, which is raised to 1 because MsPer divides by it.
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

  // Screen: 1080p with highlight, left-click ring, pointer and logo.
  const QImage screen = Noise(1920, 1080, 1);
  const QImage logo = Noise(200, 100, 2);
  const QString logoFile = dir.filePath(QStringLiteral("logo.png"));
  // The options take a file name. PNG is lossless, so the composer's logo has the same pixels as
  // the graph's [in4].
  logo.save(logoFile);
  TKVideoRecorderOptions s;
  s.RecordScreen = true;
  s.ScreenWidth = 1920;
  s.ScreenHeight = 1080;
  s.ShowCursor = true;
  s.ScaleCursor = 200;
  s.CursorEffect = true;
  // These colours have red in the low byte: 0x00FFFF is the yellow QColor(255, 255, 0) given to
  // the peer's disc, and LEColor 0x0000FF is its red ring.
  s.CEColor = 0x00FFFF;
  s.CEOpacity = 0.5f;
  s.CESize = 40;
  s.LeftClick = true;
  s.LEColor = 0x0000FF;
  s.LEOpacity = 1;
  s.LESize = 40;
  s.LEThickness = 2;
  s.LEDuration = 300;
  s.Logo = true;
  s.LogoFileName = logoFile;
  s.LogoScale = 10;
  s.LogoPosition = 4;
  s.LogoMarginsX = s.LogoMarginsY = 10;
  s.LogoOpacity = 4;
  TOurs oursScreen(s, screen.convertToFormat(QImage::Format_RGB32), true);

  QImage pointer(32, 32, QImage::Format_ARGB32);
  pointer.fill(qRgb(32, 32, 32));
  // The order gives the labels: the first frame is [in0], the last [in4].
  std::vector<AVFrame*> screenInputs = {ToFrame(screen), ToFrame(Disc(40, QColor(255, 255, 0, 128), false)),
                                        ToFrame(Disc(28, QColor(255, 0, 0), true)), ToFrame(pointer), ToFrame(logo)};
  // Offsets are top-left corners worked out from the settings above. Disc: 900 - 40, 500 - 40.
  // Ring: 880 - 28, 520 - 28. Pointer: the hot spot 4,2 doubles at 200 %, so 900 - 8, 500 - 4.
  // Logo: 250 x 125 with margins of 10, so 1920 - 250 - 10 = 1660 and 1080 - 125 - 10 = 945. A
  // change to one side needs the same change on the other.
  const std::string screenGraph =
      "[in0][in1]overlay=x=860:y=460:format=rgb[a];[a][in2]overlay=x=852:y=492:format=rgb[b];"
      "[in3]scale=64:64:flags=bicubic[p];[b][p]overlay=x=892:y=496:format=rgb[c];"
      "[in4]scale=250:125:flags=bicubic,colorchannelmixer=aa=0.5[l];[c][l]overlay=x=1660:y=945:format=rgb";

  // Camera: 720p keyed over a blurred picture, in a circle.
  const QImage camera = Camera(1280, 720);
  const QImage back = Noise(1280, 720, 3);
  const QString backFile = dir.filePath(QStringLiteral("back.png"));
  back.save(backFile);
  TKVideoRecorderOptions c;
  c.RecordCamera = true;
  c.CameraWidth = 1280;
  c.CameraHeight = 720;
  c.CameraScale = 9;
  c.CameraMask = 3;
  c.CameraOpacity = 100;
  c.CameraChroma = true;
  c.CameraChColor = 0x00FF00;
  c.CameraChTol = 20;
  c.CameraBack = true;
  c.CameraBackFile = backFile;
  c.CameraBackScaleMode = 3;
  c.CameraBackBlur = 10;
  TOurs oursCamera(c, camera.convertToFormat(QImage::Format_RGB32), false);
  std::vector<AVFrame*> cameraInputs = {ToFrame(camera), ToFrame(back)};
  // chromakey needs a YUV format with an alpha plane to write its key into, hence yuva444p. crop
  // without a position cuts from the centre, here columns 280 to 999.
  const std::string cameraGraph =
      "[in1]gblur=sigma=10,scale=1280:720:flags=bicubic[b];"
      "[in0]scale=1280:720:flags=bicubic,format=yuva444p,chromakey=color=0x00FF00:similarity=0.2[k];"
      "[b][k]overlay=format=rgb,crop=720:720";

  // Both sides make the same pictures: the whole screen frame, and the camera inside its circle (the
  // filter graph does not cut the circle out).
  {
    // Graphs of their own in an inner scope, so they are gone before anything is timed.
    TGraph screenGraphCheck(screenInputs, screenGraph, 0), cameraGraphCheck(cameraInputs, cameraGraph, 0);
    oursScreen.Run();
    oursCamera.Run();
    const QImage camera = oursCamera.Picture();
    // Three pixels less than the circle, which keeps its edge out of the comparison: 720 / 2 - 3 =
    // 357.
    const double r = camera.width() / 2.0 - 3;
    const auto insideCircle = [&](int x, int y) {
      // Measured from pixel centres. In row 360, column 3 lies 356.5 to the left and counts;
      // column 2, at 357.5, does not.
      const double dx = x + 0.5 - camera.width() / 2.0, dy = y + 0.5 - camera.height() / 2.0;
      return dx * dx + dy * dy <= r * r;
    };
    if (!SamePicture("1080p screen frame (filter graph)", oursScreen.Picture(), screenGraphCheck.Output(), 30) ||
        !SamePicture("720p camera frame inside its circle (filter graph)", camera, cameraGraphCheck.Output(), 30,
                     insideCircle))
      return 1;
  }
  const double os = MsPer(frames, [&] { oursScreen.Run(); });
  const double oc = MsPer(frames, [&] { oursCamera.Run(); });
  // Applies to the kernels as a whole and not to one composer, so both all-thread runs must be
  // done before it.
  D2DSetKernelThreads(1);
  const double osOne = MsPer(frames, [&] { oursScreen.Run(); });
  const double ocOne = MsPer(frames, [&] { oursCamera.Run(); });
  D2DSetKernelThreads(0);
  // The thread count is fixed when a graph is built, so each count needs a graph of its own.
  TGraph fs(screenInputs, screenGraph, 0), fsOne(screenInputs, screenGraph, 1);
  TGraph fc(cameraInputs, cameraGraph, 0), fcOne(cameraInputs, cameraGraph, 1);
  const double ps = MsPer(frames, [&] { fs.Run(); }), psOne = MsPer(frames, [&] { fsOne.Run(); });
  const double pc = MsPer(frames, [&] { fc.Run(); }), pcOne = MsPer(frames, [&] { fcOne.Run(); });
  Report("1080p screen frame (highlight, ring, pointer, logo)", os, ps, osOne, psOne);
  Report("720p camera-only frame (chroma key over blurred picture, circle)", oc, pc, ocOne, pcOne);
  // This clears only the loop's copy of the pointer. The graphs still hold the old addresses, so
  // none of them may run after this point; their destructors do not touch them.
  for (AVFrame* f : screenInputs) av_frame_free(&f);
  for (AVFrame* f : cameraInputs) av_frame_free(&f);
  return 0;
}
