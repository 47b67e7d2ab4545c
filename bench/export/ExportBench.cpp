// The export engine on a composited 1080p30 project of 30 s (a full-frame clip, a second clip at a
// quarter of the area in the top-right corner, a picture and a text) into H.264 MP4, against the MLT
// command-line renderer (melt) on the same composition as MLT XML, in the same run (the text is
// handed to melt as the picture our text object paints). Both sides use libx264 with preset
// veryfast and crf 21 (our quality 80), no sound. Run once with every processor
// and once bound to one processor (both sides, their encoders' threads included). Our time is split
// into painting (with the read-back), the 4:2:2 conversion of our own kernel, and the encoder call
// (the 4:2:0 conversion, libx264 and the muxer, as far as they block the caller).
//
// Before a ratio is printed, the middle frame of both videos is decoded and compared (PSNR over the
// Y, U and V planes): below 30 dB the two did not render the same picture, the run fails and both
// frames are kept as PNG files.
//
// The picture-in-picture case ("pip") is the comparison with ffmpeg: two 1080p30 H.264
// clips with their sound (a 440 Hz and a 660 Hz tone), the second at a quarter of the area in the
// top-right corner, to H.264 (veryfast, crf 21 under our ceiling of 10 Mbit/s, no B-frames) and
// AAC, against ffmpeg's filter graph (scale, overlay, amix summing) and melt on the same
// composition. The clips are a screen's moving colour field without grain and a camera's
// fractal zoom with light moving grain, both encoded with B-frames. Every side
// does the whole job as a process of its own, timed from its start to its end: ours is this
// program started again to open the saved project (its pack unpacked, the clips opened) and export
// it, the peers are ffmpeg and melt reading the clips. Beside each time, the CPU seconds of that
// process. Ours and ffmpeg's are each compared with the composition made from the clips without
// encoding, every frame of each peer's video with ours (FFmpeg's psnr filter over the
// Y, U and V planes: the least frame at least 30 dB), and the sound: both decoded, at the best of a
// few lags, the difference at least 20 dB below the signal.
//
// bench_export [seconds]       the composition above (default 30 s)
// bench_export pip [seconds]   the picture-in-picture case (default 10 s)
// bench_export export FILE.orq OUT.mp4   opens a saved project and exports it (ours in the pip case)
// bench_export plain [seconds] the plain cut: the first clip alone, re-encoded by each side (default 60 s)
// bench_export road [seconds]  the composition on two video tracks with transitions (default 60 s): the
//                              first clip until a second past the middle, a third full-frame clip from
//                              half a second before the middle to the end, dissolving in over the first
//                              (the middle frame is halfway through), the second clip in its corner from
//                              a sixth to five sixths of the span, fading in and out over a second, and
//                              the text fading in over the first second; melt runs the same fades and
//                              the dissolve as opacity keyframes of its composite transitions

#include <sched.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BenchCheck.h"
#include "export/UKEncoderTest.h"
#include "export/UKExportEngine.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "media/UMFApi.h"
#include "media/UMFEncoderH264.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "platform/FreeMemory.h"
#include "platform/d2d/D2DContext.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShadow.h"
#include "properties/UKPropText.h"
#include "properties/UKPropTransition.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration ADuration) { return std::chrono::duration<double>(ADuration).count(); }

// CPU seconds (user and system) of this process (RUSAGE_SELF) or of its ended children.
double CpuSeconds(int AWho) {
  rusage u{};
  getrusage(AWho, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct TTimes {
  TClock::duration Convert{}, Encode{};
  int Frames = 0, Decoded = 0;  // frames encoded, of them handed over as decoded pictures
};

// The program's H.264 encoder, timed.
class TTimedEncoder final : public TMFEncoderH264Ex {
public:
  // Set up as the export sets up its H.264 encoder.
  explicit TTimedEncoder(TTimes& ATimes) : FTimes(ATimes) { PlanarInput = true; }
  HRESULT AddVideoFrame(const uint8_t* AData) override {
    const auto t0 = TClock::now();
    const HRESULT hr = TMFEncoderH264Ex::AddVideoFrame(AData);
    FTimes.Encode += TClock::now() - t0;
    ++FTimes.Frames;
    return hr;
  }
  HRESULT AddVideoPlanes(const uint8_t* const APlanes[3], const int AStrides[3]) override {
    const auto t0 = TClock::now();
    const HRESULT hr = TMFEncoderH264Ex::AddVideoPlanes(APlanes, AStrides);
    FTimes.Encode += TClock::now() - t0;
    ++FTimes.Frames;
    ++FTimes.Decoded;
    return hr;
  }

protected:
  void CopyFrameToBuffer(const uint8_t* ASource, uint8_t* ADestination) override {
    const auto t0 = TClock::now();
    TMFEncoderH264Ex::CopyFrameToBuffer(ASource, ADestination);
    FTimes.Convert += TClock::now() - t0;
  }

private:
  TTimes& FTimes;
};

class TNoProgress final : public IKExportProgress {
public:
  void InitSteps(const QString&, const QString&, const QString&) override {}
  void StartStep(int) override {}
  void EndStep(int) override {}
  void SetProgress(int) override {}
  bool Canceled() const override { return false; }
  bool Error() const override { return FError; }
  void SetError(bool AValue) override { FError = AValue; }
  void Hide() override {}
  void Show() override {}

private:
  bool FError = false;
};

bool Run(const QString& AProgram, const QStringList& AArgs) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(AProgram, AArgs);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool Ffmpeg(const QStringList& AArgs) {
  return Run(QStringLiteral("ffmpeg"),
             QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} << AArgs);
}

void Place(TKObject* AObject, float AX, float AY, float AWidth, float AHeight) {
  auto* p = AObject->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement);
  p->SetPosition({AX, AY});
  p->SetSize({AWidth, AHeight});
  if (TKPropBase* shadow = AObject->Transformations()[0].Properties->GetProperty(ptShadow)) shadow->SetChecked(false);
}

void StyleText(TKObject* AText) {
  auto* t = AText->Transformations()[0].Properties->Get<TKPropText>(ptText);
  t->SetFontName(QStringLiteral("DejaVu Sans"));
  t->SetFontSize(72);
  t->SetText(QStringLiteral("Orlendra export"));
}

// The text object alone as our export paints it, over nothing, saved as a picture. MLT's title
// producer lays text out and scales it its own way, so melt is given this picture where the
// project has its text: the same pixels at the same place (a title producer, too, renders its text
// once and then only lays the picture over each frame).
bool SaveTextPicture(const QString& AFile) {
  TKProject project;
  project.SetProjectSize(800, 120);
  TKObject* text = project.AddText();
  if (!text) return false;
  Place(text, 0, 0, 800, 120);
  StyleText(text);
  text->SetTimeStartField(0);
  text->SetTimeEnd(1000);
  project.SetTimeEnd(1000);
  project.Exporting = true;
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const ID2D1Bitmap target = D2DContext->CreateBitmap({800, 120}, nullptr, 0, props);
  D2DContext->SetTarget(target);
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(400, 60));
  D2DContext->BeginDraw();
  D2DContext->Clear({0, 0, 0, 0});
  project.PaintOnVideo(0, 0);
  D2DContext->EndDraw();
  D2DContext->SetTarget(nullptr);
  return target->Image().save(AFile);
}

// The composition in project coordinates (the centre is 0, 0): a placement's position is the
// centre of the object's box. The boxes, as top-left corner and size in the picture, are those of
// the MLT composition below.
// A plain fade over AMs milliseconds: no blur, move, scale or spin.
void Fade(TKPropBase* AProperty, int AMs) {
  auto* tr = dynamic_cast<TKPropTransition*>(AProperty);
  if (!tr) return;
  tr->SetChecked(true);
  tr->SetName(QStringLiteral("Custom"));
  tr->SetDuration(AMs);
  tr->SetEase(0);
  tr->SetFade(true);
  tr->SetBorderSize(0);
  tr->SetMoveDirection(0);
  tr->SetScale(1);
  tr->SetSpin(false);
}

// The span of the second clip in the road case, in frames: a sixth to five sixths of the whole.
int RoadFirstFrame(int ASeconds) { return ASeconds * 30 / 6; }
int RoadLastFrame(int ASeconds) { return ASeconds * 30 * 5 / 6 - 1; }
// The whole-scene dissolve of the road case, a second (30 frames) from this frame: the middle frame
// is halfway through it. A multiple of 3, so that its time is a whole millisecond.
int RoadDissolveFrame(int ASeconds) { return ASeconds * 15 - 15; }

std::unique_ptr<TKProject> MakeProject(const QString& ADir, int ASeconds, bool ARoad) {
  auto project = std::make_unique<TKProject>();
  project->SetProjectSize(1920, 1080);
  int w = 0, h = 0;
  const int32_t end = ASeconds * 1000;
  // Painted in the order added: the third clip under the second.
  TKObject* clip1 = project->AddVideo(ADir + QStringLiteral("/clip1.mp4"), w, h);
  TKObject* clip3 = ARoad ? project->AddVideo(ADir + QStringLiteral("/clip3.mp4"), w, h) : nullptr;
  TKObject* clip2 = project->AddVideo(ADir + QStringLiteral("/clip2.mp4"), w, h);
  TKObject* image = ARoad ? nullptr : project->AddImage(ADir + QStringLiteral("/image.png"), w, h);
  TKObject* text = project->AddText();
  if (!clip1 || !clip2 || (!image && !ARoad) || (!clip3 && ARoad) || !text) return nullptr;
  const auto box = [](TKObject* AObject, float ALeft, float ATop, float AWidth, float AHeight) {
    Place(AObject, ALeft + AWidth / 2 - 960, ATop + AHeight / 2 - 540, AWidth, AHeight);
  };
  box(clip1, 0, 0, 1920, 1080);
  box(clip2, 960, 0, 960, 540);
  if (clip3) box(clip3, 0, 0, 1920, 1080);
  if (image) box(image, 0, 780, 400, 300);
  box(text, 60, 40, 800, 120);
  StyleText(text);
  for (TKObject* o : {clip1, clip2, clip3, image, text}) {
    if (!o) continue;
    o->SetTimeStartField(0);
    o->SetTimeEnd(end);
  }
  if (ARoad) {
    // The full-frame clips on two tracks, the second clip above them, the text on top.
    const int dissolve = RoadDissolveFrame(ASeconds);
    clip1->SetTimeEnd((dissolve + 30) * 1000 / 30);
    clip3->SetTrack(1);
    clip3->SetTimeStartField(dissolve * 1000 / 30);
    Fade(clip3->TrIn(), 1000);
    clip2->SetTrack(2);
    text->SetTrack(3);
    clip2->SetTimeStartField(RoadFirstFrame(ASeconds) * 1000 / 30);
    clip2->SetTimeEnd((RoadLastFrame(ASeconds) + 1) * 1000 / 30);
    Fade(clip2->TrIn(), 1000);
    Fade(clip2->TrOut(), 1000);
    Fade(text->TrIn(), 1000);
  }
  project->SetTimeEnd(end);
  TKProjectExportOptions& o = project->ExportOptions;
  o.Format = efMP4H264Software;
  o.FileName = QStringLiteral("ours.mp4");
  o.FilePath = ADir + QLatin1Char('/');
  o.FramePS = 30;
  o.Quality = 80;
  o.Audio = false;
  return project;
}

QString MeltXml(const QString& ADir, int ASeconds, bool ARoad) {
  const int out = ASeconds * 30 - 1;
  QString x;
  x += QStringLiteral(
      "<?xml version=\"1.0\"?>\n<mlt>\n"
      " <profile width=\"1920\" height=\"1080\" frame_rate_num=\"30\" frame_rate_den=\"1\" progressive=\"1\" "
      "sample_aspect_num=\"1\" sample_aspect_den=\"1\" display_aspect_num=\"16\" display_aspect_den=\"9\" "
      "colorspace=\"709\"/>\n");
  const auto producer = [&](const QString& AId, const QString& AProperties) {
    x += QStringLiteral(" <producer id=\"%1\" in=\"0\" out=\"%2\">%3</producer>\n").arg(AId).arg(out).arg(AProperties);
  };
  const auto prop = [](const char* AName, const QString& AValue) {
    return QStringLiteral("<property name=\"%1\">%2</property>").arg(QLatin1String(AName), AValue);
  };
  producer(QStringLiteral("clip1"), prop("resource", ADir + QStringLiteral("/clip1.mp4")));
  producer(QStringLiteral("clip2"), prop("resource", ADir + QStringLiteral("/clip2.mp4")));
  if (ARoad) producer(QStringLiteral("clip3"), prop("resource", ADir + QStringLiteral("/clip3.mp4")));
  // The pictures through gdk-pixbuf: melt's Qt picture producer, asked by several rendering
  // threads at once, now and then hands out a blank white picture for the whole run.
  const auto picture = [&](const QString& AId, const QString& AFile) {
    producer(AId, prop("resource", AFile) + prop("mlt_service", QStringLiteral("pixbuf")) +
                      prop("length", QString::number(out + 1)));
  };
  if (!ARoad) picture(QStringLiteral("image"), ADir + QStringLiteral("/image.png"));
  picture(QStringLiteral("text"), ADir + QStringLiteral("/text.png"));
  x += QStringLiteral(" <tractor id=\"main\" in=\"0\" out=\"%1\">\n  <multitrack>\n").arg(out);
  const int first = RoadFirstFrame(ASeconds), last = RoadLastFrame(ASeconds), dissolve = RoadDissolveFrame(ASeconds);
  for (const char* id : ARoad ? std::vector<const char*>{"clip1", "clip3", "clip2", "text"}
                              : std::vector<const char*>{"clip1", "clip2", "image", "text"}) {
    if (ARoad && QLatin1String(id) == QLatin1String("clip1")) {
      // Until the dissolve is over.
      x += QStringLiteral("   <playlist id=\"t_clip1\"><entry producer=\"clip1\" in=\"0\" out=\"%1\"/></playlist>\n")
               .arg(dissolve + 29);
      continue;
    }
    if (ARoad && QLatin1String(id) == QLatin1String("clip3")) {
      x += QStringLiteral("   <playlist id=\"t_clip3\"><blank length=\"%1\"/><entry producer=\"clip3\" in=\"0\" "
                          "out=\"%2\"/></playlist>\n")
               .arg(dissolve)
               .arg(out - dissolve);
      continue;
    }
    if (ARoad && QLatin1String(id) == QLatin1String("clip2")) {
      // From the start of the clip, after a blank.
      x += QStringLiteral("   <playlist id=\"t_clip2\"><blank length=\"%1\"/><entry producer=\"clip2\" in=\"0\" "
                          "out=\"%2\"/></playlist>\n")
               .arg(first)
               .arg(last - first);
      continue;
    }
    x += QStringLiteral("   <playlist id=\"t_%1\"><entry producer=\"%1\" in=\"0\" out=\"%2\"/></playlist>\n")
             .arg(QLatin1String(id))
             .arg(out);
  }
  x += QStringLiteral("  </multitrack>\n");
  const auto affine = [&](int ATrack, const char* ARect) {
    // The span given: without it melt runs keyframes back and forth over a length of its own.
    x += QStringLiteral("  <transition in=\"0\" out=\"%1\">").arg(out) + prop("mlt_service", QStringLiteral("affine")) +
         prop("a_track", QStringLiteral("0")) + prop("b_track", QString::number(ATrack)) +
         prop("rect", QLatin1String(ARect)) + prop("distort", QStringLiteral("1")) + QStringLiteral("</transition>\n");
  };
  if (!ARoad) {
    affine(1, "960 0 960 540 1");
    affine(2, "0 780 400 300 1");
    affine(3, "60 40 800 120 1");
  } else {
    // The fades as opacity keyframes, a second (30 frames) each.
    const QByteArray pip = QStringLiteral("%1=960 0 960 540 0;%2=960 0 960 540 1;%3=960 0 960 540 1;%4=960 0 960 540 0")
                               .arg(first)
                               .arg(first + 30)
                               .arg(last - 30)
                               .arg(last)
                               .toLatin1();
    const QByteArray scene =
        QStringLiteral("%1=0 0 1920 1080 0;%2=0 0 1920 1080 1").arg(dissolve).arg(dissolve + 30).toLatin1();
    affine(1, scene.constData());
    affine(2, pip.constData());
    affine(3, "0=60 40 800 120 0;30=60 40 800 120 1");
  }
  x += QStringLiteral(" </tractor>\n</mlt>\n");
  return x;
}

// One frame of a video in the pixel format AFormat ("yuv420p", "rgb24"), decoded by ffmpeg; empty
// when it cannot be.
QByteArray DecodeFrame(const QString& AFile, int AFrame, const char* AFormat) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), AFile, QStringLiteral("-vf"),
           QStringLiteral("select=eq(n\\,%1)").arg(AFrame), QStringLiteral("-frames:v"), QStringLiteral("1"),
           QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QLatin1String(AFormat),
           QStringLiteral("-")});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return {};
  return p.readAllStandardOutput();
}

// Whether both sides rendered the same picture: frame AFrame of each, compared as the videos hold
// it (the Y, U and V planes together, as video PSNR is told). Below 30 dB the run fails and both
// frames are kept as pictures.
bool SameFrame(const QString& ADir, int AFrame, const char* APeer = "melt") {
  constexpr int kW = 1920, kH = 1080;
  constexpr double kMinPsnr = 30;
  const QString oursFile = ADir + QStringLiteral("/ours.mp4"),
                meltFile = ADir + QLatin1Char('/') + QLatin1String(APeer) + QStringLiteral(".mp4");
  const QByteArray ours = DecodeFrame(oursFile, AFrame, "yuv420p"), melt = DecodeFrame(meltFile, AFrame, "yuv420p");
  if (ours.size() != kW * kH * 3 / 2 || melt.size() != ours.size()) {
    std::fflush(stdout);
    std::fprintf(stderr, "CHECK FAILED: frame %d cannot be decoded from both videos; no ratio is given\n", AFrame);
    return false;
  }
  double sum = 0;
  for (qsizetype i = 0; i < ours.size(); ++i) {
    const double d = double(uint8_t(ours[i])) - double(uint8_t(melt[i]));
    sum += d * d;
  }
  const double psnr = sum > 0 ? 10 * std::log10(255.0 * 255.0 * double(ours.size()) / sum) : 99;
  std::printf("check: frame %d, ours against %s %.1f dB PSNR (Y, U and V; at least %.0f needed)\n", AFrame, APeer, psnr,
              kMinPsnr);
  if (psnr >= kMinPsnr) return true;
  const auto picture = [AFrame](const QString& AFile) {
    const QByteArray rgb = DecodeFrame(AFile, AFrame, "rgb24");
    return rgb.size() == kW * kH * 3
               ? QImage(reinterpret_cast<const uchar*>(rgb.constData()), kW, kH, kW * 3, QImage::Format_RGB888).copy()
               : QImage();
  };
  const QString keep = KeepPictures("export frame", picture(oursFile), picture(meltFile));
  std::fflush(stdout);
  std::fprintf(stderr, "CHECK FAILED: the two pictures differ (%.1f dB); no ratio is given. Frames in %s\n", psnr,
               qPrintable(keep));
  return false;
}

// Our export of AProject, its wall and CPU seconds (this process) and the encoder's calls in ATimes;
// false, with the reason printed, when there was no project or the export failed.
bool ExportTimed(TKProject* AProject, TTimes& ATimes, double& ASeconds, double& ACpu) {
  if (!AProject) {
    std::fprintf(stderr, "the project could not be built (video clips need the video object kind)\n");
    return false;
  }
  ExportHooks().CreateEncoder = [&ATimes](int) -> std::unique_ptr<TMFEncoder> {
    return std::make_unique<TTimedEncoder>(ATimes);
  };
  TNoProgress progress;
  // As the editor runs an export: without the flag, objects are painted as the still scene shows
  // them, their in and out transitions left out.
  AProject->Exporting = true;
  const double c0 = CpuSeconds(RUSAGE_SELF);
  const auto t0 = TClock::now();
  ExportProjectToFile(AProject, progress);
  ASeconds = Seconds(TClock::now() - t0);
  ACpu = CpuSeconds(RUSAGE_SELF) - c0;
  AProject->Exporting = false;
  if (progress.Error()) {
    std::fprintf(stderr, "export failed: %s\n", qPrintable(ExportErrorText));
    return false;
  }
  return true;
}

struct TResult {
  double Ours = 0, Melt = 0;
  double OursCpu = 0, MeltCpu = 0;
  TTimes Times;
  double Paint = 0;
  bool Ok = false;
};

TResult RunBoth(const QString& ADir, int ASeconds, int AThreads, bool ARoad) {
  TResult r;
  auto project = MakeProject(ADir, ASeconds, ARoad);
  if (!ExportTimed(project.get(), r.Times, r.Ours, r.OursCpu)) return r;
  r.Paint = r.Ours - Seconds(r.Times.Encode);
  const QString threads = AThreads > 0 ? QString::number(AThreads) : QStringLiteral("0");
  const QString realTime = QStringLiteral("real_time=-%1").arg(AThreads > 0 ? AThreads : QThread::idealThreadCount());
  const double c1 = CpuSeconds(RUSAGE_CHILDREN);
  const auto t1 = TClock::now();
  const bool ok = Run(QStringLiteral("melt"),
                      {QStringLiteral("-quiet"), ADir + QStringLiteral("/composition.mlt"), QStringLiteral("-consumer"),
                       QStringLiteral("avformat:") + ADir + QStringLiteral("/melt.mp4"),
                       QStringLiteral("vcodec=libx264"), QStringLiteral("preset=veryfast"), QStringLiteral("crf=21"),
                       QStringLiteral("an=1"), QStringLiteral("threads=") + threads, realTime});
  r.Melt = Seconds(TClock::now() - t1);
  r.MeltCpu = CpuSeconds(RUSAGE_CHILDREN) - c1;
  if (!ok) {
    std::fprintf(stderr, "melt failed\n");
    return r;
  }
  r.Ok = SameFrame(ADir, ASeconds * 30 / 2);
  return r;
}

void Print(const char* AName, const TResult& R, int AFrames) {
  if (!R.Ok) return;
  std::printf(
      "%-12s ours %6.2f s (%6.1f fps, %.1f CPU-s)  melt %6.2f s (%6.1f fps, %.1f CPU-s)  ours/melt speed %.2fx\n",
      AName, R.Ours, AFrames / R.Ours, R.OursCpu, R.Melt, AFrames / R.Melt, R.MeltCpu, R.Melt / R.Ours);
  std::printf("%-12s ours: paint and read-back %.2f s, 4:2:0 conversion %.2f s, encoder call %.2f s; %d of %d frames "
              "handed over as decoded pictures\n",
              "", R.Paint, Seconds(R.Times.Convert), Seconds(R.Times.Encode - R.Times.Convert), R.Times.Decoded,
              R.Times.Frames);
}

// ---- the picture-in-picture case ----

// APip: the second clip in the corner; otherwise the first clip alone (the plain cut).
std::unique_ptr<TKProject> MakePipProject(const QString& ADir, int ASeconds, bool APip) {
  auto project = std::make_unique<TKProject>();
  project->SetProjectSize(1920, 1080);
  int w = 0, h = 0;
  const int32_t end = ASeconds * 1000;
  std::vector<TKObject*> clips{project->AddVideo(ADir + QStringLiteral("/pip1.mp4"), w, h)};
  if (APip) clips.push_back(project->AddVideo(ADir + QStringLiteral("/pip2.mp4"), w, h));
  if (std::find(clips.begin(), clips.end(), nullptr) != clips.end()) return nullptr;
  Place(clips[0], 0, 0, 1920, 1080);
  if (APip) Place(clips[1], 960 + 480 - 960, 270 - 540, 960, 540);  // the box 960, 0, 960 × 540
  for (TKObject* o : clips) {
    o->SetTimeStartField(0);
    o->SetTimeEnd(end);
  }
  project->SetTimeEnd(end);
  TKProjectExportOptions& o = project->ExportOptions;
  o.Format = efMP4H264Software;
  o.FileName = QStringLiteral("ours.mp4");
  o.FilePath = ADir + QLatin1Char('/');
  o.FramePS = 30;
  o.Quality = 80;
  o.Audio = true;
  o.AudioBitrate = 0;  // 96 kbit/s
  return project;
}

QString MeltPipXml(const QString& ADir, int ASeconds, bool APip) {
  const int out = ASeconds * 30 - 1;
  QString x = QStringLiteral(
      "<?xml version=\"1.0\"?>\n<mlt>\n"
      " <profile width=\"1920\" height=\"1080\" frame_rate_num=\"30\" frame_rate_den=\"1\" progressive=\"1\" "
      "sample_aspect_num=\"1\" sample_aspect_den=\"1\" display_aspect_num=\"16\" display_aspect_den=\"9\" "
      "colorspace=\"709\"/>\n");
  const std::vector<const char*> ids =
      APip ? std::vector<const char*>{"pip1", "pip2"} : std::vector<const char*>{"pip1"};
  for (const char* id : ids)
    x += QStringLiteral(
             " <producer id=\"%1\" in=\"0\" out=\"%2\"><property name=\"resource\">%3/%1.mp4</property></producer>\n")
             .arg(QLatin1String(id))
             .arg(out)
             .arg(ADir);
  x += QStringLiteral(" <tractor id=\"main\" in=\"0\" out=\"%1\">\n  <multitrack>\n").arg(out);
  for (const char* id : ids)
    x += QStringLiteral("   <playlist id=\"t_%1\"><entry producer=\"%1\" in=\"0\" out=\"%2\"/></playlist>\n")
             .arg(QLatin1String(id))
             .arg(out);
  x += QStringLiteral("  </multitrack>\n");
  if (APip)
    x += QStringLiteral(
        "  <transition><property name=\"mlt_service\">affine</property><property name=\"a_track\">0</property>"
        "<property name=\"b_track\">1</property><property name=\"rect\">960 0 960 540 1</property>"
        "<property name=\"distort\">1</property></transition>\n"
        "  <transition><property name=\"mlt_service\">mix</property><property name=\"a_track\">0</property>"
        "<property name=\"b_track\">1</property><property name=\"always_active\">1</property>"
        "<property name=\"sum\">1</property></transition>\n");
  x += QStringLiteral(" </tractor>\n</mlt>\n");
  return x;
}

// The sound of a video as mono 16-bit samples at 44.1 kHz, decoded by ffmpeg.
std::vector<int16_t> DecodeSound(const QString& AFile) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), AFile, QStringLiteral("-map"),
           QStringLiteral("0:a"), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
           QStringLiteral("44100"), QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return {};
  const QByteArray b = p.readAllStandardOutput();
  std::vector<int16_t> s(size_t(b.size()) / 2);
  std::memcpy(s.data(), b.constData(), s.size() * 2);
  return s;
}

// Whether the peer's sound is ours: one second from the middle, at the best lag within 50 ms, the
// difference at least 20 dB below our signal.
bool SameSound(const QString& ADir, const char* APeer, int ASeconds) {
  constexpr double kMinDb = 20;
  const std::vector<int16_t> ours = DecodeSound(ADir + QStringLiteral("/ours.mp4"));
  const std::vector<int16_t> peer =
      DecodeSound(ADir + QLatin1Char('/') + QLatin1String(APeer) + QStringLiteral(".mp4"));
  constexpr int kLag = 2205, kWindow = 44100;
  const size_t from = size_t(ASeconds) * 44100 / 2 - kWindow / 2;
  double db = -999;
  if (ASeconds >= 2 && ours.size() >= from + kWindow + kLag && peer.size() >= from + kWindow + kLag) {
    double signal = 0;
    for (int i = 0; i < kWindow; ++i) signal += double(ours[from + i]) * ours[from + i];
    double best = -1;
    for (int lag = -kLag; lag <= kLag; ++lag) {
      double diff = 0;
      for (int i = 0; i < kWindow; ++i) {
        const double d = double(ours[from + i]) - double(peer[size_t(ptrdiff_t(from) + i + lag)]);
        diff += d * d;
      }
      if (best < 0 || diff < best) best = diff;
    }
    db = signal > 0 ? 10 * std::log10(signal / std::max(best, 1.0)) : -999;
  }
  std::printf("check: sound, ours against %s %.1f dB signal to difference (at least %.0f needed)\n", APeer, db, kMinDb);
  if (db >= kMinDb) return true;
  std::fflush(stdout);
  std::fprintf(stderr, "CHECK FAILED: the sound of ours and %s differ; no ratio is given\n", APeer);
  return false;
}

struct TPipResult {
  double Ours = 0, Ffmpeg = 0, Melt = 0;
  double OursCpu = 0, FfmpegCpu = 0, MeltCpu = 0;
  TTimes Times;
  bool Ok = false;
};

// Runs a peer program, with its wall and CPU time.
bool Timed(const QString& AProgram, const QStringList& AArgs, double& ASeconds, double& ACpu) {
  const double c = CpuSeconds(RUSAGE_CHILDREN);
  const auto t = TClock::now();
  const bool ok = Run(AProgram, AArgs);
  ASeconds = Seconds(TClock::now() - t);
  ACpu = CpuSeconds(RUSAGE_CHILDREN) - c;
  return ok;
}

// FFmpeg's psnr filter over the Y, U and V planes of every frame: the average and the least frame
// (infinite when every frame is the same), false when it printed none.
struct TPsnr {
  double Average = -1, Least = -1;
  bool Same = false;
};
bool FramePsnr(const QStringList& AInputs, const QString& AGraph, TPsnr& AOut) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostats")} + AInputs +
                                        QStringList{QStringLiteral("-lavfi"), AGraph, QStringLiteral("-f"),
                                                    QStringLiteral("null"), QStringLiteral("-")});
  p.waitForFinished(-1);
  const QString log = QString::fromUtf8(p.readAllStandardError());
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("PSNR y:\\S+ u:\\S+ v:\\S+ average:(\\S+) min:(\\S+)")).match(log);
  if (!m.hasMatch()) return false;
  AOut.Average = m.captured(1).toDouble();
  AOut.Least = m.captured(2).toDouble();
  AOut.Same = m.captured(2) == QLatin1String("inf");
  return true;
}

// Both videos and the clips are kept for a person to look at.
QString KeepVideos(const QString& ADir) {
  const QString keep = QDir::tempPath() + QStringLiteral("/orlendra-bench-check/export");
  QDir().mkpath(keep);
  for (const QString& name : QDir(ADir).entryList({QStringLiteral("*.mp4")}, QDir::Files)) {
    QFile::remove(keep + QLatin1Char('/') + name);
    QFile::copy(ADir + QLatin1Char('/') + name, keep + QLatin1Char('/') + name);
  }
  return keep;
}

// Every frame of the peer's video against ours: the least frame at least 30 dB, and the two of one
// length.
bool SameVideo(const QString& ADir, const char* APeer) {
  constexpr double kMinPsnr = 30;
  TPsnr r;
  const bool ok = FramePsnr({QStringLiteral("-i"), ADir + QStringLiteral("/ours.mp4"), QStringLiteral("-i"),
                             ADir + QLatin1Char('/') + QLatin1String(APeer) + QStringLiteral(".mp4")},
                            QStringLiteral("[0:v][1:v]psnr=shortest=0"), r);
  std::printf("check: every frame, ours against %s: %.1f dB PSNR on average, the least frame %s dB (at least %.0f needed)\n",
              APeer, r.Average, r.Same ? "inf" : qPrintable(QString::number(r.Least, 'f', 1)), kMinPsnr);
  if (ok && (r.Same || r.Least >= kMinPsnr)) return true;
  const QString keep = KeepVideos(ADir);
  std::fflush(stdout);
  std::fprintf(stderr, "CHECK FAILED: the frames of ours and %s differ; no ratio is given. Videos in %s\n", APeer,
               qPrintable(keep));
  return false;
}

// Every frame of AVideo against the composition itself, made from the clips without encoding
// (scaled and laid over as the peers' filter graph does): the least frame at least 30 dB. Two
// encoders that both starve (too little bit rate for the clips) agree with each other about as
// well as with the clips, so their sameness alone says nothing of a good picture.
bool GoodPicture(const QString& ADir, const char* AVideo, bool APip) {
  constexpr double kMinPsnr = 30;
  QStringList inputs{QStringLiteral("-i"), ADir + QStringLiteral("/pip1.mp4")};
  if (APip) inputs << QStringLiteral("-i") << ADir + QStringLiteral("/pip2.mp4");
  inputs << QStringLiteral("-i") << ADir + QLatin1Char('/') + QLatin1String(AVideo) + QStringLiteral(".mp4");
  const QString graph = APip ? QStringLiteral("[1:v]scale=960:540[s];[0:v][s]overlay=960:0[r];[2:v][r]psnr=shortest=0")
                             : QStringLiteral("[1:v][0:v]psnr=shortest=0");
  TPsnr r;
  const bool ok = FramePsnr(inputs, graph, r);
  std::printf("check: every frame, %s against the composition unencoded: %.1f dB PSNR on average, the least frame %s "
              "dB (at least %.0f needed)\n",
              AVideo, r.Average, r.Same ? "inf" : qPrintable(QString::number(r.Least, 'f', 1)), kMinPsnr);
  if (ok && (r.Same || r.Least >= kMinPsnr)) return true;
  const QString keep = KeepVideos(ADir);
  std::fflush(stdout);
  std::fprintf(stderr, "CHECK FAILED: %s is far from the composition (the clips need more bits than the ceiling "
               "gives); no ratio is given. Videos in %s\n", AVideo, qPrintable(keep));
  return false;
}

// With a quality set, our H.264 export keeps its constant quality under a ceiling of 10 Mbit/s
// with 2 s of buffer (x264's VBV): the peers are given the same, or the grain that ours has no
// bits for would count as a different picture.
const QStringList kCeiling{QStringLiteral("-maxrate"), QStringLiteral("10000k"), QStringLiteral("-bufsize"),
                           QStringLiteral("20000k")};

TPipResult RunPip(const QString& ADir, int ASeconds, int AThreads, bool APip) {
  TPipResult r;
  if (!Timed(QCoreApplication::applicationFilePath(),
             {QStringLiteral("export"), ADir + QStringLiteral("/pip.orq"), ADir + QStringLiteral("/ours.mp4")}, r.Ours,
             r.OursCpu)) {
    std::fprintf(stderr, "our export failed\n");
    return r;
  }
  const QString threads = QString::number(std::max(AThreads, 0));
  QStringList inputs{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                     ADir + QStringLiteral("/pip1.mp4")};
  if (APip)
    inputs << QStringLiteral("-i") << ADir + QStringLiteral("/pip2.mp4") << QStringLiteral("-filter_complex")
           << QStringLiteral("[1:v]scale=960:540[s];[0:v][s]overlay=960:0[v];[0:a][1:a]amix=inputs=2:normalize=0[a]")
           << QStringLiteral("-map") << QStringLiteral("[v]") << QStringLiteral("-map") << QStringLiteral("[a]");
  else
    inputs << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("0:a");
  if (!Timed(
          QStringLiteral("ffmpeg"),
          inputs + kCeiling +
              QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                          QStringLiteral("veryfast"), QStringLiteral("-crf"), QStringLiteral("21"),
                          QStringLiteral("-bf"), QStringLiteral("0"), QStringLiteral("-pix_fmt"),
                          QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                          QStringLiteral("-b:a"), QStringLiteral("96k"), QStringLiteral("-ar"), QStringLiteral("44100"),
                          QStringLiteral("-ac"), QStringLiteral("2"), ADir + QStringLiteral("/ffmpeg.mp4")},
          r.Ffmpeg, r.FfmpegCpu)) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return r;
  }
  const QString realTime = QStringLiteral("real_time=-%1").arg(AThreads > 0 ? AThreads : QThread::idealThreadCount());
  if (!Timed(QStringLiteral("melt"),
             {QStringLiteral("-quiet"), ADir + QStringLiteral("/pip.mlt"), QStringLiteral("-consumer"),
              QStringLiteral("avformat:") + ADir + QStringLiteral("/melt.mp4"), QStringLiteral("vcodec=libx264"),
              QStringLiteral("preset=veryfast"), QStringLiteral("crf=21"), QStringLiteral("maxrate=10000k"),
              QStringLiteral("bufsize=20000k"), QStringLiteral("bf=0"), QStringLiteral("acodec=aac"),
              QStringLiteral("ab=96k"), QStringLiteral("ar=44100"), QStringLiteral("channels=2"),
              QStringLiteral("threads=") + threads, realTime},
             r.Melt, r.MeltCpu)) {
    std::fprintf(stderr, "melt failed\n");
    return r;
  }
  r.Ok = GoodPicture(ADir, "ours", APip) && GoodPicture(ADir, "ffmpeg", APip) && SameVideo(ADir, "ffmpeg") &&
         SameVideo(ADir, "melt") && SameSound(ADir, "ffmpeg", ASeconds) &&
         SameSound(ADir, "melt", ASeconds);
  return r;
}

void PrintPip(const char* AName, const TPipResult& R) {
  if (!R.Ok) return;
  std::printf("%-12s ours %6.2f s %6.1f CPU-s | ffmpeg %6.2f s %6.1f CPU-s | melt %6.2f s %6.1f CPU-s (each a whole "
              "process)\n",
              AName, R.Ours, R.OursCpu, R.Ffmpeg, R.FfmpegCpu, R.Melt, R.MeltCpu);
  std::printf("%-12s ours/ffmpeg: time %.2fx, CPU %.2fx (below 1: ours is faster); ours/melt speed %.2fx\n", "",
              R.Ours / R.Ffmpeg, R.OursCpu / R.FfmpegCpu, R.Melt / R.Ours);
}

// A clip: ASource (a moving colour field or a fractal zoom, both drawn in RGB) with AGrain (an
// FFmpeg noise filter, or nothing), turned into BT.709 and tagged so, and encoded as cameras and
// editors do, with B-frames, and a tone. The grain is kept light: with the strong moving grain
// of a dark room (strength 8, or even 2 on the whole frame) neither encoder came near the clips
// under the 10 Mbit/s ceiling (14 and 20 dB), and two starved encoders say nothing of each other.
bool MakeClip(const QString& AFile, const char* ASource, const char* AGrain, int AHertz, int ASeconds) {
  const QString length = QString::number(ASeconds);
  return Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QLatin1String(ASource) + QLatin1String(AGrain) +
                     QStringLiteral(",scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(AHertz).arg(length),
                 QStringLiteral("-t"), length, QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                 QStringLiteral("veryfast"), QStringLiteral("-crf"), QStringLiteral("20"), QStringLiteral("-colorspace"),
                 QStringLiteral("bt709"), QStringLiteral("-color_primaries"), QStringLiteral("bt709"),
                 QStringLiteral("-color_trc"), QStringLiteral("bt709"), QStringLiteral("-pix_fmt"),
                 QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-ac"),
                 QStringLiteral("2"), AFile});
}

// Ours as a process of its own: opens the saved project and exports it to AOut.
int ExportSaved(const QString& AFile, const QString& AOut) {
  TKProject project;
  const QString error = project.OpenFromFile(AFile);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "the project did not open: %s\n", qPrintable(error));
    return 1;
  }
  project.ExportOptions.FileName = QFileInfo(AOut).fileName();
  project.ExportOptions.FilePath = QFileInfo(AOut).absolutePath() + QLatin1Char('/');
  TNoProgress progress;
  project.Exporting = true;
  ExportProjectToFile(&project, progress);
  if (progress.Error()) {
    std::fprintf(stderr, "export failed: %s\n", qPrintable(ExportErrorText));
    return 1;
  }
  return 0;
}

// Every thread of the process on one processor; threads made later (the encoders', the peers')
// inherit it.
bool BindToOneProcessor() {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  bool bound = true;
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    bound = sched_setaffinity(pid_t(task.toInt()), sizeof(one), &one) == 0 && bound;
  if (!bound) std::fprintf(stderr, "cannot bind to one processor\n");
  return bound;
}

int RunPipCase(const QString& ADir, int ASeconds, bool APip) {
  // A screen's moving colour field without grain; a camera's fractal zoom with a little.
  if (!MakeClip(ADir + QStringLiteral("/pip1.mp4"), "gradients=size=1920x1080:rate=30:speed=0.02", "", 440,
                ASeconds) ||
      (APip && !MakeClip(ADir + QStringLiteral("/pip2.mp4"), "mandelbrot=size=1920x1080:rate=30",
                         ",noise=alls=1:allf=t", 660, ASeconds))) {
    std::fprintf(stderr, "ffmpeg could not make the clips\n");
    return 1;
  }
  QFile xml(ADir + QStringLiteral("/pip.mlt"));
  if (!xml.open(QIODevice::WriteOnly) || xml.write(MeltPipXml(ADir, ASeconds, APip).toUtf8()) < 0) return 1;
  xml.close();
  {
    // The project as a user saves it: the clips packed in.
    auto project = MakePipProject(ADir, ASeconds, APip);
    if (!project || !project->SaveToFile(ADir + QStringLiteral("/pip.orq")).isEmpty()) {
      std::fprintf(stderr, "the project could not be built and saved\n");
      return 1;
    }
  }
  std::printf("%s, %d s of 1080p30 with sound, H.264 veryfast crf 21 no B-frames and AAC\n",
              APip ? "picture in picture" : "the plain cut (one clip re-encoded)", ASeconds);
  const TPipResult all = RunPip(ADir, ASeconds, 0, APip);
  if (!all.Ok) return 1;
  PrintPip("all threads", all);
  if (!BindToOneProcessor()) return 1;
  const TPipResult single = RunPip(ADir, ASeconds, 1, APip);
  if (!single.Ok) return 1;
  PrintPip("one thread", single);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // As the program does; ORL_BENCH_THREAD_HEAPS=1 leaves each thread its own heap, for the
  // comparison of the two.
  if (!qEnvironmentVariableIsSet("ORL_BENCH_THREAD_HEAPS")) ShareWorkerHeaps();
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool pip = argc > 1 && QLatin1String(argv[1]) == QLatin1String("pip");
  const bool exportSaved = argc > 3 && QLatin1String(argv[1]) == QLatin1String("export");
  const bool plain = argc > 1 && QLatin1String(argv[1]) == QLatin1String("plain");
  const bool road = argc > 1 && QLatin1String(argv[1]) == QLatin1String("road");
  const int secondsArg = pip || plain || road ? 2 : 1;
  const int seconds = argc > secondsArg ? std::max(road ? 6 : 1, QString::fromLocal8Bit(argv[secondsArg]).toInt())
                      : pip             ? 10
                      : plain || road   ? 60
                                        : 30;
  const int frames = seconds * 30;

  RegisterObjectKinds();
  Settings = TKSettings{};
  SetUpTempRootFolder();
  InitializeGraphics();
  QString code;
  if (!RegisterCustomEffects(code)) return 1;
  LoadMediaFoundation();

  if (exportSaved) return ExportSaved(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  const QString dir = home.path() + QStringLiteral("/bench");
  QDir().mkpath(dir);
  if (pip || plain) return RunPipCase(dir, seconds, pip);
  const QString length = QString::number(seconds);
  const auto clip = [&](const char* ASource, const char* AName, const char* AFilter = "") {
    return Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QLatin1String(ASource) + QStringLiteral("=size=1920x1080:rate=30:duration=") + length +
                       QLatin1String(AFilter),
                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                   QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                   dir + QLatin1Char('/') + QLatin1String(AName)});
  };
  // The road's third clip: the first one's pattern in other colours.
  if (!clip("testsrc2", "clip1.mp4") || !clip("testsrc", "clip2.mp4") ||
      (road && !clip("testsrc2", "clip3.mp4", ",negate"))) {
    std::fprintf(stderr, "ffmpeg could not make the clips\n");
    return 1;
  }
  QImage image(400, 300, QImage::Format_RGB32);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) image.setPixel(x, y, qRgb(x * 255 / 399, y * 255 / 299, 128));
  image.save(dir + QStringLiteral("/image.png"));
  if (!SaveTextPicture(dir + QStringLiteral("/text.png"))) {
    std::fprintf(stderr, "the text picture could not be made\n");
    return 1;
  }
  QFile xml(dir + QStringLiteral("/composition.mlt"));
  if (!xml.open(QIODevice::WriteOnly) || xml.write(MeltXml(dir, seconds, road).toUtf8()) < 0) return 1;
  xml.close();

  std::printf("export of %d s of 1080p30 (%d frames)%s, H.264 veryfast crf 21\n", seconds, frames,
              road ? " on two video tracks with fades" : "");
  const TResult all = RunBoth(dir, seconds, 0, road);
  if (!all.Ok) return 1;
  Print("all threads", all, frames);

  if (!BindToOneProcessor()) return 1;
  const TResult single = RunBoth(dir, seconds, 1, road);
  if (!single.Ok) return 1;
  Print("one thread", single, frames);
  return 0;
}
