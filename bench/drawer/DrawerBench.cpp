// The capture window's drawing layer: 3840 × 2160 pixels holding 200 annotations (long pen and
// highlighter strokes, lines, arrows, rectangles, ellipses, numbered discs, text, erasers), rebuilt
// as at every mouse move while the 200th, a pen stroke, is drawn: the invisible alpha-1 black with
// every visible annotation over it. The peer is cairo drawing the same strokes and shapes with the
// same erasers as clips on the same pixels, in the same run, and like is set against like: the
// drawer keeps the finished annotations as a picture and at a move copies it and draws the newest
// again, and so does the peer with a picture of its own; a whole pass of ours, every annotation
// drawn anew, is set against cairo's whole pass. Both ratios are printed once the layers are found
// alike (text and the numbers on the discs are left out of that comparison: the two draw glyphs
// differently). Both sides draw on one thread, so "all threads" and "one thread" are the same run.
// The budget is 8 ms a rebuild on one core; the allocations of one rebuild are counted and printed.

#include <cairo.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/BenchCheck.h"
#include "foundation/UKSettings.h"
#include "recorder/UKDrawer.h"

namespace {

std::atomic<long> GAllocations{0};

}  // namespace

void* operator new(std::size_t ASize) {
  GAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(ASize ? ASize : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t ASize) { return operator new(ASize); }
void operator delete(void* APointer) noexcept { std::free(APointer); }
void operator delete[](void* APointer) noexcept { std::free(APointer); }
void operator delete(void* APointer, std::size_t) noexcept { std::free(APointer); }
void operator delete[](void* APointer, std::size_t) noexcept { std::free(APointer); }

namespace {

constexpr int kW = 3840, kH = 2160;


void Stroke(TKDrawer& D, TKDrawTool ATool, const std::vector<QPoint>& APoints) {
  Settings.DrawTool = ATool;
  D.MouseDown(Qt::LeftButton, {}, APoints[0].x(), APoints[0].y());
  for (size_t i = 1; i < APoints.size(); ++i) D.MouseMove({}, APoints[i].x(), APoints[i].y());
  D.MouseUp(Qt::LeftButton, {}, APoints.back().x(), APoints.back().y());
}

// A smooth freehand stroke of ACount points.
std::vector<QPoint> Walk(QRandomGenerator& R, int ACount) {
  std::vector<QPoint> points;
  double x = 200 + R.bounded(kW - 400), y = 200 + R.bounded(kH - 400), a = R.bounded(6.283);
  for (int i = 0; i < ACount; ++i) {
    points.emplace_back(int(x), int(y));
    a += (R.bounded(41) - 20) * 0.01;
    x = std::clamp(x + 9 * std::cos(a), 20.0, kW - 20.0);
    y = std::clamp(y + 9 * std::sin(a), 20.0, kH - 20.0);
  }
  return points;
}

// 200 annotations; erasers in cells of their own, so that no two overlap.
void BuildScene(TKDrawer& D, std::vector<QRect>& ATextAreas, std::vector<QPoint>& ADrag) {
  QRandomGenerator R(54);
  const auto point = [&] { return QPoint(100 + R.bounded(kW - 200), 100 + R.bounded(kH - 200)); };
  int eraser = 0;
  for (int i = 0; i < 200; ++i) {
    const int kind = i % 20;
    if (i == 199) {
      // the stroke being drawn: half of it so far, the rest comes move by move
      Settings.DrawSizes[dtPen] = 6;
      Settings.DrawTool = dtPen;
      const std::vector<QPoint> walk = Walk(R, 800);
      D.MouseDown(Qt::LeftButton, {}, walk[0].x(), walk[0].y());
      for (size_t k = 1; k < 400; ++k) D.MouseMove({}, walk[k].x(), walk[k].y());
      ADrag.assign(walk.begin() + 400, walk.end());
    } else if (kind < 11) {
      Settings.DrawSizes[dtPen] = uint8_t(3 + R.bounded(8));
      Stroke(D, dtPen, Walk(R, 400));
    } else if (kind == 11 || kind == 12) {
      Stroke(D, dtHighlighter, Walk(R, 300));
    } else if (kind == 13) {
      Stroke(D, R.bounded(2) ? dtLine : dtArrow, {point(), point()});
    } else if (kind == 14) {
      const QPoint a = point();
      Stroke(D, R.bounded(2) ? dtRectangle : dtEllipse, {a, a + QPoint(100 + R.bounded(500), 80 + R.bounded(400))});
    } else if (kind == 15 || kind == 16) {
      const QPoint a = point();
      Stroke(D, dtNumbering, {a});
      const int s = Settings.DrawSizes[dtNumbering];
      ATextAreas.push_back(QRect(a.x() - 2 * s, a.y() - 2 * s, 4 * s, 4 * s));
    } else if (kind == 17 || kind == 18) {
      const QPoint a = point();
      Stroke(D, dtText, {a});
      D.UpdateLastText(QStringLiteral("Annotation %1 with a few words").arg(i), a.x(), a.y(), a.x() + 600, a.y() + 90);
      ATextAreas.push_back(QRect(a, QSize(600, 90)));
    } else {
      // one eraser in each of ten columns
      const QPoint a(eraser * (kW / 10) + 40 + R.bounded(100), 100 + R.bounded(kH - 700));
      ++eraser;
      Stroke(D, dtErase, {a, a + QPoint(200 + R.bounded(150), 200 + R.bounded(400))});
    }
  }
}

// ---- the peer ----

void CairoColour(cairo_t* C, TColor AColor, int AAlpha) {
  cairo_set_source_rgba(C, (AColor & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0, ((AColor >> 16) & 0xFF) / 255.0,
                        AAlpha / 255.0);
}

// Everything but the erasers after AFrom.
void CairoClip(cairo_t* C, const std::vector<TKDrawObject>& AList, size_t AFrom) {
  cairo_reset_clip(C);
  cairo_new_path(C);
  cairo_rectangle(C, 0, 0, kW, kH);
  for (size_t i = AFrom; i < AList.size(); ++i) {
    if (AList[i].Tool != dtErase) continue;
    const QRect r = QRect(AList[i].Points[0], AList[i].Points[1]).normalized();
    // the other way round: a hole
    cairo_move_to(C, r.left(), r.top());
    cairo_line_to(C, r.left(), r.top() + r.height() - 1);
    cairo_line_to(C, r.left() + r.width() - 1, r.top() + r.height() - 1);
    cairo_line_to(C, r.left() + r.width() - 1, r.top());
    cairo_close_path(C);
  }
  cairo_clip(C);
}

void CairoPolyline(cairo_t* C, const std::vector<QPoint>& APoints) {
  cairo_new_path(C);
  cairo_move_to(C, APoints[0].x() + 0.5, APoints[0].y() + 0.5);
  for (size_t i = 1; i < APoints.size(); ++i) cairo_line_to(C, APoints[i].x() + 0.5, APoints[i].y() + 0.5);
  cairo_stroke(C);
}

// Annotations AFrom to ATo - 1 of AList, each clipped by the erasers after it.
void CairoObjects(cairo_t* C, const std::vector<TKDrawObject>& AList, size_t AFrom, size_t ATo) {
  cairo_set_operator(C, CAIRO_OPERATOR_OVER);
  cairo_set_line_cap(C, CAIRO_LINE_CAP_ROUND);
  CairoClip(C, AList, AFrom);
  for (size_t i = AFrom; i < ATo; ++i) {
    const TKDrawObject& O = AList[i];
    const double ax = O.Points[0].x() + 0.5, ay = O.Points[0].y() + 0.5;
    const double bx = O.Points[1].x() + 0.5, by = O.Points[1].y() + 0.5;
    cairo_set_line_width(C, O.Size);
    cairo_set_line_join(C, CAIRO_LINE_JOIN_MITER);
    CairoColour(C, O.Color, 255);
    switch (O.Tool) {
      case dtLine:
        cairo_new_path(C);
        cairo_move_to(C, ax, ay);
        cairo_line_to(C, bx, by);
        cairo_stroke(C);
        break;
      case dtArrow: {
        const double L = std::hypot(bx - ax, by - ay), h = 4.0 * O.Size, w = 2.0 * O.Size;
        if (L == 0) break;
        const double Bx = (ax * h + bx * (L - h)) / L, By = (ay * h + by * (L - h)) / L;
        const double W1x = Bx + (ay - by) * w / L, W1y = By + (bx - ax) * w / L;
        const double W2x = 2 * Bx - W1x, W2y = 2 * By - W1y;
        cairo_set_line_join(C, CAIRO_LINE_JOIN_ROUND);
        cairo_new_path(C);
        if (L - h > 0) {
          cairo_move_to(C, ax, ay);
          cairo_line_to(C, Bx, By);
        }
        cairo_move_to(C, W1x, W1y);
        cairo_line_to(C, bx, by);
        cairo_move_to(C, W2x, W2y);
        cairo_line_to(C, bx, by);
        cairo_move_to(C, W2x, W2y);
        cairo_line_to(C, W1x, W1y);
        cairo_stroke(C);
        cairo_move_to(C, W1x, W1y);
        cairo_line_to(C, W2x, W2y);
        cairo_line_to(C, bx, by);
        cairo_close_path(C);
        cairo_fill(C);
        break;
      }
      case dtRectangle:
        cairo_new_path(C);
        cairo_rectangle(C, std::min(ax, bx), std::min(ay, by), std::abs(bx - ax), std::abs(by - ay));
        cairo_stroke(C);
        break;
      case dtEllipse:
        cairo_new_path(C);
        cairo_save(C);
        cairo_translate(C, (ax + bx) / 2, (ay + by) / 2);
        cairo_scale(C, std::abs(bx - ax) / 2, std::abs(by - ay) / 2);
        cairo_arc(C, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(C);
        cairo_stroke(C);
        break;
      case dtPen:
      case dtHighlighter:
        if (O.Tool == dtHighlighter) CairoColour(C, O.Color, 150);
        CairoPolyline(C, O.Points);
        break;
      case dtNumbering:
        CairoColour(C, O.Color, 125);
        cairo_new_path(C);
        cairo_arc(C, bx, by, 1.5 * O.Size, 0, 2 * M_PI);
        cairo_fill(C);
        break;
      case dtErase: CairoClip(C, AList, i + 1); break;
      default: break;
    }
  }
}

void CairoLayer(cairo_surface_t* S, const std::vector<TKDrawObject>& AList) {
  cairo_t* C = cairo_create(S);
  cairo_set_operator(C, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(C, 0, 0, 0, 1 / 255.0);
  cairo_paint(C);
  CairoObjects(C, AList, 0, AList.size());
  cairo_destroy(C);
}

// The peer's kept picture: the finished annotations drawn once; a rebuild copies it into the layer
// and draws the newest annotation over it, as the drawer does.
struct TCairoKept {
  QImage Base{kW, kH, QImage::Format_ARGB32_Premultiplied};
  explicit TCairoKept(const std::vector<TKDrawObject>& AFinished) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(Base.bits(), CAIRO_FORMAT_ARGB32, kW, kH, int(Base.bytesPerLine()));
    CairoLayer(s, AFinished);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
  }
  void Rebuild(QImage& ALayer, const std::vector<TKDrawObject>& AList) const {
    std::memcpy(ALayer.bits(), Base.constBits(), size_t(Base.sizeInBytes()));
    cairo_surface_t* s = cairo_image_surface_create_for_data(ALayer.bits(), CAIRO_FORMAT_ARGB32, kW, kH, int(ALayer.bytesPerLine()));
    cairo_t* C = cairo_create(s);
    CairoObjects(C, AList, AList.size() - 1, AList.size());
    cairo_destroy(C);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
  }
};

// The median of ARuns timed calls, in milliseconds.
template <class F>
double MedianMs(int ARuns, F ACall) {
  std::vector<double> times;
  for (int i = 0; i < ARuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ACall();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QFile load(QStringLiteral("/proc/loadavg"));
  if (load.open(QIODevice::ReadOnly)) std::printf("load average at the start: %s", load.readLine().constData());
  Settings = TKSettings{};
  SetDefaultSettings(Settings);
  TKDrawer drawer;
  std::vector<QRect> text;
  std::vector<QPoint> drag;
  BuildScene(drawer, text, drag);
  QImage layer(kW, kH, QImage::Format_ARGB32_Premultiplied);

  // the check: both layers alike outside the glyphs
  drawer.DrawLayer(layer, 0x01000000);
  QImage peer(kW, kH, QImage::Format_ARGB32_Premultiplied);
  cairo_surface_t* s = cairo_image_surface_create_for_data(peer.bits(), CAIRO_FORMAT_ARGB32, kW, kH, int(peer.bytesPerLine()));
  CairoLayer(s, drawer.Objects());
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  const QRegion glyphs = [&] {
    QRegion r;
    for (const QRect& t : text) r += t;
    return r;
  }();
  if (!SamePicture("drawing layer 3840x2160, 200 annotations", layer, peer, 35,
                   [&](int x, int y) { return !glyphs.contains(QPoint(x, y)); }))
    return 1;
  std::printf("annotations: %d, pen points in all: %zu\n", drawer.NrOfObjects(), [&] {
    size_t n = 0;
    for (const TKDrawObject& o : drawer.Objects()) n += o.Points.size();
    return n;
  }());

  long allocations = 0;
  size_t next = 0;
  const double ours = MedianMs(int(drag.size()), [&] {
    const long before = GAllocations.load();
    drawer.MouseMove({}, drag[next].x(), drag[next].y());
    ++next;
    drawer.DrawLayer(layer, 0x01000000);
    allocations = GAllocations.load() - before;
  });
  QImage whole(kW, kH, QImage::Format_ARGB32_Premultiplied);
  const double pass = MedianMs(11, [&] {
    whole.fill(0x01000000);
    QPainter p(&whole);
    drawer.DrawTo(&p, 0, 0);
  });
  if (!SamePicture("kept layer against a whole pass", layer, whole, 99)) return 1;

  // The peer's rebuilds, the newest stroke growing through the same points.
  std::vector<TKDrawObject> list = drawer.Objects();
  const std::vector<QPoint> stroke = list.back().Points;
  const TCairoKept kept(std::vector<TKDrawObject>(list.begin(), list.end() - 1));
  QImage peerLayer(kW, kH, QImage::Format_ARGB32_Premultiplied);
  size_t grown = stroke.size() > drag.size() ? stroke.size() - drag.size() : 1;
  const double cairoKept = MedianMs(int(drag.size()), [&] {
    grown = std::min(grown + 1, stroke.size());
    list.back().Points.assign(stroke.begin(), stroke.begin() + ptrdiff_t(grown));
    kept.Rebuild(peerLayer, list);
  });
  cairo_surface_t* target =
      cairo_image_surface_create_for_data(peer.bits(), CAIRO_FORMAT_ARGB32, kW, kH, int(peer.bytesPerLine()));
  const double cairo = MedianMs(21, [&] {
    CairoLayer(target, list);
    cairo_surface_flush(target);
  });
  cairo_surface_destroy(target);
  if (!SamePicture("cairo's kept layer against its whole pass", peerLayer, peer, 99)) return 1;
  std::printf("one rebuild at a mouse move, the finished annotations kept as a picture on both sides (one thread; "
              "the same with all threads): ours %.2f ms, cairo %.2f ms, ratio %.2f (budget 8 ms)\n",
              ours, cairoKept, ours / cairoKept);
  std::printf("a whole pass, every annotation drawn anew on both sides: ours %.2f ms, cairo %.2f ms, ratio %.2f\n", pass,
              cairo, pass / cairo);
  std::printf("allocations in one rebuild at a mouse move: %ld\n", allocations);

  // The same count while each of the other tools is dragged over the layer.
  drawer.MouseUp(Qt::LeftButton, {}, 0, 0);
  struct TTool {
    const char* Name;
    TKDrawTool Tool;
  };
  const TTool tools[] = {{"line", dtLine},         {"arrow", dtArrow},          {"rectangle", dtRectangle},
                         {"ellipse", dtEllipse},   {"highlighter", dtHighlighter}, {"numbering", dtNumbering},
                         {"eraser", dtErase}};
  std::printf("allocations in one rebuild at a mouse move, by the tool dragged:");
  for (const TTool& t : tools) {
    Settings.DrawTool = t.Tool;
    drawer.MouseDown(Qt::LeftButton, {}, 1000, 1000);
    drawer.MouseMove({}, 1200, 1100);
    drawer.DrawLayer(layer, 0x01000000);
    drawer.MouseMove({}, 1250, 1150);
    const long before = GAllocations.load();
    drawer.DrawLayer(layer, 0x01000000);
    std::printf(" %s %ld", t.Name, GAllocations.load() - before);
    drawer.MouseUp(Qt::LeftButton, {}, 1250, 1150);
  }
  std::printf("\n");
  return 0;
}
