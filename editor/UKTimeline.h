#pragma once
// The timeline control under the scene: the active project's objects as bars on tracks against a
// time ruler, with the playhead, the project end, a time range and the alignment guides. Mouse
// gestures move the playhead, select objects, move and trim them in time, change transition and
// keyframe spans, move the project end, insert or remove time and select a range.
//
// The main window sets the scroll position and the zoom from its bars and answers the callbacks;
// without a callback the control does the plain part itself.

#include <QHash>
#include <functional>
#include <vector>

#include "foundation/UKCustomControl.h"
#include "foundation/UKTypes.h"
#include "model/UKPaintModels.h"
#include "platform/d2d/D2DResources.h"
#include "platform/d2d/D2DText.h"
#include "platform/d2d/D2DTypes.h"

class TKObject;
class TKProject;

class TKTimeline : public TKCustomControl {
  Q_OBJECT
public:
  explicit TKTimeline(QWidget* AOwner);
  ~TKTimeline() override;

  TKProject* Project() const { return FProject; }
  // Stores the project and clears the time range; a gesture under way ends. Each press to release
  // is one undo step of the project (see History_BeginGesture).
  void SetProject(TKProject* AValue);
  int ClickTime() const { return hitTime; }

  void ClearSelection();
  // The guides at the times an object being dragged meets; a time already held is not added again.
  void AddNewHelperLine(int ATime);
  bool ClearHelperLines();
  // Scrolls so that the playhead is in view; true when StartTime changed.
  bool SetPlayHeadVisible();
  // The user drags the playhead.
  bool MovingPlayhead() const { return drag && hit == htPlayhead; }

  // The view values the bars read, brought up to date with the fields below.
  TKTimelineView* View();

  // Time to x at the control's scroll and zoom (no half-pixel shift).
  double TimeToX(double ATime) const;
  int XToTime(int X) const;
  int YToTrack(int Y) const;
  // Finds the zone under (X, Y) into hit, hitObject and hitTime, in the order of the zones.
  void TestHit(Qt::KeyboardModifiers Shift, int X, int Y);

  void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

  // The picture as shown, painted now (for tests and screenshots).
  QImage RenderToImage();

  // What the main window does for the control.
  std::function<void(int ATime)> OnSetPlayHead;
  std::function<void(TKObject* AObject, bool AUnSelect)> OnSelectObject;
  std::function<void(TKObject* AObject)> OnMouseOverObject;
  std::function<void()> OnStop;
  std::function<bool()> OnPlayerRunning;
  std::function<void()> OnUpdateMAXTimelineHScrollbar;
  std::function<void()> OnUpdateLabelTime;
  std::function<void()> OnUpdateNameFrame;
  // The area that shows the control (it may be taller than what is seen); the control itself
  // when none is set.
  QWidget* VisibleArea = nullptr;

  D2D1_RECT_F rectHitPlayhead{-1, -1, -1, -1};
  D2D1_RECT_F rectHitLinePlayhead{-1, -1, -1, -1};
  int PlayheadWidth = 10;
  D2D1_RECT_F rectHitEnd{-1, -1, -1, -1};
  D2D1_RECT_F rectHitPlusMinus{-1, -1, -1, -1};
  D2D1_RECT_F rectHitSelection{-1, -1, -1, -1};
  bool drag = false;
  TKHitTimeline hit = htNone;
  TKObject* hitObject = nullptr;
  int hitTime = 0;

  int FramePS = 30;
  int PixelPF = 4;    // pixels per frame; 0 is the coarse mode
  int PixelPS = 120;  // pixels per second; 1 in the coarse mode
  int NrTracks = 20;
  int TrackHeight;     // 28 at 96 DPI
  int TrackSpace = 2;  // not scaled
  int TopSpace;        // 30 at 96 DPI
  int LeftSpace;       // 17 at 96 DPI
  int StartTime = 0;   // ms at the left edge of the track area
  float StartX = 0;
  float StartY = 0;
  int PlayHead = 0;  // ms
  int SelectionStart = -1;
  int SelectionEnd = -1;
  std::vector<int> HelperLines;  // ms

  ID2D1SolidColorBrush m_ruler_brush, m_track_brush, m_playhead_brush, m_selection_brush, m_selection_line_brush,
      m_brush_object, m_brush_front, m_brush_back, m_brush_wave, m_brush_selected, m_brush_stop, m_brush_zoomsource,
      m_line_red;
  IDWriteTextFormat m_ruler_textFormat, m_plusminus_textFormat, m_object_textFormat;
  ID2D1StrokeStyle m_end_strokeStyle;

protected:
  void Paint() override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  void PaintRuler();
  // The ruler's time labels, painted after the playhead so that its marker hides none of them.
  void PaintRulerLabels();
  // Seconds between two labels of the ruler at this zoom: far enough apart that none overlaps.
  int RulerLabelSeconds() const;
  void PaintPlayhead();
  void PaintEnd();
  void PaintSelection();
  void PaintHelperLines();
  // Text laid out in a box; the ruler's labels are kept between paints.
  void DrawText(const QString& AText, const IDWriteTextFormat& AFormat, const D2D1_RECT_F& ARect,
                const ID2D1Brush& ABrush, bool ACache);
  int VisibleHeight() const;
  bool PlayerRunning() const;
  void SetPlayHead(int ATime);
  void SelectObject(TKObject* AObject, bool AUnSelect);
  void UpdateNameFrame();
  void UpdateMAXTimelineHScrollbar();
  // A guide where another object meets ATime.
  void Guide(int ATime);
  void Drag(Qt::KeyboardModifiers Shift, int Y, int t);

  // The drag has recorded where the project stood before it moved the project end.
  void RecordProjectBaseline();
  bool FProjectRecorded = false;
  TKProject* FProject = nullptr;
  TKTimelineView FView;
  QHash<QString, IDWriteTextLayout> FLabels;
  // Where PaintRuler put the labels: tick x and frame.
  std::vector<std::pair<float, int>> FRulerLabels;
};
