#include "bench/paint/PaintScene.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QThreadPool>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "objects/UKObjectFactory.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShadow.h"
#include "properties/UKPropTransition.h"
#include "properties/UKPropZoomSource.h"

namespace {

QImage Picture() {
  QImage img(200, 120, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 255 / 200, y * 255 / 120, 128));
  return img;
}

D2D1_POINT_2F Cell(int i) { return {-520.f + float(i % 5) * 260, -270.f + float(i / 5) * 180}; }

}  // namespace

TPaintScene::TPaintScene(TPaintContent AContent) {
  qputenv("HOME", Home.path().toUtf8());
  qputenv("XDG_CACHE_HOME", Home.path().toUtf8());
  RegisterObjectKinds();
  if (!GraphicsReady) InitializeGraphics();
  // The opacity, shadow and border effects of the property models are the program's own.
  static QString code;
  static const bool effects = RegisterCustomEffects(code);
  if (!effects) std::fprintf(stderr, "effects not registered: %s\n", qPrintable(code));
  SetUpTempRootFolder();
  Settings.DefaultObjectDuration = 5;
  Project = std::make_unique<TKProject>();
  Project->SetProjectSize(kPaintW, kPaintH);
  const QString file = Home.filePath(QStringLiteral("picture.png"));
  Picture().save(file, "png");
  for (int i = 0; i < kPaintObjects; ++i) {
    TKObject* object = nullptr;
    int w = 0, h = 0;
    if (AContent == TPaintContent::ShapesAndTexts)
      object = i % 2 ? Project->AddText() : Project->AddShape();
    else
      object = Project->AddImage(file, w, h);
    if (!object) {
      std::fprintf(stderr, "the object could not be made\n");
      std::exit(1);
    }
    object->SetTimeStartField(0);
    object->SetTimeEnd(5000);
    // The frame itself, not the in and out transitions, is measured.
    object->TrIn()->SetChecked(false);
    object->TrOut()->SetChecked(false);
    auto* p = object->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
    p->SetPosition(Cell(i));
    p->SetSize({200, 120});
    // Borders and shadows only as the effects of the second frame of pictures.
    const bool effects = AContent == TPaintContent::PicturesWithEffects;
    object->GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, true)->SetChecked(effects);
    object->GetPropertyAs<TKPropShadow>(ptShadow, true)->SetChecked(effects);
  }
  if (AContent == TPaintContent::PicturesZoomArea) {
    // A third of the canvas, showing twice magnified what lies around the canvas centre.
    TKObject* zoom = Project->AddZoomArea();
    zoom->SetTimeStartField(0);
    zoom->SetTimeEnd(5000);
    zoom->TrIn()->SetChecked(false);
    zoom->TrOut()->SetChecked(false);
    // Plain like the pictures below it: the magnified part itself is measured, not a border and
    // a shadow that the plain frame does not draw.
    zoom->GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, true)->SetChecked(false);
    zoom->GetPropertyAs<TKPropShadow>(ptShadow, true)->SetChecked(false);
    auto* p = zoom->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
    p->SetPosition({300, 150});
    p->SetSize({kPaintW / 3.f, kPaintH / 3.f});
    auto* source = zoom->GetPropertyAs<TKPropZoomSource>(ptZoomSource, true);
    source->SetZoom(2);
    source->SetCenterPosition({0, 0});
  } else if (AContent == TPaintContent::PicturesTransition || AContent == TPaintContent::PicturesMoving) {
    // The first and the last picture are painted at the first frame of the span and kept; every
    // frame draws them through "Custom In", which blurs and fades both over the whole canvas, or,
    // without blur and fade, only moves them.
    TKObject* transition = Project->AddVideoTransition();
    transition->SetTimeStartField(0);
    transition->SetTimeEnd(4000);
    auto* tr = transition->GetPropertyAs<TKPropTransition>(ptTransitionObj, true);
    tr->SetName(QStringLiteral("Custom In"));
    if (AContent == TPaintContent::PicturesMoving) {
      tr->SetBorderSize(0);
      tr->SetFade(false);
    }
    tr->SetTType(0);
    tr->SetIncludeBack(false);
  }
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  Target = D2DContext->CreateBitmap({kPaintW, kPaintH}, nullptr, 0, props);
  Project->Exporting = true;
}

void TPaintScene::Frame(int32_t APosition) {
  D2DContext->SetTarget(Target);
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(kPaintW / 2.f, kPaintH / 2.f));
  D2DContext->BeginDraw();
  Project->PaintOnVideo(APosition, float(APosition) / 5000);
  D2DContext->EndDraw();
}

TPaintPeer::TPaintPeer(TPaintContent AContent) : Pic(Picture()), Content(AContent) {}

void TPaintPeer::Frame() {
  Target.fill(Qt::transparent);
  QPainter p(&Target);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < kPaintObjects; ++i) {
    const QPointF at(kPaintW / 2 + Cell(i).x - 100, kPaintH / 2 + Cell(i).y - 60);
    if (Content != TPaintContent::ShapesAndTexts) {
      p.drawImage(at, Pic);
      continue;
    }
    // a filled rounded box, and in every second one a text: what the objects show as they are
    // made (a white box; black text of 32 pixels, centred, wrapped within the box's margins)
    QPainterPath box;
    box.addRoundedRect(QRectF(at, QSizeF(200, 120)), 12, 12);
    p.fillPath(box, Qt::white);
    if (i % 2) {
      p.setPen(Qt::black);
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setPixelSize(32);
      p.setFont(font);
      // the letters' outlines filled, as our text is drawn (no hinting)
      const QFontMetricsF m(font);
      const QRectF r(at, QSizeF(200, 120));
      const double top = r.center().y() - m.lineSpacing();
      QPainterPath letters;
      for (int line = 0; line < 2; ++line) {
        const QString word = line == 0 ? QStringLiteral("Sample") : QStringLiteral("text");
        letters.addText(r.center().x() - m.horizontalAdvance(word) / 2, top + line * m.lineSpacing() + m.ascent(), font,
                        word);
      }
      p.fillPath(letters, Qt::black);
    }
  }
}

double LoadAverage() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

void PaintSetThreads(int AThreads) {
  D2DSetKernelThreads(AThreads);
  QThreadPool::globalInstance()->setMaxThreadCount(AThreads > 0 ? AThreads : QThread::idealThreadCount());
}

double PaintMsPer(int AFrames, const std::function<void(int)>& AFn, bool AProcessor) {
  auto now = [AProcessor] {
    if (!AProcessor)
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  };
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const double t0 = now();
    for (int i = 0; i < AFrames; ++i) AFn(i);
    best = std::min(best, (now() - t0) / AFrames);
  }
  return best;
}

TAgainstPlain PaintAgainstPlain(TPaintContent AContent) {
  TPaintScene plain(TPaintContent::Pictures);
  TPaintScene f(AContent);
  // Positions in the middle of the transition's span.
  auto ours = [&](int i) { f.Frame(int32_t(1000 + i * 33 % 2000)); };
  auto base = [&](int i) { plain.Frame(int32_t(1000 + i * 33 % 2000)); };
  auto edited = [](TPaintScene& AScene, const std::function<void(int)>& AFrame) {
    return [&AScene, AFrame](int i) {
      for (const auto& object : AScene.Project->Objects) object->Changed();
      AFrame(i);
    };
  };
  TAgainstPlain r;
  r.Threads = D2DKernelThreads();
  r.All = PaintMsPer(40, ours);
  r.AllPlain = PaintMsPer(40, base);
  PaintSetThreads(1);
  r.One = PaintMsPer(40, ours);
  r.OnePlain = PaintMsPer(40, base);
  r.Cpu = PaintMsPer(40, ours, true);
  r.CpuPlain = PaintMsPer(40, base, true);
  r.OneEdited = PaintMsPer(40, edited(f, ours));
  r.OnePlainEdited = PaintMsPer(40, edited(plain, base));
  PaintSetThreads(0);
  return r;
}
