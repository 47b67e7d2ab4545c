// Ten seconds of a 1080p30 H.264 screencast (the screen corpus of the codec benchmark, coded by
// libx264) painted through a video object as an export paints it: per frame the object fetches the
// frame of the position (FetchMediaFrame, called by its bitmap update) and the project paints
// itself onto a 1920 × 1080 target (PaintOnVideo). In the same run the ffmpeg program decodes the
// same clip to BGRA and discards it. Each side runs with all decoder threads and with one; the
// figures are the best of three runs, taken in turn, so that a busy machine weighs on both alike.
// The ratio is printed only after the middle frame painted by the object is found to be the
// picture ffmpeg decodes there.
//
// Options: --seconds N (length of the clip, default 10), --keep FILE (reuse or keep the clip).

#include <QElapsedTimer>
#include <QFileInfo>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <thread>

#include "../codec/ScreenCorpus.h"
#include "bench/BenchCheck.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "media/UMFApi.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "objects/UKVideo.h"
#include "platform/d2d/D2DEffect.h"
#include "platform/media/MediaSourceReader.h"
#include "properties/UKPropShadow.h"

namespace {

constexpr int kW = 1920, kH = 1080, kFps = 30;

bool MakeScreencast(const QString& AFile, int ASeconds) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"),
          {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", QStringLiteral("%1x%2").arg(kW).arg(kH),
           "-framerate", QString::number(kFps), "-i", "-", "-c:v", "libx264", "-g", "60", "-vf",
           "scale=out_color_matrix=bt709:out_range=tv", "-colorspace", "bt709", "-pix_fmt", "yuv420p", AFile});
  if (!p.waitForStarted()) return false;
  const int total = ASeconds * kFps;
  const std::vector<QString> names = ScreenSequenceNames();
  int written = 0;
  for (size_t n = 0; written < total; ++n) {
    const TScreenSequence seq = MakeScreenSequence(names[n % names.size()], kW, kH, std::min(total - written, 2 * kFps));
    for (const QImage& f : seq.Frames) {
      p.write(reinterpret_cast<const char*>(f.constBits()), qint64(f.sizeInBytes()));
      while (p.bytesToWrite() > (64 << 20)) p.waitForBytesWritten(-1);
      ++written;
    }
  }
  p.closeWriteChannel();
  return p.waitForFinished(-1) && p.exitCode() == 0;
}

// Seconds for the ffmpeg program to decode the clip to BGRA, the pictures discarded.
double PeerSeconds(const QString& AFile, int AThreads) {
  QElapsedTimer timer;
  timer.start();
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-threads", QString::number(AThreads), "-i", AFile, "-f",
                                     "rawvideo", "-pix_fmt", "bgra", "-y", "/dev/null"});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return -1;
  return double(timer.nsecsElapsed()) / 1e9;
}

// Frame AIndex of the clip decoded by the ffmpeg program to BGRA; a null picture when it cannot be.
QImage PeerFrame(const QString& AFile, int AIndex) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", AFile, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(AIndex),
                                     "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return {};
  const QByteArray b = p.readAllStandardOutput();
  if (b.size() != kW * kH * 4) return {};
  return QImage(reinterpret_cast<const uchar*>(b.constData()), kW, kH, kW * 4, QImage::Format_RGB32).copy();
}

// Seconds to paint every frame of the clip through a video object filling the canvas; the middle
// frame's picture goes to AMiddle.
double OurSeconds(const QString& AFile, int AThreads, int& AFrames, QImage& AMiddle) {
  MFSetDecoderThreadCount(AThreads);
  D2DSetKernelThreads(AThreads);
  auto project = std::make_unique<TKProject>();
  project->SetProjectSize(kW, kH);
  int w = 0, h = 0;
  TKObject* video = project->AddVideo(AFile, w, h);
  if (!video || w != kW || h != kH) {
    std::fprintf(stderr, "the clip could not be imported\n");
    std::exit(1);
  }
  video->SetTimeStartField(0);
  video->TrIn()->SetChecked(false);
  video->TrOut()->SetChecked(false);
  if (TKPropBase* shadow = video->GetProperty(ptShadow, true)) shadow->SetChecked(false);
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const ID2D1Bitmap target = D2DContext->CreateBitmap({uint32_t(kW), uint32_t(kH)}, nullptr, 0, props);
  const int frames = video->MediaEnd() * kFps / 1000;
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < frames; ++i) {
    D2DContext->SetTarget(target);
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(float(kW) / 2, float(kH) / 2));
    D2DContext->BeginDraw();
    project->PaintOnVideo(int32_t(int64_t(i) * 1000 / kFps), float(i) / float(frames));
    D2DContext->EndDraw();
    if (i == frames / 2) AMiddle = target->Image().copy();
  }
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  D2DContext->SetTarget(nullptr);
  MFSetDecoderThreadCount(0);
  D2DSetKernelThreads(0);
  AFrames = frames;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int seconds = 10;
  QString keep;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--seconds")) seconds = std::max(1, args[i + 1].toInt());
    if (args[i] == QLatin1String("--keep")) keep = args[i + 1];
  }
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CACHE_HOME", home.path().toUtf8());
  LoadMediaFoundation();
  RegisterObjectKinds();
  if (!GraphicsReady) InitializeGraphics();
  static QString code;
  if (!RegisterCustomEffects(code)) std::fprintf(stderr, "effects not registered: %s\n", qPrintable(code));
  SetUpTempRootFolder();
  Settings.DefaultObjectDuration = 5;

  const QString clip = keep.isEmpty() ? home.filePath(QStringLiteral("clip.mp4")) : keep;
  if (!QFileInfo::exists(clip) && !MakeScreencast(clip, seconds)) {
    std::fprintf(stderr, "ffmpeg could not make the clip\n");
    return 1;
  }
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  for (const int threads : {0, 1}) {
    double ours = 1e30, peer = 1e30;
    int frames = 0;
    QImage middle;
    for (int run = 0; run < 3; ++run) {
      ours = std::min(ours, OurSeconds(clip, threads, frames, middle));
      peer = std::min(peer, PeerSeconds(clip, threads == 0 ? cores : 1));
    }
    const QString what = QStringLiteral("frame %1 through the video object (ffmpeg)").arg(frames / 2);
    if (!SamePicture(qPrintable(what), middle, PeerFrame(clip, frames / 2), 30)) return 1;
    std::printf("%s: %d frames of 1080p30 through a video object %.3f s (%.1f fps); ffmpeg to BGRA %.3f s; "
                "ratio %.2f (goal at most 1.5)\n",
                threads == 0 ? "all threads" : "one thread", frames, ours, frames / ours, peer, ours / peer);
  }
  return 0;
}
