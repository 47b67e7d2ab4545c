/*
 * Draws a project's time ruler, tracks, bars, playhead, end tag and selected range, and turns
 * mouse input on them into edits with undo. Paint first fills FView, the copy of scale and brushes
 * that objects read through EditorView, and on the way stores the hit rectangles that TestHit
 * later checks, so the mouse works on what was last painted. A press picks a zone in hit, moves go
 * through Drag as steps from hitTime, and the release closes the undo gesture. Callbacks, where
 * set, take over moving the playhead and selecting objects.
 */
#include "editor/UKTimeline.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "foundation/UKScreen.h"
#include "foundation/UKStyle.h"
#include "foundation/UKTimeTexts.h"
#include "model/UKObject.h"
#include "model/UKProject.h"
#include "model/UKTimelineSprites.h"

namespace {

ID2D1SolidColorBrush Brush(const D2D1_COLOR_F& AColor) {
  if (!D2DContext) return nullptr;
  return D2DContext->CreateSolidColorBrush(AColor);
}

// A colour of the look (a system colour) or a plain 0xRRGGBB one, at an opacity.
D2D1_COLOR_F StyleColorF(TColor AColor, float AOpacity) {
  const QColor c = TColorToQColor(AColor);
  return {float(c.redF()), float(c.greenF()), float(c.blueF()), AOpacity};
}

// The paragraph alignment centres text vertically in its box, AAlign places it horizontally.
// Without wrapping a label wider than its box stays on one line and runs out of the box.
IDWriteTextFormat TextFormat(float ASize, DWRITE_TEXT_ALIGNMENT AAlign) {
  if (!DWriteFactory) return nullptr;
  IDWriteTextFormat f =
      DWriteFactory->CreateTextFormat(QStringLiteral("Segoe UI"), nullptr, 400, 0, 5, ASize, QStringLiteral("en-us"));
  if (!f) return nullptr;
  f->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
  f->SetTextAlignment(AAlign);
  f->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  return f;
}

// The edges count as inside, so neighbouring zones that share an edge both match there and the
// order of the tests in TestHit decides.
bool Inside(const D2D1_RECT_F& R, int X, int Y) { return R.left <= X && X <= R.right && R.top <= Y && Y <= R.bottom; }

// Stands for a zone that is not on screen. Points within the widget start at 0, so none of them
// falls in it.
constexpr D2D1_RECT_F NoRect{-1, -1, -1, -1};

// Relies on the order of the TKHitTimeline values: a zone added between these two counts as part
// of an object and then selects it on a press.
bool IsObjectZone(TKHitTimeline AHit) { return AHit >= htObjectLeft && AHit <= htObjTransfRight; }

}  // namespace

TKTimeline::TKTimeline(QWidget* AOwner)
    : TKCustomControl(AOwner), TrackHeight(ScalePPI(28)), TopSpace(ScalePPI(30)), LeftSpace(ScalePPI(17)) {
  setObjectName(QStringLiteral("Timeline"));
  resize(100, 100);
  // Without tracking, moves arrive only while a button is held, and the cursor and the object
  // under the mouse would not follow a plain hover.
  setMouseTracking(true);
  setToolTip(QString());
  m_ruler_brush = Brush(ColorF(0xFFFFFF, 1));
  m_ruler_textFormat = TextFormat(float(ScalePPI(10)), DWRITE_TEXT_ALIGNMENT_LEADING);
  m_plusminus_textFormat = TextFormat(9, DWRITE_TEXT_ALIGNMENT_CENTER);
  m_object_textFormat = TextFormat(float(ScalePPI(10)), DWRITE_TEXT_ALIGNMENT_LEADING);
  m_track_brush = Brush(ColorF(0x20262F, 1));
  m_playhead_brush = Brush(StyleColorF(clHighlight, 0.9f));
  m_selection_brush = Brush(StyleColorF(clHighlight, 0.2f));
  m_selection_line_brush = Brush(StyleColorF(clHighlight, 0.6f));
  if (D2DContext) {
    D2D1_STROKE_STYLE_PROPERTIES1 props;
    props.startCap = D2D1_CAP_STYLE_FLAT;
    props.endCap = D2D1_CAP_STYLE_FLAT;
    props.dashCap = D2D1_CAP_STYLE_ROUND;
    props.lineJoin = D2D1_LINE_JOIN_MITER;
    props.miterLimit = 10;
    props.dashStyle = D2D1_DASH_STYLE_CUSTOM;
    const float dashes[2] = {5, 5};
    m_end_strokeStyle = D2DContext->GetFactory()->CreateStrokeStyle(props, dashes, 2);
  }
  m_brush_object = Brush(StyleColorF(clBtnFace, 1));
  m_brush_front = Brush(StyleColorF(clBtnText, 0.8f));
  m_brush_back = Brush(StyleColorF(clBtnText, 0.5f));
  m_brush_wave = Brush(StyleColorF(clBtnText, 0.2f));
  m_brush_selected = Brush(StyleColorF(clHighlight, 1));
  m_brush_stop = Brush(ColorF(0xFF0000, 0.1f));
  m_brush_zoomsource = Brush(ColorF(0xFF0000, 0.7f));
  m_line_red = Brush(ColorF(0xFF0000, 0.8f));
  ClearSelection();
}

// EditorView outlives this widget, so its pointer to FView has to go. It is cleared only when it
// is this view's, as another timeline may have painted since.
TKTimeline::~TKTimeline() {
  if (EditorView.Timeline == &FView) EditorView.Timeline = nullptr;
  HelperLines.clear();
}

// The old project must still exist here, since its open gesture is ended and its hover object
// dropped. hitObject belongs to the old project, so it is reset together with the drag. Passing
// the same project again leaves its gesture alone but still cancels the drag and the range.
void TKTimeline::SetProject(TKProject* AValue) {
  if (FProject && FProject != AValue) {
    if (FProject->MouseOverObject) FProject->MouseOverObject = nullptr;
    FProject->History_EndGesture();
  }
  FProject = AValue;
  drag = false;
  hit = htNone;
  hitObject = nullptr;
  ClearHelperLines();
  ClearSelection();
  update();
}

// A value of -1 means no range. The rectangle is cleared too because the hit tests read it before
// the next paint would renew it.
void TKTimeline::ClearSelection() {
  SelectionStart = -1;
  SelectionEnd = -1;
  rectHitSelection = NoRect;
}

// A time is kept once, so two edges that meet at the same time give one line instead of two drawn
// over each other.
void TKTimeline::AddNewHelperLine(int ATime) {
  if (std::find(HelperLines.begin(), HelperLines.end(), ATime) == HelperLines.end()) HelperLines.push_back(ATime);
}

bool TKTimeline::ClearHelperLines() {
  const bool any = !HelperLines.empty();
  HelperLines.clear();
  return any;
}

// Refreshes the copy that objects read, and has to be called again whenever a field it copies
// matters before the next paint. MovingPlayhead is such a value: MouseDown and MouseUp call this
// right after changing the drag.
TKTimelineView* TKTimeline::View() {
  FView.FramePS = float(FramePS);
  FView.PixelPS = float(PixelPS);
  FView.LeftSpace = float(LeftSpace);
  FView.TopSpace = float(TopSpace);
  FView.TrackHeight = float(TrackHeight);
  FView.TrackSpace = float(TrackSpace);
  // The product is taken in 64 bits: 100 pixels per second at 30,000,000 ms is 3,000,000,000, more
  // than an int holds.
  FView.StartX = float(double(int64_t(PixelPS) * StartTime) / 1000);
  FView.StartY = StartY;
  FView.Width = width();
  FView.PixelPF = PixelPF;
  FView.PlayHead = PlayHead;
  FView.MovingPlayhead = MovingPlayhead();
  FView.m_brush_object = m_brush_object;
  FView.m_brush_stop = m_brush_stop;
  FView.m_brush_front = m_brush_front;
  FView.m_brush_back = m_brush_back;
  FView.m_brush_wave = m_brush_wave;
  FView.m_brush_selected = m_brush_selected;
  FView.m_brush_zoomsource = m_brush_zoomsource;
  FView.m_line_red = m_line_red;
  FView.m_end_strokeStyle = m_end_strokeStyle;
  FView.m_ruler_textFormat = m_ruler_textFormat;
  FView.m_object_textFormat = m_object_textFormat;
  return &FView;
}

// ---- coordinates ----

double TKTimeline::TimeToX(double ATime) const { return LeftSpace + (ATime - StartTime) * PixelPS / 1000; }

// The inverse of TimeToX, snapped to a frame. With LeftSpace 17, PixelPS 100 and StartTime 2000, X
// 67 gives 50 * 1000 / 100 + 2000 = 2500 ms before snapping. X left of the margin gives times
// before StartTime, even negative ones, so callers limit the result themselves.
int TKTimeline::XToTime(int X) const {
  const int pps = PixelPS > 0 ? PixelPS : 1;
  const int64_t t = Round(double(X - LeftSpace) * 1000 / pps) + StartTime;
  // Half the int range leaves room for the snapping and for differences between two such times
  // without overflow.
  return SnapToFrame(int(std::clamp<int64_t>(t, INT32_MIN / 2, INT32_MAX / 2)));
}

// Reverses the track positions used in Paint. With TopSpace 30, TrackSpace 2, TrackHeight 28 and
// no scrolling, Y 95 gives 63 / 30, which is track 2. The gap below a track counts as that track.
// The result is not limited to existing tracks.
int TKTimeline::YToTrack(int Y) const {
  return Div(Y + int(Round(StartY)) - TopSpace - TrackSpace, TrackHeight + TrackSpace);
}

// The widget can be taller than the area that shows it. The grip and the end tag are placed by
// this height, the lines by the full one.
int TKTimeline::VisibleHeight() const { return VisibleArea ? VisibleArea->height() : height(); }

bool TKTimeline::PlayerRunning() const { return OnPlayerRunning && OnPlayerRunning(); }

// ---- painting ----

void TKTimeline::DrawText(const QString& AText, const IDWriteTextFormat& AFormat, const D2D1_RECT_F& ARect,
                          const ID2D1Brush& ABrush, bool ACache) {
  if (!DWriteFactory || !AFormat || !ABrush) return;
  const float w = ARect.right - ARect.left, h = ARect.bottom - ARect.top;
  const auto b = TKTimelineSprites::BrushKey(ABrush);
  // The key holds what changes the look of the text besides its string and format: box size and
  // brush. The leading 3 keeps it apart from the end line's key, which starts with 4, and the
  // helper lines' key, which starts with 5.
  const TKTimelineSprites::TParams key{3, w, h, b[0], b[1], b[2], b[3], 0, 0, 0, 0, 0};
  // the text is not clipped to its box: a line's height of room around it
  const float margin = AFormat->GetFontSize();
  TimelineSprites().Draw(*D2DContext, AText, AFormat, key, {ARect.left, ARect.top}, {w, h}, margin,
                         [&](TD2DDeviceContext& C, D2D1_POINT_2F o) {
                           IDWriteTextLayout layout;
                           if (ACache) layout = FLabels.value(AText);
                           // FLabels is keyed by the text alone, so a layout made for another box
                           // size is replaced here. The format is not compared: texts drawn with
                           // ACache must share one format, as the ruler labels do.
                           if (!layout || layout->GetMaxWidth() != w || layout->GetMaxHeight() != h) {
                             layout = DWriteFactory->CreateTextLayout(AText, AFormat, w, h);
                             if (!layout) return;
                             if (ACache) {
                               // the labels of a few views at most
                               if (FLabels.size() > 512) FLabels.clear();
                               FLabels.insert(AText, layout);
                             }
                           }
                           TD2DSimpleTextRenderer renderer(C, ABrush);
                           layout->Draw(nullptr, &renderer, o.x, o.y);
                         });
}

// The order matters: View comes before the objects paint, PaintRuler gathers the labels that
// PaintRulerLabels draws later, and the playhead follows after the clip is lifted so that it can
// reach into the ruler. The caller's transform is put back before FOnPaint runs.
void TKTimeline::Paint() {
  if (!D2DContext) return;
  View();
  D2D1_MATRIX_3X2_F saved;
  D2DContext->GetTransform(&saved);
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
  D2DContext->Clear(ColorF(0x2B333E, 1));
  PaintRuler();
  const float W = float(width()), H = float(height());
  // tracks, bars and the range never cover the ruler or the left margin
  D2DContext->PushAxisAlignedClip({float(LeftSpace) - 0.5f, float(TopSpace) - 0.5f, W + 0.5f, H},
                                  D2D1_ANTIALIAS_MODE_ALIASED);
  const int sy = int(Round(StartY));
  for (int i = 0; i < NrTracks; ++i) {
    const float y = float((TrackHeight + TrackSpace) * i + TopSpace + TrackSpace - sy);
    // Skips tracks scrolled out of sight. A track that shows only partly is still drawn, and the
    // clip cuts it at the ruler.
    if (y > H || y + TrackHeight < 0) continue;
    D2DContext->FillRectangle({float(LeftSpace), y, W, y + float(TrackHeight)}, m_track_brush);
  }
  if (FProject) {
    EditorView.Timeline = &FView;
    FProject->PaintOnTimeline(false);
    // The object under the mouse is painted a second time, over its neighbours. It may have been
    // deleted since the last move, hence the check that it is live, and the project itself was
    // already painted above.
    if (FProject->MouseOverObject && FProject->IsLiveObject(FProject->MouseOverObject) &&
        FProject->MouseOverObject != FProject)
      FProject->MouseOverObject->PaintOnTimeline(true);
  }
  PaintSelection();
  D2DContext->PopAxisAlignedClip();
  PaintPlayhead();
  PaintRulerLabels();
  PaintEnd();
  PaintHelperLines();
  D2DContext->SetTransform(saved);
  if (FOnPaint) FOnPaint(this);
}

void TKTimeline::PaintRuler() {
  StartX = float(double(int64_t(PixelPS) * StartTime) / 1000);
  const float u = float(ScalePPI(5));
  const float W = float(width());
  const float base = float(TopSpace) - 2;
  D2DContext->FillRectangle({float(LeftSpace), base, W, float(TopSpace)}, m_track_brush);
  // the ticks go to the painter as one path, the labels after them
  ID2D1PathGeometry ticks = D2DFactory ? D2DFactory->CreatePathGeometry() : nullptr;
  ID2D1GeometrySink sink = ticks ? ticks->Open() : nullptr;
  // Adds to the shared path when there is one, and otherwise draws the tick at once, so the ruler
  // also appears without a path geometry.
  auto tick = [&](float x, float h) {
    if (sink) {
      sink->BeginFigure({x, base}, D2D1_FIGURE_BEGIN_HOLLOW);
      sink->AddLine({x, base - h});
      sink->EndFigure(D2D1_FIGURE_END_OPEN);
    } else {
      D2DContext->DrawLine({x, base}, {x, base - h}, m_ruler_brush, 0.25f);
    }
  };
  std::vector<std::pair<float, int>>& labels = FRulerLabels;
  labels.clear();
  const int F = FramePS > 0 ? FramePS : 30;
  const int every = RulerLabelSeconds();
  // With at least one pixel per frame the ticks follow frames. At PixelPF 2, PixelPS 60 and
  // StartTime 1000, StartX is 60 and the first frame f is 30. A full second gets the tallest tick,
  // a tenth frame a middle one, other frames a short one.
  if (PixelPF >= 1) {
    const int n = (width() - LeftSpace) / PixelPF;
    const int f = int(Round(double(StartX) / PixelPF));
    for (int i = 0; i <= n; ++i) {
      const int frame = f + i;
      const bool ten = frame % 10 == 0, second = frame % F == 0;
      // At one pixel per frame single ticks would merge into a solid bar, so only tenth frames and
      // full seconds remain.
      if (PixelPF == 1 && !ten && !second) continue;
      const float x = float(LeftSpace) + 0.5f + float(i) * float(PixelPF);
      tick(x, second ? 3 * u : ten ? 2 * u : u);
      if (second && frame % (every * F) == 0) labels.emplace_back(x, frame);
    }
  } else {
    // A tick every 6 s and a label every minute, laid on the times themselves: the view may start
    // anywhere (the scroll bar moves by frames), and the ticks scroll with the tracks.
    const double pps = PixelPS > 0 ? PixelPS : 1;
    // The first multiple of 6 seconds at or after the left edge: StartTime 7000 gives ceil(1.17) *
    // 6 = 12 s.
    const int64_t first = int64_t(std::ceil(double(StartTime) / 6000)) * 6;
    const double right = double(StartTime) / 1000 + double(width() - LeftSpace) / pps;
    for (int64_t sec = std::max<int64_t>(first, 0); double(sec) <= right; sec += 6) {
      const bool minute = sec % 60 == 0;
      const float x = float(TimeToX(double(sec) * 1000)) + 0.5f;
      tick(x, minute ? 3 * u : u);
      // Labels are stored as frame numbers in both branches, so a time whose frame number does not
      // fit an int gets its tick but no label.
      if (sec % every == 0 && sec * F <= INT32_MAX) labels.emplace_back(x, int(sec * F));
    }
  }
  if (sink) {
    sink->Close();
    D2DContext->DrawGeometry(ticks, m_ruler_brush, 0.25f);
  }
}

// Picks the shortest listed interval whose labels lie at least 48 scaled pixels apart. At 96 DPI
// with PixelPF 1 and PixelPS 30, 2 s gives 60 pixels and is taken; with PixelPF 0 and PixelPS 1 it
// is 60 s. The values from 60 up are multiples of a minute, so they fall on the tall ticks of the
// zoomed-out ruler.
int TKTimeline::RulerLabelSeconds() const {
  // the least the zoom labels (as it ticks), else the next interval whose labels leave a gap
  const int least = PixelPF >= 2 ? 1 : PixelPF == 1 ? 2 : 60;
  const double room = ScalePPI(48), pps = PixelPS > 0 ? PixelPS : 1;
  for (const int s : {1, 2, 5, 10, 30, 60, 120, 300, 600, 1200, 1800, 3600})
    if (s >= least && double(s) * pps >= room) return s;
  return 3600;
}

void TKTimeline::PaintRulerLabels() {
  const float labelW = float(ScalePPI(40)), labelH = float(ScalePPI(10));
  for (const auto& [x, frame] : FRulerLabels)
    DrawText(FormatDurationShort(frame, FramePS), m_ruler_textFormat, {x, 0, x + labelW, labelH}, m_ruler_brush, true);
}

// The three hit zones are cleared first, so that a playhead left of the view, or a grip that is
// not drawn, cannot be caught by the mouse at its old place.
void TKTimeline::PaintPlayhead() {
  rectHitPlayhead = NoRect;
  rectHitLinePlayhead = NoRect;
  rectHitPlusMinus = NoRect;
  if (PlayHead < StartTime || !D2DFactory) return;
  const float x = float(TimeToX(PlayHead)) + 0.5f, h = float(PlayheadWidth) / 2;
  const float H = float(height());
  ID2D1PathGeometry path = D2DFactory->CreatePathGeometry();
  if (ID2D1GeometrySink sink = path ? path->Open() : nullptr) {
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    const D2D1_POINT_2F pts[4] = {{x + h, 0}, {x + h, 3 * h}, {x, 4 * h}, {x - h, 3 * h}};
    sink->BeginFigure({x - h, 0}, D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLines(pts, 4);
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    sink->Close();
    D2DContext->FillGeometry(path, m_playhead_brush);
  }
  rectHitPlayhead = {x - h, 0, x + h, 4 * h};
  D2DContext->DrawLine({x, 4 * h - 1}, {x, H}, m_playhead_brush, 1);
  rectHitLinePlayhead = {x - 3, float(TopSpace), x + 3, H};
  // While playing or dragging the playhead the grip is left out, and its cleared rectangle keeps
  // it from being hit.
  if (PlayerRunning() || MovingPlayhead()) return;
  const float V = float(VisibleHeight()), s = float(ScalePPI(17));
  // Placed up from the bottom of the visible area: with V 300 and s 17 the grip spans 263 to 280.
  rectHitPlusMinus = {x, V - s - 20, x + 20, V - s - 3};
  D2DContext->FillRoundedRectangle({rectHitPlusMinus, 3, 3}, m_playhead_brush);
  DrawText(QStringLiteral("|||"), m_plusminus_textFormat, rectHitPlusMinus, m_ruler_brush, false);
}

// Like the playhead, the end tag clears its hit zone first, so an end scrolled off to the left
// cannot be dragged.
void TKTimeline::PaintEnd() {
  rectHitEnd = NoRect;
  if (!FProject || FProject->TimeEnd() < StartTime) return;
  const float x = float(TimeToX(FProject->TimeEnd()));
  const float V = float(VisibleHeight()) / 2;
  rectHitEnd = {x, V, x + float(ScalePPI(30)), V + float(ScalePPI(20))};
  D2DContext->DrawRoundedRectangle({rectHitEnd, 3, 3}, m_playhead_brush, 1);
  D2DContext->FillRoundedRectangle({rectHitEnd, 3, 3}, m_playhead_brush);
  DrawText(QStringLiteral("End"), m_ruler_textFormat, {x + float(ScalePPI(5)), V, rectHitEnd.right, rectHitEnd.bottom},
           m_ruler_brush, false);
  // a dashed line is laid dash by dash: kept as a sprite
  const float top = float(TopSpace) + 1, len = float(height()) - top;
  const auto b = TKTimelineSprites::BrushKey(m_playhead_brush);
  // The key holds the length and colour but no position, so scrolling leaves the key as it is
  // while a new widget height changes it.
  const TKTimelineSprites::TParams key{4, len, b[0], b[1], b[2], b[3], 0, 0, 0, 0, 0, 0};
  TimelineSprites().Draw(*D2DContext, QString(), nullptr, key, {x, top}, {0, len}, 2,
                         [&](TD2DDeviceContext& C, D2D1_POINT_2F o) {
                           C.DrawLine(o, {o.x, o.y + len}, m_playhead_brush, 1, m_end_strokeStyle);
                         });
}

// The range may be stored backwards, since a drag can pull one side past the other. Sorting here
// gives a rectangle with left <= right, which the hit tests count on.
void TKTimeline::PaintSelection() {
  if (SelectionStart < 0 || SelectionEnd < 0) {
    rectHitSelection = NoRect;
    return;
  }
  const float x1 = float(TimeToX(std::min(SelectionStart, SelectionEnd))) + 0.5f;
  const float x2 = float(TimeToX(std::max(SelectionStart, SelectionEnd))) + 0.5f;
  const float H = float(height());
  rectHitSelection = {x1, float(TopSpace), x2, H};
  D2DContext->FillRectangle(rectHitSelection, m_selection_brush);
  D2DContext->DrawLine({x1, float(TopSpace)}, {x1, H}, m_selection_line_brush, 1);
  D2DContext->DrawLine({x2, float(TopSpace)}, {x2, H}, m_selection_line_brush, 1);
}

void TKTimeline::PaintHelperLines() {
  const float top = float(TopSpace) - 17, len = float(height()) - top;
  const auto b = TKTimelineSprites::BrushKey(m_line_red);
  const TKTimelineSprites::TParams key{5, len, b[0], b[1], b[2], b[3], 0, 0, 0, 0, 0, 0};
  for (int t : HelperLines) {
    // Dropping the fraction puts the lines at the same offset within a pixel, which lets them
    // share one key whatever their time.
    const float x = float(Trunc(TimeToX(t))) + 0.5f;
    TimelineSprites().Draw(*D2DContext, QString(), nullptr, key, {x, top}, {0, len}, 2,
                           [&](TD2DDeviceContext& C, D2D1_POINT_2F o) {
                             C.DrawLine(o, {o.x, o.y + len}, m_line_red, 2);
                           });
  }
}

// Paint draws to whatever D2DContext targets, so the target is switched for the call and restored
// afterwards. The result is a null image when there is no bitmap or context. The copy is deep, so
// later painting does not alter it.
QImage TKTimeline::RenderToImage() {
  UpdateSwapChain();
  if (!TargetBitmap() || !D2DContext) return {};
  const ID2D1Image previous = D2DContext->GetTarget();
  D2DContext->SetTarget(TargetBitmap());
  D2DContext->BeginDraw();
  D2DContext->Clear({0, 0, 0, 0});
  Paint();
  D2DContext->EndDraw();
  D2DContext->SetTarget(previous);
  return TargetBitmap()->Image().copy();
}

// ---- the main window's part, or the plain one ----

void TKTimeline::SetPlayHead(int ATime) {
  if (OnSetPlayHead) {
    OnSetPlayHead(ATime);
    return;
  }
  PlayHead = SnapToFrame(ATime);
  if (FProject) FProject->SetTimePosition(PlayHead);
  update();
}

// A null AObject selects the project itself, so SelectedObject is not left null on this path.
void TKTimeline::SelectObject(TKObject* AObject, bool AUnSelect) {
  if (OnSelectObject) {
    OnSelectObject(AObject, AUnSelect);
  } else if (FProject) {
    if (AUnSelect) FProject->UnSelectAll();
    FProject->SelectedObject = AObject ? AObject : FProject;
  }
  update();
}

void TKTimeline::UpdateNameFrame() {
  if (OnUpdateNameFrame) OnUpdateNameFrame();
}

void TKTimeline::UpdateMAXTimelineHScrollbar() {
  if (OnUpdateMAXTimelineHScrollbar) OnUpdateMAXTimelineHScrollbar();
}

void TKTimeline::Guide(int ATime) {
  if (FProject) FProject->ComputeTimeLineHelperLines(ATime);
}

// Call it before changing the project's end, as it records the state to return to.
// FProjectRecorded makes further calls in the same drag do nothing until the next press resets it.
void TKTimeline::RecordProjectBaseline() {
  // Commands that move the project end record no step of it: the drag keeps where it stood, in
  // its own group, for its Undo to go back to.
  if (FProjectRecorded || !FProject) return;
  FProject->History_AddInsertDelete(FProject, undoInit, undoIncrement);
  FProjectRecorded = true;
}

// Scrolls only when the playhead is out of view, and returns whether it did. With 600 pixels of
// tracks, PixelPF 2 and 30 frames per second, w is 10000 ms. A playhead at 15000 then moves
// StartTime from 0 to 14500, half a second before it; one within the first w ms becomes StartTime
// itself.
bool TKTimeline::SetPlayHeadVisible() {
  const int64_t frames = PixelPF >= 1 ? (width() - LeftSpace) / PixelPF : int64_t(width() - LeftSpace) * 30;
  const int w = int(Trunc(double(frames) * 1000 / (FramePS > 0 ? FramePS : 30)));
  if (StartTime <= PlayHead && PlayHead <= StartTime + w) return false;
  StartTime = PlayHead > w && PlayHead - 500 >= 0 ? PlayHead - 500 : PlayHead;
  update();
  return true;
}

// ---- mouse ----

void TKTimeline::TestHit(Qt::KeyboardModifiers, int X, int Y) {
  if (!FProject) return;
  hit = htNone;
  hitObject = nullptr;
  hitTime = XToTime(X);
  const bool selection = SelectionStart >= 0 && SelectionEnd >= 0;
  if (Inside(rectHitPlayhead, X, Y)) {
    hit = htPlayhead;
  } else if (Inside(rectHitEnd, X, Y)) {
    hit = htEnd;
  } else if (Inside(rectHitPlusMinus, X, Y)) {
    hit = htPlusMinus;
  } else if (LeftSpace <= X && X <= width() && 0 <= Y && Y <= TopSpace) {
    hit = htRuler;
  } else {
    if (selection && TopSpace < Y && Y < height()) {
      const float x1 = rectHitSelection.left, x2 = rectHitSelection.right;
      // The range itself is tested before its edges, so the edge handles are the 3 pixels just
      // outside it.
      if (x1 <= X && X <= x2)
        hit = htSelection;
      else if (std::abs(X - x1) <= 3)
        hit = htSelectionStart;
      else if (std::abs(X - x2) <= 3)
        hit = htSelectionEnd;
      if (hit != htNone) return;
    }
    // Goes from the back of the list, so where objects overlap the later one wins, the same as for
    // the hover in MouseMove.
    for (auto it = FProject->Objects.rbegin(); it != FProject->Objects.rend(); ++it) {
      const TKHitTimeline h = (*it)->TestHitOnTimeline(X, Y);
      if (h == htNone) continue;
      hit = h;
      hitObject = it->get();
      return;
    }
    const D2D1_RECT_F& band = rectHitLinePlayhead;
    if (!selection && band.left <= X && X <= band.right && band.top < Y && Y < band.bottom) hit = htLinePlayhead;
  }
}

// The hit test runs for other buttons too, but only the left one opens an undo gesture and a drag.
// Pressing an empty spot also sets drag; Drag then has nothing to do for htNone.
void TKTimeline::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (!FProject) return;
  TestHit(Shift, X, Y);
  if (Button != Qt::LeftButton) return;
  FProject->History_BeginGesture();
  FProjectRecorded = false;
  drag = true;
  ClearHelperLines();
  const bool ctrl = Shift.testFlag(Qt::ControlModifier);
  if (hit == htRuler) {
    const int t = XToTime(X);
    // A press on the ruler past the project's end is ignored, not moved back to the end.
    if (t <= FProject->TimeEnd()) SetPlayHead(t);
  } else if ((hit == htPlayhead && ctrl) || hit == htLinePlayhead) {
    // a range starts at the playhead
    SelectionStart = PlayHead;
    SelectionEnd = PlayHead;
  } else if (IsObjectZone(hit) || hit == htSelectionStart || hit == htSelectionEnd) {
    SetPlayHead(XToTime(X));
  } else if (hit == htSelection) {
    if (SelectionStart >= 0) SetPlayHead(SelectionStart);
  }
  if (!ctrl) {
    if (IsObjectZone(hit))
      SelectObject(hitObject, true);
    else if (hit == htNone)
      SelectObject(nullptr, true);
  } else if (IsObjectZone(hit) && hitObject) {
    hitObject->SetMultiSelect(!hitObject->MultiSelect());
    FProject->UpdateMultiSelect();
    // Ctrl only toggles the object in the multiple selection; without this the next move would
    // drag it as well.
    drag = false;
  }
  if (hit == htNone) ClearSelection();
  // the selection handles ask whether the playhead is being dragged
  View();
  update();
}

// Guide lines are cleared on entry, so the ones seen belong to the current step. During a drag
// neither the hover object nor the cursor shape is looked up.
void TKTimeline::MouseMove(Qt::KeyboardModifiers Shift, int X, int Y) {
  if (!FProject) return;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  ClearHelperLines();
  const int t = XToTime(X);
  if (drag) {
    setCursor(cursor);
    Drag(Shift, Y, t);
    return;
  }
  if (Inside(rectHitPlayhead, X, Y) || Inside(rectHitEnd, X, Y) || Inside(rectHitPlusMinus, X, Y))
    cursor = Qt::PointingHandCursor;
  TKObject* over = nullptr;
  for (auto it = FProject->Objects.rbegin(); it != FProject->Objects.rend(); ++it) {
    const TKHitTimeline h = (*it)->TestHitOnTimeline(X, Y);
    if (h == htNone) continue;
    over = it->get();
    cursor = h == htObject || h == htObjTransf ? Qt::PointingHandCursor : Qt::SizeHorCursor;
    break;
  }
  if (TopSpace < Y && Y < height()) {
    const bool selection = SelectionStart >= 0 && SelectionEnd >= 0;
    const float x1 = rectHitSelection.left, x2 = rectHitSelection.right;
    const D2D1_RECT_F& band = rectHitLinePlayhead;
    // A range covers the objects beneath it, so the object found above is dropped here, in line
    // with TestHit.
    if (selection && x1 <= X && X <= x2) {
      cursor = Qt::PointingHandCursor;
      over = nullptr;
    } else if (selection && (std::abs(X - x1) <= 3 || std::abs(X - x2) <= 3)) {
      cursor = Qt::SizeHorCursor;
      // The playhead's line only counts where no object or tag has claimed the cursor yet.
      over = nullptr;
    } else if (band.left <= X && X <= band.right && band.top < Y && Y < band.bottom && cursor == Qt::ArrowCursor) {
      cursor = Qt::SizeHorCursor;
      over = nullptr;
    }
  }
  setCursor(cursor);
  TKObject* before = FProject->MouseOverObject;
  if (OnMouseOverObject)
    OnMouseOverObject(over);
  else
    FProject->MouseOverObject = over;
  // The callback may choose another object or none, so the repaint depends on what the project now
  // holds and not on the object found here.
  if (FProject->MouseOverObject != before) update();
}

// t is the snapped time under the mouse, and hitTime the time up to which the drag was applied.
// Most zones move hitTime only after an accepted step: if going from 1000 to 1100 is refused, a
// following 1050 is tried as a step of 50. Changes to the project's end are preceded by
// RecordProjectBaseline and followed by their own undo record.
void TKTimeline::Drag(Qt::KeyboardModifiers Shift, int Y, int t) {
  TKProject* P = FProject;
  const int end = P->TimeEnd();
  // Keeps a time between the left edge of the view and the project's end: with StartTime 2000 and
  // end 10000, 1500 becomes 2000 and 12000 becomes 10000.
  auto clampView = [&](int v) { return std::min(std::max(v, StartTime), end); };
  auto undo = [&](TUndoType k) { P->History_AddModify(hitObject, k, undoIncrement); };
  switch (hit) {
    case htPlayhead: {
      t = clampView(t);
      Guide(t);
      SetPlayHead(t);
      if (Shift.testFlag(Qt::ControlModifier)) {
        // Covers Ctrl being pressed in the middle of a drag, when MouseDown has not started a
        // range.
        if (SelectionStart == -1) SelectionStart = t;
        SelectionEnd = t;
      }
      break;
    }
    case htPlusMinus: {
      if (t < StartTime || t == hitTime) break;
      const int step = t - hitTime;
      RecordProjectBaseline();
      // Time goes in at the old playhead position, so this must come before SetPlayHead. A
      // negative step takes time out, which can push bars into each other; hence the overlap check
      // below.
      P->InsertTime(PlayHead, step);
      P->History_AddModify(P, undoInsertTime, undoCurrent);
      SetPlayHead(t);
      if (step < 0 && P->CheckAndResolveOverlap()) update();
      hitTime = t;
      UpdateMAXTimelineHScrollbar();
      break;
    }
    case htEnd: {
      if (t < StartTime) break;
      P->SetModified(true);
      const int last = P->GetMaxMediaTime();
      // The end cannot be pulled in over the media. With last 8000, a drag to 6000 gives t 7999,
      // and the guide is asked for at 8000.
      if (t < last) {
        t = last - 1;
        Guide(last);
      }
      // a move within the frame the end stands on records nothing
      if (SnapToFrame(t) != P->TimeEnd()) {
        RecordProjectBaseline();
        P->SetTimeEnd(t);
        P->History_AddModify(P, undohtObjectRight, undoIncrement);
      }
      UpdateMAXTimelineHScrollbar();
      // Takes the playhead along when the end moves to before it.
      if (t < PlayHead)
        SetPlayHead(t);
      else
        update();
      UpdateNameFrame();
      if (OnUpdateLabelTime) OnUpdateLabelTime();
      break;
    }
    case htSelection: {
      int d = t - hitTime;
      const int lo = std::min(SelectionStart, SelectionEnd), hi = std::max(SelectionStart, SelectionEnd);
      // Limits the step, not the two ends, so the range keeps its length: 1000 to 4000 with end
      // 5000 and a step of 2000 moves by 1000, to 2000 to 5000. hitTime still follows the mouse,
      // so the range turns back as soon as the mouse does.
      if (hi + d > end) d = end - hi;
      if (lo + d < 0) d = -lo;
      SelectionStart = SnapToFrame(SelectionStart + d);
      SelectionEnd = SnapToFrame(SelectionEnd + d);
      hitTime = t;
      SetPlayHead(SelectionStart);
      break;
    }
    case htSelectionStart:
      // The start may pass the other side of the range; painting and moving the range sort the
      // two.
      SelectionStart = clampView(t);
      SetPlayHead(SelectionStart);
      break;
    case htSelectionEnd:
    case htLinePlayhead:
      SelectionEnd = clampView(t);
      SetPlayHead(SelectionEnd);
      break;
    case htObjectLeft:
      // The test takes the step, the setter below takes the absolute time. A refused step leaves
      // the bar, hitTime and the history as they were.
      if (!hitObject || !P->TestExtendLeftObjectTimeline(hitObject, t - hitTime)) break;
      hitObject->SetTimeStart(t);
      Guide(t);
      hitTime = t;
      SetPlayHead(t);
      UpdateNameFrame();
      undo(undohtObjectLeft);
      break;
    case htObjectRight:
      if (!hitObject || !P->TestExtendRightObjectTimeline(hitObject, t - hitTime)) break;
      hitObject->SetTimeEnd(t);
      hitTime = t;
      // a bar pulled past the end takes the end with it, and its Undo brings the end back
      if (P->TimeEnd() < t) {
        RecordProjectBaseline();
        P->SetTimeEnd(t);
        P->History_AddModify(P, undohtObjectRight, undoIncrement);
      }
      Guide(t);
      SetPlayHead(t);
      UpdateNameFrame();
      undo(undohtObjectRight);
      break;
    case htObject: {
      if (!hitObject) break;
      const int r = YToTrack(Y);
      // Track and time are tried separately, so a bar that cannot change its track still moves in
      // time, and the other way round.
      if (r >= 0 && r != hitObject->Track() && P->TestChangeObjectTrack(hitObject, r)) {
        hitObject->SetTrack(r);
        undo(undohtObject);
        update();
      }
      // a step of no time changes nothing and records nothing
      if (t != hitTime && P->TestMoveObjectTimeline(hitObject, t - hitTime)) {
        hitObject->OffsetTime(t - hitTime);
        hitTime = t;
        undo(undohtObject);
        Guide(hitObject->TimeStart());
        Guide(hitObject->TimeEnd());
        update();
      }
      UpdateNameFrame();
      break;
    }
    case htTrIn:
      // One call both tests and applies the new time, so the undo record is made only after it has
      // succeeded.
      if (!hitObject || !hitObject->TestAndSetTrInEndTime(t)) break;
      hitTime = t;
      SetPlayHead(t);
      Guide(t);
      update();
      undo(undohtTrIn);
      break;
    case htTrOut:
      if (!hitObject || !hitObject->TestAndSetTrOutStartTime(t)) break;
      hitTime = t;
      Guide(t);
      SetPlayHead(t);
      update();
      undo(undohtTrOut);
      break;
    case htObjTransfLeft:
    case htObjTransfRight: {
      const bool left = hit == htObjTransfLeft;
      if (!hitObject || !(left ? hitObject->TestAndSetTransfLeft(t) : hitObject->TestAndSetTransfRight(t))) break;
      hitTime = t;
      Guide(t);
      SetPlayHead(t);
      UpdateNameFrame();
      update();
      undo(left ? undohtObjTransfLeft : undohtObjTransfRight);
      break;
    }
    case htObjTransf: {
      if (!hitObject || t == hitTime || !hitObject->TestAndMoveTransf(t - hitTime)) break;
      hitTime = t;
      const int k = hitObject->hitTransfIndex;
      // The index is checked against the current list before use. A key's Time counts from the
      // object's start: start 2000, Time 1500 and AnimateDuration 500 ask for guides at 3500 and
      // 3000, the end and the beginning of the animation.
      if (k >= 0 && size_t(k) < hitObject->Transformations().size()) {
        const TKTransformation& key = hitObject->Transformations()[size_t(k)];
        const int at = key.Time + hitObject->TimeStart();
        Guide(at);
        Guide(at - key.AnimateDuration);
      }
      SetPlayHead(t);
      UpdateNameFrame();
      update();
      undo(undohtObjTransf);
      break;
    }
    default:
      break;
  }
}

// drag is cleared before View so that the view's copy no longer reports a moving playhead. The
// gesture is closed before the remaining clean-up, and OnStop comes last, when the drag is over.
void TKTimeline::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  const TKHitTimeline was = hit;
  drag = false;
  View();
  if (!FProject) return;
  FProject->History_EndGesture();
  bool repaint = ClearHelperLines();
  // The object may be gone by the time the button is released, so it is checked to be live before
  // it is read. An index of -1 means that no transformation is held.
  if (hitObject && FProject->IsLiveObject(hitObject) && hitObject->hitTransfIndex != -1) {
    hitObject->hitTransfIndex = -1;
    repaint = true;
  }
  // the grip shows again once the playhead is let go
  if (was == htPlayhead) SetPlayHead(PlayHead);
  if (repaint || was == htPlayhead) update();
  if (OnStop) OnStop();
}

// Qt reports fractional positions; the three handlers round them to the nearest pixel, so press,
// move and release agree on the same point.
void TKTimeline::mousePressEvent(QMouseEvent* AEvent) {
  const QPoint p = AEvent->position().toPoint();
  MouseDown(AEvent->button(), AEvent->modifiers(), p.x(), p.y());
}

void TKTimeline::mouseMoveEvent(QMouseEvent* AEvent) {
  const QPoint p = AEvent->position().toPoint();
  MouseMove(AEvent->modifiers(), p.x(), p.y());
}

void TKTimeline::mouseReleaseEvent(QMouseEvent* AEvent) {
  const QPoint p = AEvent->position().toPoint();
  MouseUp(AEvent->button(), AEvent->modifiers(), p.x(), p.y());
}
