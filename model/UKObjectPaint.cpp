// TKObject: its bitmaps and border bitmap, the outlines on the scene, the scene hit test and
// outline geometry, and the object's bar on the timeline with the timeline hit test.
#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "foundation/UKStyle.h"
#include "model/UKObject.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "model/UKTimelineSprites.h"

// Draws an object's border bitmap, scene outlines and timeline bar, and answers the mouse tests on
// them. Property values are read through the paint models, which SetPaintModels has to install
// first. PaintOnTimeline stores the rectangles of the bar, its transitions and its animations as
// it draws, and TestHitOnTimeline compares the mouse with them, so a bar must be painted before it
// can be hit. That test leaves the keyframe it hit in hitTransfIndex, which the timeline drags and
// the highlight of the next paint use.
TKEditorView EditorView;

namespace {

IKPaintModels* InstalledPaintModels = nullptr;
IKPaintModels* PaintModelsOrNull() { return InstalledPaintModels; }

ID2D1Bitmap1 NewTargetBitmap(int64_t AWidth, int64_t AHeight) {
  // A missing context or a side outside 1 to MaxBitmapSide gives null, so callers must be ready
  // for no bitmap. Sizes come in as 64-bit values so that this test sees them before they are
  // narrowed.
  if (!D2DContext || AWidth < 1 || AHeight < 1 || AWidth > MaxBitmapSide || AHeight > MaxBitmapSide) return nullptr;
  D2D1_BITMAP_PROPERTIES1 props;
  props.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  props.dpiX = props.dpiY = 96;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  return D2DContext->CreateBitmap(D2D1_SIZE_U{uint32_t(AWidth), uint32_t(AHeight)}, nullptr, uint32_t(AWidth) * 4,
                                  props);
}

// A missing bitmap matches no size, which lets callers use one test for both absent and outdated
// bitmaps.
bool SizeIs(const ID2D1Bitmap1& ABitmap, int64_t AWidth, int64_t AHeight) {
  if (!ABitmap) return false;
  const D2D1_SIZE_U s = ABitmap->GetPixelSize();
  return int64_t(s.width) == AWidth && int64_t(s.height) == AHeight;
}

TD2D_RECT_F Grow(const TD2D_RECT_F& R, float D) { return {R.left - D, R.top - D, R.right + D, R.bottom + D}; }

// The first point opens the figure and the rest follow as lines, so ACount has to cover at least
// the points of a real outline. The result is null without a factory.
ID2D1Geometry Polygon(const D2D1_POINT_2F* APoints, int ACount, bool AFilled = true) {
  if (!D2DFactory) return nullptr;
  ID2D1PathGeometry path = D2DFactory->CreatePathGeometry();
  ID2D1GeometrySink sink = path->Open();
  sink->BeginFigure(APoints[0], AFilled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
  sink->AddLines(APoints + 1, uint32_t(ACount - 1));
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  sink->Close();
  return path;
}

// The border's outline of ARect grown by Inflate, stroked into the current target.
void StrokeBorder(IKPaintModels* M, const TD2D_RECT_F& ARect, TKPropBase* propShape, TKPropBase* propBorder) {
  // Callers must have a context with drawing begun and the target and transform set. The border's
  // own inflation is applied here, so ARect is the bare rectangle of the object.
  const TD2D_RECT_F r = Grow(ARect, M->BorderInflate(propBorder));
  ID2D1Geometry geometry;
  if (propShape && propShape->GetChecked())
    geometry = M->ShapeGeometry(propShape, r, -1);
  else if (D2DFactory)
    geometry = D2DFactory->CreateRectangleGeometry(r);
  const ID2D1Brush brush = M->BorderBrush(propBorder, ARect.right, ARect.bottom, false);
  const ID2D1StrokeStyle style = M->BorderStrokeStyle(propBorder);
  if (geometry && brush && style) D2DContext->DrawGeometry(geometry, brush, M->BorderThickness(propBorder), style);
}

}  // namespace

void SetPaintModels(IKPaintModels* AModels) { InstalledPaintModels = AModels; }
IKPaintModels* PaintModels() { return InstalledPaintModels; }

float TKObject::BorderSize(TKPropBase* propBorder) {
  IKPaintModels* m = PaintModelsOrNull();
  if (!m || !propBorder || !propBorder->GetChecked()) return 0;
  const float inflate = m->BorderInflate(propBorder);
  // This is the room kept on each side of the object. Thickness 4 with inflate 3 gives 7; a
  // negative inflate pulls the border inwards and does not reduce the room, so -3 gives 4.
  return m->BorderThickness(propBorder) + (inflate > 0 ? inflate : 0);
}

void TKObject::CreateBitmaps(TKPropBase* propPlacement, TKPropBase* propBorder, float& bordersize, bool AMediaBitmap) {
  IKPaintModels* m = PaintModelsOrNull();
  bordersize = BorderSize(propBorder);
  int64_t w, h;
  if (propPlacement && m) {
    const D2D1_SIZE_F s = m->ScaledSize(propPlacement);
    // The border takes room on both sides: a width of 200.6 with a border of 7 gives 214. A side
    // below 1 counts as 1, so that the bitmap does not come out empty.
    w = s.width >= 1 ? Trunc(double(s.width) + 2.0 * bordersize) : Trunc(2.0 * bordersize + 1);
    h = s.height >= 1 ? Trunc(double(s.height) + 2.0 * bordersize) : Trunc(2.0 * bordersize + 1);
  } else {
    w = h = Trunc(2.0 * bordersize + 100);
  }
  // Bitmaps that already fit are kept, so a repaint at an unchanged size allocates nothing.
  if (SizeIs(FBitmap, w, h) && (!AMediaBitmap || SizeIs(FMediaBitmap, w, h))) {
    // The border bitmap may still be missing when the border was switched on since.
    if (bordersize != 0 && !SizeIs(FBitmapBorder, w, h)) FBitmapBorder = NewTargetBitmap(w, h);
    return;
  }
  // The old bitmaps are let go before the new ones are made, so a failed allocation leaves none of
  // the wrong size in these two fields.
  FBitmap.reset();
  FBitmapBorder.reset();
  FBitmap = NewTargetBitmap(w, h);
  if (!FBitmap) return;
  if (bordersize != 0) {
    FBitmapBorder = NewTargetBitmap(w, h);
    if (!FBitmapBorder) return;
  }
  if (AMediaBitmap) FMediaBitmap = NewTargetBitmap(w, h);
}

void TKObject::ReleaseBitmaps() {
  FBitmap.reset();
  FBitmapBorder.reset();
  FCursorBitmap.reset();
  KeptBitmapKey = {};
}

void TKObject::CreateAndUpdateBitmapBorder() {
  // Dropped before the tests, so an object whose border was switched off ends up without a border
  // bitmap.
  FBitmapBorder.reset();
  IKPaintModels* m = PaintModelsOrNull();
  TKPropBase* placement = GetProperty(ptPlacement, false);
  TKPropBase* border = GetProperty(ptBackgroundBorder, false);
  const float b = BorderSize(border);
  if (!m || !D2DContext || b == 0 || !placement) return;
  const D2D1_SIZE_F s = m->ScaledSize(placement);
  FBitmapBorder = NewTargetBitmap(Trunc(double(s.width) + 2.0 * b), Trunc(double(s.height) + 2.0 * b));
  if (!FBitmapBorder) return;
  // This can be called in the middle of another drawing. That drawing is ended, its target and
  // transform are put back afterwards, and it is begun again, so the caller can go on where it
  // was.
  const bool wasDrawing = D2DContext->Drawing();
  if (wasDrawing) D2DContext->EndDraw();
  const D2D1_MATRIX_3X2_F savedTransform = D2DContext->GetTransform();
  const ID2D1Image savedTarget = D2DContext->GetTarget();
  D2DContext->SetTarget(FBitmapBorder);
  D2DContext->BeginDraw();
  // Moves the object's corner in by the border size, so that the part of the stroke outside the
  // object still falls on the bitmap.
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(b, b));
  D2DContext->Clear({0, 0, 0, 0});
  StrokeBorder(m, m->ZeroBoundsRect(placement), GetProperty(ptShape, false), border);
  D2DContext->EndDraw();
  D2DContext->SetTarget(savedTarget);
  D2DContext->SetTransform(savedTransform);
  if (wasDrawing) D2DContext->BeginDraw();
}

void TKObject::UpdateBitmapBorder(TD2D_RECT_F rect, TKPropBase* propShape, TKPropBase* propBorder) {
  IKPaintModels* m = PaintModelsOrNull();
  if (!m || !D2DContext || !propBorder || !FBitmapBorder) return;
  const float b = BorderSize(propBorder);
  if (b == 0) return;
  // Unlike CreateAndUpdateBitmapBorder, this saves nothing: the caller must not have a drawing
  // open, and has to set its own target and transform again afterwards.
  D2DContext->SetTarget(FBitmapBorder);
  D2DContext->BeginDraw();
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(b, b));
  D2DContext->Clear({0, 0, 0, 0});
  StrokeBorder(m, rect, propShape, propBorder);
  D2DContext->EndDraw();
}

float TKObject::GetDeltaBorder() {
  IKPaintModels* m = PaintModelsOrNull();
  if (!m) return 0;
  if (TKPropBase* border = GetProperty(ptBackgroundBorder, false)) return m->BorderDelta(border);
  // A stroke is centred on its path, so half of its thickness lies outside it.
  if (TKPropBase* sketch = GetProperty(ptSketch, false)) return m->SketchThickness(sketch) / 2;
  return 0;
}

std::array<D2D1_POINT_2F, 5> TKObject::GetTransformedPoints() {
  std::array<D2D1_POINT_2F, 5> r{};
  IKPaintModels* m = PaintModelsOrNull();
  TKPropBase* placement = GetProperty(ptPlacement, false);
  if (!m || !placement) return r;
  r = m->TransformedPoints(placement, GetDeltaBorder());
  const D2D1_POINT_2F p = m->Position(placement);
  // The models give the points relative to the placement's position, and the sum makes them scene
  // coordinates. Align relies on this when it moves the position and measures the edge again.
  for (auto& point : r) {
    point.x += p.x;
    point.y += p.y;
  }
  return r;
}

TKHitScene TKObject::TestHitOnScene(int X, int Y, PD2D1_MATRIX_3X2_F AMatrix) {
  IKPaintModels* m = PaintModelsOrNull();
  // Both ends of the time span count as inside, so the object can still be hit with the position
  // exactly on its end.
  if (FTimePosition < FTimeStart || FTimePosition > FTimeEnd || !m) return hsNone;
  TKPropBase* placement = GetProperty(ptPlacement, false);
  if (!placement) return hsNone;
  return m->TestHitOnScene(placement, X, Y, AMatrix, GetDeltaBorder());
}

void TKObject::PaintMouseOverRectangle(TKPropBase* propPlacement, TKPropBase* propBorder, const ID2D1Brush& brush,
                                       float strokeWidth) {
  IKPaintModels* m = PaintModelsOrNull();
  if (!m || !D2DContext || !propPlacement || !brush) return;
  if (FProject && FProject->SelectedObject == this) return;
  ID2D1Brush b = brush;
  // A hidden object gets a different brush, if the timeline has it, in place of the caller's.
  if (!FVisibility && EditorView.Timeline && EditorView.Timeline->m_brush_zoomsource)
    b = EditorView.Timeline->m_brush_zoomsource;
  float margin = 2;
  if (propBorder)
    margin += m->BorderDelta(propBorder);
  else if (TKPropBase* sketch = GetProperty(ptSketch, false))
    margin += m->SketchThickness(sketch) / 2;
  // An upright object needs just its bounds; with rotations the outline has to follow the four
  // turned corners, points 1 to 4.
  if (!m->HasRotations(propPlacement)) {
    D2DContext->DrawRectangle(Grow(m->BoundsRect(propPlacement), margin), b, strokeWidth);
  } else {
    const TKPaintPoints pts = m->TransformedPoints(propPlacement, margin);
    D2DContext->DrawGeometry(Polygon(&pts[1], 4), b, strokeWidth);
  }
}

bool TKObject::PaintMultiSelectOnScene() {
  IKPaintModels* m = PaintModelsOrNull();
  if (!FMultiSelect || FTimePosition < FTimeStart || FTimePosition > FTimeEnd || !FHasPlacement || !m || !D2DContext)
    return false;
  if (FProject && FProject->SelectedObject == this) return false;
  TKPropBase* placement = GetProperty(ptPlacement, false);
  if (!placement) return false;
  const float s = FProject && FProject->InterfaceOptions.DesignScale > 0 ? FProject->InterfaceOptions.DesignScale : 1;
  const float margin = 5 / s + GetDeltaBorder();
  const float width = 2 / s;
  ID2D1StrokeStyle dashed;
  if (D2DFactory) {
    D2D1_STROKE_STYLE_PROPERTIES1 props;
    props.startCap = props.endCap = D2D1_CAP_STYLE_FLAT;
    props.dashCap = D2D1_CAP_STYLE_SQUARE;
    props.lineJoin = D2D1_LINE_JOIN_MITER;
    props.miterLimit = 10;
    props.dashStyle = D2D1_DASH_STYLE_CUSTOM;
    // Direct2D counts dashes in stroke widths, so the pattern scales along with the line.
    const float dashes[2] = {5, 5};
    dashed = D2DFactory->CreateStrokeStyle(props, dashes, 2);
  }
  const D2D1_MATRIX_3X2_F saved = D2DContext->GetTransform();
  // The placement's matrix is applied first and the scene's matrix after it; the other order would
  // turn the object about the wrong point.
  D2DContext->SetTransform(m->TransformMatrix(placement) * saved);
  ID2D1Geometry outline;
  if (!m->HasRotations(placement)) {
    if (D2DFactory) outline = D2DFactory->CreateRectangleGeometry(Grow(m->BoundsRect(placement), margin));
  } else {
    const TKPaintPoints pts = m->TransformedPoints(placement, margin);
    outline = Polygon(&pts[1], 4);
  }
  // The outline takes the timeline's colours; the scene shows a multiple selection also while no
  // timeline is installed, then in the same colours made here.
  const TKTimelineView* timeline = EditorView.Timeline;
  auto brush = [](const ID2D1SolidColorBrush& AOwn, TColor AColor, float AOpacity) -> ID2D1SolidColorBrush {
    if (AOwn) return AOwn;
    const QColor c = TColorToQColor(AColor);
    return D2DContext->CreateSolidColorBrush(ColorF(float(c.redF()), float(c.greenF()), float(c.blueF()), AOpacity));
  };
  // An object that cannot be moved now, because it is locked or in an animation, gets one plain
  // red outline.
  if (m->Locked(placement) || FInAnimation) {
    D2DContext->DrawGeometry(outline, brush(timeline ? timeline->m_line_red : nullptr, 0x0000FF, 0.8f), width);
  } else {
    // The solid line goes first and the dashed one over it, so the gaps between the dashes show
    // the first colour.
    D2DContext->DrawGeometry(outline, brush(timeline ? timeline->m_brush_front : nullptr, clBtnText, 0.8f), width);
    D2DContext->DrawGeometry(outline, brush(timeline ? timeline->m_brush_selected : nullptr, clHighlight, 1), width,
                             dashed);
  }
  D2DContext->SetTransform(saved);
  return true;
}

// ---- the bar on the timeline ----

namespace {

TD2D_RECT_F SpanRect(const TKTimelineView& T, int32_t ATrack, double t0, double t1) {
  // Time becomes pixels through PixelPS, the pixels per second. With LeftSpace 100, PixelPS 50 and
  // StartX 0, the span 2000 to 5000 starts at 200 and is 150 wide. The width is truncated apart
  // from the start, so a bar does not change its length while the view scrolls.
  const double x0 = double(Trunc(double(T.LeftSpace) + t0 * double(T.PixelPS) / 1000 - double(T.StartX)));
  const double w = double(Trunc((t1 - t0) * double(T.PixelPS) / 1000));
  const double y0 = double(Trunc(double(T.TopSpace) + double(ATrack) * (double(T.TrackHeight) + double(T.TrackSpace)) +
                                 double(T.TrackSpace) - double(T.StartY)));
  // The half pixel puts the edges on pixel centres, where a line one pixel wide stays sharp. The
  // example above gives 200.5 to 350.5.
  return {float(x0 + 0.5), float(y0 + 0.5), float(x0 + 0.5 + w), float(y0 + 0.5 + double(T.TrackHeight))};
}

void FillPath(const ID2D1Geometry& G, const ID2D1Brush& B) {
  if (G && B) D2DContext->FillGeometry(G, B);
}

// The bars' labels laid out once and kept between repaints of the timeline (shaping the text is
// most of a bar's cost). The timeline paints on the main thread only; the entry holds its format,
// so a key's format address cannot come back for another format.
struct TBarLabel {
  IDWriteTextFormat Format;
  IDWriteTextLayout Layout;
};

IDWriteTextLayout BarLabelLayout(const QString& AText, const IDWriteTextFormat& AFormat, float AWidth, float AHeight,
                                 bool AAtTop) {
  auto make = [&]() -> IDWriteTextLayout {
    IDWriteTextLayout layout = DWriteFactory->CreateTextLayout(AText, AFormat, AWidth, AHeight);
    if (layout)
      layout->SetParagraphAlignment(AAtTop ? DWRITE_PARAGRAPH_ALIGNMENT_NEAR : DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    return layout;
  };
  // The cache has no lock, so a call from another thread, or one without an application object,
  // gets a layout of its own.
  if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
    return make();
  static QHash<QString, TBarLabel> cache;
  // Whatever shapes the layout must be in the key. The text comes last, so a bar character inside
  // it cannot be mistaken for a separator. The layout is shared with later repaints, so callers
  // must not alter it.
  const QString key = QStringLiteral("%1|%2|%3|%4|")
                          .arg(quintptr(AFormat.get()))
                          .arg(double(AWidth))
                          .arg(double(AHeight))
                          .arg(AAtTop ? 1 : 0) +
                      AText;
  const auto it = cache.constFind(key);
  if (it != cache.constEnd()) return it->Layout;
  // the labels of a few projects' views at most
  if (cache.size() > 4096) cache.clear();
  IDWriteTextLayout layout = make();
  // A failed layout is not stored, so the next repaint tries again.
  if (layout) cache.insert(key, {AFormat, layout});
  return layout;
}

}  // namespace

void TKObject::PaintOnTimeline(bool AMouseOver) {
  TKTimelineView* tl = EditorView.Timeline;
  if (!tl || !D2DContext) return;
  const TKTimelineView& T = *tl;
  IKPaintModels* m = PaintModelsOrNull();
  const bool selected = FProject && FProject->SelectedObject == this;
  // Stored before the mouse-over exit, so the hit test has the current rectangle after either kind
  // of call.
  rectTimeline = SpanRect(T, FTrack, FTimeStart, FTimeEnd);
  const TD2D_RECT_F bar = rectTimeline;
  const D2D1_ROUNDED_RECT rounded{bar, 3, 3};
  if (AMouseOver) {
    if (!selected) D2DContext->DrawRoundedRectangle(rounded, T.m_brush_front, 0.5f);
    return;
  }
  {
    const ID2D1Brush fill = GetVideoAction() != 0 ? T.m_brush_stop : T.m_brush_object;
    // Selection outranks multiple selection, here and in the edge width.
    const ID2D1Brush edge = selected ? T.m_brush_front : FMultiSelect ? T.m_brush_selected : T.m_brush_back;
    const float edgeWidth = selected ? 0.5f : FMultiSelect ? 1 : 0.25f;
    const float w = bar.right - bar.left, h = bar.bottom - bar.top;
    // the fill and the edge apart: each copy then blends as its own painting did
    const auto f = TKTimelineSprites::BrushKey(fill), e = TKTimelineSprites::BrushKey(edge);
    // The first number of the key separates the kinds of drawing: 1 is the fill, 6 the edge and 2
    // the label. Whatever the lambda draws with, such as size, brush and edge width, must also be
    // in the key, or different drawings would share one sprite.
    TimelineSprites().Draw(*D2DContext, QString(), nullptr, {1, w, h, f[0], f[1], f[2], f[3], 0, 0, 0, 0, 0},
                           {bar.left, bar.top}, {w, h}, 2, [&](TD2DDeviceContext& C, D2D1_POINT_2F o) {
                             C.FillRoundedRectangle({{o.x, o.y, o.x + w, o.y + h}, 3, 3}, fill);
                           });
    TimelineSprites().Draw(*D2DContext, QString(), nullptr, {6, w, h, e[0], e[1], e[2], e[3], edgeWidth, 0, 0, 0, 0},
                           {bar.left, bar.top}, {w, h}, 2, [&](TD2DDeviceContext& C, D2D1_POINT_2F o) {
                             C.DrawRoundedRectangle({{o.x, o.y, o.x + w, o.y + h}, 3, 3}, edge, edgeWidth);
                           });
  }
  PaintWaveForm();

  const ID2D1Brush markBrush = selected ? ID2D1Brush(T.m_brush_front) : ID2D1Brush(T.m_brush_back);
  // From here a is the free width and x its left end, starting with 3 pixels off each side. The in
  // transition and the thumbnail take their part from both, and the label gets the rest.
  double a = double(bar.right - bar.left) - 6;
  double x = double(bar.left) + 3;

  // In transition: a rising ramp.
  if (FTrIn && FTrIn->GetChecked() && m) {
    // Stored even if the ramp is then left out for lack of room, so the transition's edge can
    // still be dragged.
    rectTrIn = SpanRect(T, FTrack, FTimeStart, double(FTimeStart) + m->TransitionDuration(FTrIn.get()));
    const TD2D_RECT_F r = rectTrIn;
    const float w = r.right - r.left, h = r.bottom - r.top;
    if (w < a && D2DFactory) {
      ID2D1PathGeometry path = D2DFactory->CreatePathGeometry();
      ID2D1GeometrySink sink = path->Open();
      sink->BeginFigure({r.left, r.bottom - 2});
      // The first control point is the start itself and the second lies low at three quarters of
      // the width, so the curve stays low and climbs late.
      sink->AddBezier({{r.left, r.bottom - 2}, {r.left + 0.75f * w, r.bottom - h / 6}, {r.right, r.top + 2}});
      sink->AddLine({r.right, r.bottom - 2});
      sink->EndFigure(D2D1_FIGURE_END_CLOSED);
      sink->Close();
      FillPath(path, markBrush);
      a -= w;
      x = double(r.right) + 3;
    }
  } else {
    // Moves the edge far off the view, so that the hit test cannot find a transition that is not
    // shown. That test reads just the right edge here, and the left edge of the out transition.
    rectTrIn.right = -10000;
  }

  // Thumbnail: the object as the scene drew it last; a clip the scene has not drawn yet (a project
  // just opened with the playhead elsewhere) shows the picture of its media.
  // A wide picture (a line of text, a caption) shows its left part, at most two track heights wide,
  // and only where it leaves the label room: the label's room shrinks only by what is drawn.
  if (const ID2D1Bitmap1 thumb = selected ? ID2D1Bitmap1() : BarThumbnail()) {
    const D2D1_SIZE_U px = thumb->GetPixelSize();
    const double th = double(T.TrackHeight) - 6;
    if (px.height > 0 && px.width > 0 && th > 0) {
      const double k = th / double(px.height);
      // With a track height of 46 the picture is 40 high. A bitmap of 400 by 200 has k 0.2 and is
      // drawn 80 wide; one of 2000 by 200 would be 400 wide and is limited to 92.
      const double tw = std::min(double(Round(double(px.width) * k)), 2 * double(T.TrackHeight));
      if (tw >= 1 && tw + 2 < a) {
        const D2D1_RECT_F dest{float(x), bar.top + 3, float(x + tw), bar.bottom - 3};
        // The limited width is turned back into bitmap pixels, so the picture is cut and not
        // squeezed: 92 / 0.2 takes the left 460 of 2000 pixels.
        const D2D1_RECT_F source{0, 0, float(std::min(double(px.width), tw / k)), float(px.height)};
        D2DContext->DrawBitmap(thumb, &dest, 0.75f, D2D1_INTERPOLATION_MODE_LINEAR, &source);
        a -= tw + 2;
        x += tw + 2;
      }
    }
  }

  // Label.
  if (a > 10 && T.m_object_textFormat && T.m_ruler_textFormat && DWriteFactory && T.m_brush_back) {
    // The selected bar keeps its name too, brighter, so that the user sees which object the panel shows.
    const bool atTop = FObjectType == otAudio || FObjectType == otAudioTTS;
    // Text objects show their content instead of their name.
    QString text = FObjectName;
    if (FObjectType == otText || FObjectType == otCaption)
      text = GetText();
    else if (FObjectType == otAudioTTS)
      text = QStringLiteral("TTS: ") + GetText();
    const D2D1_RECT_F clip{float(x), bar.top, float(x + a), bar.bottom - 2};
    IDWriteTextLayout layout =
        BarLabelLayout(text, T.m_object_textFormat, clip.right - clip.left, clip.bottom - clip.top, atTop);
    if (layout) {
      const ID2D1Brush brush = selected && T.m_brush_front ? T.m_brush_front : T.m_brush_back;
      const float w = clip.right - clip.left, h = clip.bottom - clip.top;
      // the ink ends with the text, however long the bar
      DWRITE_TEXT_METRICS metrics;
      layout->GetMetrics(&metrics);
      const float size = T.m_object_textFormat->GetFontSize();
      // The copy is as wide as the text plus one font size, not as the bar: text of 80 at size 12
      // needs 92 pixels even in a bar with 2000 free. It does not exceed the label's room.
      const float inkW = std::min(w, std::max(0.f, metrics.left + metrics.widthIncludingTrailingWhitespace) + size);
      const auto b = TKTimelineSprites::BrushKey(brush);
      // The full width stays in the key although the copy is narrower, because the layout was made
      // for that width and the lambda clips to it.
      const TKTimelineSprites::TParams key{2, w, h, atTop ? 1.f : 0.f, b[0], b[1], b[2], b[3], 0, 0, 0, 0};
      TimelineSprites().Draw(*D2DContext, text, T.m_object_textFormat, key, {clip.left, clip.top}, {inkW, h}, 1,
                             [&](TD2DDeviceContext& C, D2D1_POINT_2F o) {
                               TD2DSimpleTextRenderer renderer(C, brush);
                               C.PushAxisAlignedClip({o.x, o.y, o.x + w, o.y + h});
                               layout->Draw(nullptr, &renderer, o.x, o.y);
                               C.PopAxisAlignedClip();
                             });
    }
  }

  // Out transition: a falling ramp, whatever the room.
  if (FTrOut && FTrOut->GetChecked() && m) {
    // Drawn after the label and without reducing a, so the ramp can lie over the end of the text.
    rectTrOut = SpanRect(T, FTrack, double(FTimeEnd) - m->TransitionDuration(FTrOut.get()), FTimeEnd);
    const TD2D_RECT_F r = rectTrOut;
    const float w = r.right - r.left, h = r.bottom - r.top;
    if (D2DFactory) {
      ID2D1PathGeometry path = D2DFactory->CreatePathGeometry();
      ID2D1GeometrySink sink = path->Open();
      sink->BeginFigure({r.left, r.bottom - 2});
      sink->AddLine({r.left, r.top + 2});
      sink->AddBezier({{r.left, r.top + 2}, {r.left + 0.25f * w, r.bottom - h / 6}, {r.right, r.bottom - 2}});
      sink->AddLine({r.right, r.bottom - 2});
      sink->EndFigure(D2D1_FIGURE_END_CLOSED);
      sink->Close();
      FillPath(path, markBrush);
    }
  } else {
    rectTrOut.left = -10000;
  }

  // Keyframe animations: brackets, and a bow tie when there is room.
  for (size_t i = 1; i < FTransformations.size(); ++i) {
    TKTransformation& k = FTransformations[i];
    // An animation ends at its keyframe's Time: Time 2000 with duration 500 in an object at 1000
    // covers 2500 to 3000. The rectangle is kept in the keyframe for the hit test.
    k.rectTransf = SpanRect(T, FTrack, double(FTimeStart) + k.Time - k.AnimateDuration, double(FTimeStart) + k.Time);
    const TD2D_RECT_F r = k.rectTransf;
    D2DContext->DrawLine({r.left, r.top + 2}, {r.left, r.bottom - 2}, markBrush, 1);
    D2DContext->DrawLine({r.right, r.top + 2}, {r.right, r.bottom - 2}, markBrush, 1);
    D2DContext->DrawLine({r.left, r.top + 2}, {r.left + 4, r.top + 2}, markBrush, 1);
    D2DContext->DrawLine({r.left, r.bottom - 2}, {r.left + 4, r.bottom - 2}, markBrush, 1);
    D2DContext->DrawLine({r.right, r.top + 2}, {r.right - 4, r.top + 2}, markBrush, 1);
    D2DContext->DrawLine({r.right, r.bottom - 2}, {r.right - 4, r.bottom - 2}, markBrush, 1);
    // The tie is 14 pixels wide, so 16 leaves at least one pixel for the line on each side.
    if (r.right - r.left >= 16) {
      const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
      const D2D1_RECT_F box{cx - 7, cy - 7, cx + 7, cy + 7};
      D2DContext->DrawLine({r.left, cy}, {box.left, cy}, markBrush, 1);
      D2DContext->DrawLine({box.right, cy}, {r.right, cy}, markBrush, 1);
      const D2D1_POINT_2F tie[6] = {{box.left, box.bottom}, {box.left, box.top},     {cx, cy - 1},
                                    {box.right, box.top},   {box.right, box.bottom}, {cx, cy + 1}};
      // Shows the animation last hit, and so the one that the keyframe drags will change.
      const bool hit = selected && int(i) == hitTransfIndex;
      FillPath(Polygon(tie, 6), hit ? ID2D1Brush(T.m_brush_selected) : markBrush);
    }
  }

  // The span of the keyframe the property panel shows.
  if (selected && LastIndexShowProperties >= 0 && LastIndexShowProperties < int(FTransformations.size())) {
    const size_t k = size_t(LastIndexShowProperties);
    const double t0 = double(FTimeStart) + FTransformations[k].Time;
    // A keyframe holds until the animation to the next one starts, and the last holds to the end
    // of the object. In an object at 0 with the next Time 3000 and duration 500, the frame ends at
    // 2500.
    const double t1 = k + 1 == FTransformations.size()
                          ? double(FTimeEnd)
                          : double(FTimeStart) + FTransformations[k + 1].Time - FTransformations[k + 1].AnimateDuration;
    D2DContext->DrawRectangle(SpanRect(T, FTrack, t0, t1), T.m_brush_selected, 1);
  }

  // Where a video's media ends or repeats.
  if (FObjectType == otVideo || FObjectType == otScreenRecorder) {
    const double L = double(FMediaEnd) - FMediaStart;
    // The time at which the media has played once. An object from 1000 to 8000 with 3000 ms of
    // media gets its first line at 4000 and, when looping, another at 7000.
    const double u = double(FTimeStart) + L;
    if (FTimeStart < u && u < FTimeEnd) {
      auto endLine = [&](double t) {
        const float lx = SpanRect(T, FTrack, t, t).left;
        D2DContext->DrawLine({lx, bar.top + 2}, {lx, bar.bottom - 2}, T.m_brush_back, 1, T.m_end_strokeStyle);
      };
      endLine(u);
      if (LoopAnimation) {
        // The loop advances by L, so it would not end with a length of 0.
        if (L > 0)
          for (double t = u + L; t < FTimeEnd; t += L) endLine(t);
      } else {
        const TD2D_RECT_F r = SpanRect(T, FTrack, u, FTimeEnd);
        // The circle is 14 pixels wide, so the pause sign is left out where it would not fit.
        if (r.right - r.left > 14) {
          const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
          D2DContext->DrawEllipse({{cx, cy}, 7, 7}, T.m_brush_back, 1);
          D2DContext->DrawLine({cx - 2, cy - 3}, {cx - 2, cy + 3}, T.m_brush_back, 2);
          D2DContext->DrawLine({cx + 2, cy - 3}, {cx + 2, cy + 3}, T.m_brush_back, 2);
          D2DContext->DrawLine({r.left, cy}, {cx - 7, cy}, T.m_brush_back, 1, T.m_end_strokeStyle);
          D2DContext->DrawLine({cx + 7, cy}, {r.right, cy}, T.m_brush_back, 1, T.m_end_strokeStyle);
        }
      }
    } else if (T.FramePS > 0 && u > double(FTimeEnd) + 1000.0 / double(T.FramePS)) {
      const TD2D_RECT_F r = SpanRect(T, FTrack, double(Trunc(double(FTimeEnd) - 2000.0 / double(T.FramePS))), FTimeEnd);
      const D2D1_POINT_2F tri[3] = {{r.left, r.bottom - 4}, {r.left, r.top + 4}, {r.right, (r.top + r.bottom) / 2}};
      FillPath(Polygon(tri, 3), T.m_brush_back);
    }
  }

  // Mouse clicks of a screen recording.
  if (FObjectType == otScreenRecorder && EditorView.CursorClicks) {
    const std::vector<int32_t> clicks = EditorView.CursorClicks(this);
    if (!clicks.empty()) {
      // Clicks are in media time, so the object's end is converted to it: FMediaStart 2000 and a
      // bar of 5000 ms give 7000, or FMediaEnd if that comes first.
      const int64_t last = std::min<int64_t>(int64_t(FMediaStart) + FTimeEnd - FTimeStart, FMediaEnd);
      const float cy = (bar.top + bar.bottom) / 2;
      // The binary search needs the clicks in ascending order, and the loop relies on the same
      // order to stop at the first one past the end.
      for (auto it = std::lower_bound(clicks.begin(), clicks.end(), FMediaStart); it != clicks.end() && *it <= last;
           ++it) {
        // Back from media time to project time: a click at 2500 with FMediaStart 2000 in an object
        // at 10000 lands at 10500. The second time is 0 because just the left edge is used.
        const float cx = SpanRect(T, FTrack, double(*it) - FMediaStart + FTimeStart, 0).left;
        if (cx > 0 && cx < T.Width) D2DContext->FillEllipse({{cx, cy}, 4, 4}, T.m_brush_back);
      }
    }
  }
}

TKHitTimeline TKObject::TestHitOnTimeline(int X, int Y) {
  constexpr float Zone = 3;
  const TD2D_RECT_F& b = rectTimeline;
  const float x = float(X), y = float(Y);
  auto near = [&](float AEdge) { return x > AEdge - Zone && x < AEdge + Zone; };
  // The inside of the bar is tested first, so the resize zones below begin at the bar's edge and
  // reach outwards. With the left edge at 200.5, X from 198 to 200 resizes and 201 is already
  // inside.
  if (b.left < x && x < b.right && b.top < y && y < b.bottom) {
    // Transition edges come before the animations, so they win where the two overlap.
    if (near(rectTrIn.right)) return htTrIn;
    if (near(rectTrOut.left)) return htTrOut;
    for (size_t i = 1; i < FTransformations.size(); ++i) {
      const TD2D_RECT_F& r = FTransformations[i].rectTransf;
      TKHitTimeline hit = htNone;
      // The right edge is tested before the left, so an animation only a few pixels wide is taken
      // by its right edge and can be pulled longer.
      if (near(r.right))
        hit = htObjTransfRight;
      else if (near(r.left))
        hit = htObjTransfLeft;
      else if (r.left < x && x < r.right)
        hit = htObjTransf;
      if (hit != htNone) {
        // Set just when an animation is hit; a hit elsewhere keeps the former index. The first
        // match in list order wins.
        hitTransfIndex = int32_t(i);
        return hit;
      }
    }
    return htObject;
  }
  if (b.top < y && y < b.bottom && FCanResizeTimeline) {
    if (near(b.left)) return htObjectLeft;
    if (near(b.right)) return htObjectRight;
  }
  return htNone;
}
