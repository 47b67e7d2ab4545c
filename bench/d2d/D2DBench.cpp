// One editor frame at 1280 × 720: a gradient background, 20 turned pictures with opacity, 20
// antialiased paths filled and stroked, and a line of text; drawn by the drawing layer and, as
// the peer, by cairo. Both pictures are compared first; only when they agree is the time ratio
// printed (below 1: faster than cairo), with all kernel threads and with one.

#include "bench/BenchCheck.h"
#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DEffect.h"
#include "platform/d2d/D2DText.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr int W = 1280, H = 720, N = 20;

// The path's elliptic arc from (100, 0) to (50, 60), radii 50 and 40, the small one, clockwise: its
// centre and the angles of its ends on the unit circle it is scaled from, for cairo, which draws
// arcs by centre.
struct TArc {
  // The centre is in pixels from the path's start point, the angles are in radians.
  double Cx, Cy, From, To;
};
// Divides x by 50 and y by 40, which turns the ellipse into a unit circle, finds the circle's
// centre there and scales it back. The ends become (2, 0) and (1, 1.5), the centre (1.14, 0.51),
// which is (57.0, 20.4) in pixels; the angles are about -0.53 and 1.71.
TArc PathArc() {
  const double x1 = 100 / 50.0, y1 = 0, x2 = 50 / 50.0, y2 = 60 / 40.0;  // on the unit circle's scale
  const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2, hx = (x1 - x2) / 2, hy = (y1 - y2) / 2;
  // d2 is the squared half chord, here 0.8125, and k the distance from the chord's middle to the
  // centre in half chords, here 0.48. The max gives k = 0 instead of the root of a negative number
  // when the ends are further apart than a diameter.
  const double d2 = hx * hx + hy * hy, k = std::sqrt(std::max(0.0, (1 - d2) / d2));
  // small arc, clockwise on screen: the centre lies to the left of the way from start to end
  const double cx = mx + k * hy, cy = my - k * hx;
  return {cx * 50, cy * 40, std::atan2(y1 - cy, x1 - cx), std::atan2(y2 - cy, x2 - cx)};
}

// The picture both sides draw. Its alpha is 255 throughout, so the values are valid as
// premultiplied ones.
QImage Picture() {
  QImage img(160, 90, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 255 / 160, y * 255 / 90, 128));
  return img;
}

// The frame as the drawing layer draws it. Brushes, paths and the text layout are made once in the
// constructor; Draw can then be repeated and costs the drawing alone. F stands before C because
// members are initialised in that order and C is made from it.
struct TD2DFrame {
  ID2D1Factory F = TD2DFactory::Create();
  ID2D1DeviceContext C = F->CreateDevice()->CreateDeviceContext();
  ID2D1Bitmap Target, Pic;
  ID2D1LinearGradientBrush Back;
  ID2D1SolidColorBrush Fill, Line, TextBrush;
  std::vector<ID2D1Geometry> Paths;
  IDWriteTextLayout Text;
  TD2DFrame() {
    D2D1_BITMAP_PROPERTIES1 p;
    // The bitmap must be created as a target, as SetTarget is given it in Draw.
    p.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    Target = C->CreateBitmap({W, H}, nullptr, 0, p);
    Pic = C->CreateBitmapFromImage(Picture());
    const D2D1_GRADIENT_STOP st[] = {{0, {0.1f, 0.1f, 0.3f, 1}}, {1, {0.6f, 0.2f, 0.4f, 1}}};
    Back = C->CreateLinearGradientBrush({{0, 0}, {W, H}}, nullptr, C->CreateGradientStopCollection(st, 2));
    Fill = C->CreateSolidColorBrush({0.2f, 0.7f, 0.4f, 0.8f});
    Line = C->CreateSolidColorBrush({1, 1, 1, 1});
    TextBrush = C->CreateSolidColorBrush({1, 1, 0.8f, 1});
    for (int i = 0; i < N; ++i) {
      auto g = F->CreatePathGeometry();
      auto s = g->Open();
      // Two rows of ten: path 13 starts at (420, 560). TCairoFrame::Draw repeats these numbers,
      // and a change here must be made there too.
      const float x = 60.f + (i % 10) * 120, y = 420.f + (i / 10) * 140;
      s->BeginFigure({x, y});
      s->AddBezier({{x + 40, y - 60}, {x + 80, y + 60}, {x + 100, y}});
      s->AddArc({{x + 50, y + 60}, {50, 40}, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL});
      s->EndFigure(D2D1_FIGURE_END_CLOSED);
      // The sink has to be closed before the geometry can be drawn.
      s->Close();
      Paths.push_back(g);
    }
    auto dw = TDWriteFactory::Create();
    // Weight 700 is bold, to match the bold face chosen on the cairo side, where Liberation Sans
    // has the same character widths as Arial.
    Text = dw->CreateTextLayout(QStringLiteral("Orlendra editor frame: text on the scene"),
                                dw->CreateTextFormat(QStringLiteral("Arial"), nullptr, 700, 0, 5, 36, QString()), 1000, 60);
  }
  void Draw() {
    C->SetTarget(Target);
    C->BeginDraw();
    C->FillRectangle({0, 0, W, H}, Back);
    for (int i = 0; i < N; ++i) {
      // The left matrix acts first: the picture turns about its own centre (80, 45), then moves to
      // its place in the grid. Picture 13 turns by 221 degrees and moves by (400, 210).
      C->SetTransform(D2D1_MATRIX_3X2_F::Rotation(i * 17.f, {80, 45}) *
                      D2D1_MATRIX_3X2_F::Translation(40.f + (i % 10) * 120, 60.f + (i / 10) * 150));
      D2D1_RECT_F d{0, 0, 160, 90};
      C->DrawBitmap(Pic, &d, 0.75f, D2D1_INTERPOLATION_MODE_LINEAR);
    }
    // The transform stays set until changed. Without this the paths and the text would be turned
    // like the last picture, and so would the background of the next Draw.
    C->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    for (const auto& g : Paths) {
      C->FillGeometry(g, Fill);
      C->DrawGeometry(g, Line, 3);
    }
    TD2DSimpleTextRenderer r(*C, TextBrush);
    Text->Draw(C.get(), &r, 100, 660);
    C->EndDraw();
  }
};

// The same frame drawn by cairo, with the same positions, colours and order of drawing as
// TD2DFrame::Draw, so that the two pictures can be compared.
struct TCairoFrame {
  cairo_surface_t* Target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_surface_t* Pic;
  QImage PicImage = Picture();
  TCairoFrame() {
    // cairo doesn't copy these pixels: PicImage must live as long as Pic. The destructor's body
    // runs before the members are destroyed, so the surface goes first.
    Pic = cairo_image_surface_create_for_data(PicImage.bits(), CAIRO_FORMAT_ARGB32, PicImage.width(),
                                              PicImage.height(), int(PicImage.bytesPerLine()));
  }
  ~TCairoFrame() {
    cairo_surface_destroy(Pic);
    cairo_surface_destroy(Target);
  }
  void Draw() {
    cairo_t* cr = cairo_create(Target);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, W, H);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.1, 0.1, 0.3, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.6, 0.2, 0.4, 1);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    // The context holds its own reference to the pattern, so this just gives up ours.
    cairo_pattern_destroy(g);
    for (int i = 0; i < N; ++i) {
      cairo_save(cr);
      cairo_translate(cr, 40.0 + (i % 10) * 120, 60.0 + (i / 10) * 150);
      // cairo applies the latest call to the points first, so these read backwards: move the
      // centre to the origin, turn, move it back, then go to the place in the grid. The angle is
      // in radians here, in degrees on the other side.
      cairo_translate(cr, 80, 45);
      cairo_rotate(cr, i * 17 * M_PI / 180);
      cairo_translate(cr, -80, -45);
      cairo_set_source_surface(cr, Pic, 0, 0);
      // The filter belongs to the pattern that cairo_set_source_surface has just made, so it must
      // be set after that call, for each picture.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_rectangle(cr, 0, 0, 160, 90);
      // A clip can only get smaller until cairo_restore brings the earlier one back; without the
      // save and restore the pictures would cut each other off.
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, 0.75);
      cairo_restore(cr);
    }
    for (int i = 0; i < N; ++i) {
      const double x = 60.0 + (i % 10) * 120, y = 420.0 + (i / 10) * 140;
      cairo_new_path(cr);
      cairo_move_to(cr, x, y);
      cairo_curve_to(cr, x + 40, y - 60, x + 80, y + 60, x + 100, y);
      // the same arc as a circle's arc scaled to the ellipse
      static const TArc arc = PathArc();
      cairo_save(cr);
      cairo_translate(cr, x + arc.Cx, y + arc.Cy);
      cairo_scale(cr, 50, 40);
      cairo_arc(cr, 0, 0, 1, arc.From, arc.To);
      // Restored before the stroke: the path keeps its shape, while the pen would otherwise be
      // stretched by 50 and 40 as well.
      cairo_restore(cr);
      cairo_close_path(cr);
      cairo_set_source_rgba(cr, 0.2, 0.7, 0.4, 0.8);
      // Keeps the path for the stroke that follows; cairo_fill would clear it.
      cairo_fill_preserve(cr);
      cairo_set_source_rgba(cr, 1, 1, 1, 1);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    }
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 36);
    cairo_set_source_rgba(cr, 1, 1, 0.8, 1);
    // the layout's top is at 660: the first line's baseline lies one ascent below it
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    cairo_move_to(cr, 100, 660 + extents.ascent);
    cairo_show_text(cr, "Orlendra editor frame: text on the scene");
    cairo_destroy(cr);
    // Drawing must be finished before the pixels are read directly, as main does.
    cairo_surface_flush(Target);
  }
};

void BM_D2DFrame(benchmark::State& S) {
  TD2DFrame f;
  for (auto _ : S) f.Draw();
}
BENCHMARK(BM_D2DFrame)->Unit(benchmark::kMillisecond);

void BM_CairoFrame(benchmark::State& S) {
  TCairoFrame f;
  for (auto _ : S) f.Draw();
}
BENCHMARK(BM_CairoFrame)->Unit(benchmark::kMillisecond);

// Seconds per frame as a mean over AFrames, after one untimed Draw that takes first-use costs out.
template <class T> double SecondsPerFrame(T& AFrame, int AFrames) {
  AFrame.Draw();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < AFrames; ++i) AFrame.Draw();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / AFrames;
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  TD2DFrame ours;
  TCairoFrame cairo;
  ours.Draw();
  cairo.Draw();
  // Wraps cairo's memory without a copy, so the surface must outlive it and the comparison has to
  // come before further drawing.
  const QImage peer(cairo_image_surface_get_data(cairo.Target), W, H, cairo_image_surface_get_stride(cairo.Target),
                    QImage::Format_ARGB32_Premultiplied);
  // When the pictures differ too much the program ends with 1 and prints no ratio, since times for
  // unequal work say nothing.
  if (!SamePicture("editor frame (cairo)", ours.Target->Image(), peer, 30)) return 1;
  const int threads = D2DKernelThreads();
  for (const int n : {threads, 1}) {
    D2DSetKernelThreads(n);
    // cairo is timed again in each round, right after the drawing layer, so both figures come from
    // similar conditions. 4 ms against 8 ms gives a ratio of 0.50.
    const double d = SecondsPerFrame(ours, 50), c = SecondsPerFrame(cairo, 50);
    std::printf("frame, %d thread%s: drawing layer %.2f ms, cairo %.2f ms, ratio %.2f\n", n, n == 1 ? "" : "s", d * 1e3,
                c * 1e3, d / c);
  }
  D2DSetKernelThreads(0);
  return 0;
}
