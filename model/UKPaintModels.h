#pragma once
// What the painting of objects and of the project needs from the property models above this
// folder (placement, border, shape, sketch, fill, progress bar, transitions, text) and from the editor's
// timeline control and preview player above that. Those layers install the implementations; without
// them the painting draws what it can and skips the rest.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "foundation/UKCustomText.h"
#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"
#include "platform/d2d/D2DGeometry.h"
#include "platform/d2d/D2DResources.h"
#include "platform/d2d/D2DText.h"
#include "platform/d2d/D2DTypes.h"

// The largest side of a bitmap the painters make: a larger one counts as a failing creation, so
// that neither a damaged project nor a huge picture makes them allocate gigabytes.
constexpr int64_t MaxBitmapSide = 16384;

// The centre and the corners top-left, top-right, bottom-right, bottom-left of a placed outline.
using TKPaintPoints = std::array<D2D1_POINT_2F, 5>;

class TKProject;

// What the text painter reads of a text (ptText) and of its layout (ptTextPath).
struct TKTextLook {
  QString Text;
  QString FontName;
  float FontSize = 0;
  bool Bold = false, Italic = false;
  bool Underline = false, UnderlineTC = true, Strike = false, StrikeTC = true;
  uint8_t AlignmentH = 0, AlignmentV = 0;
  float OutlineSize = 0;
  TKBrushStyle BrushStyle = brsSolid;
};
struct TKTextPathLook {
  float Offset = 0;
  int32_t PathType = 0;
  float PathAdjust = 0;
  float MLeft = 0, MTop = 0, MRight = 0, MBottom = 0;
};

// Every operation takes the property as the object holds it; a property of another kind gives the
// neutral answer (0, an empty rectangle, nil).
class IKPaintModels {
public:
  virtual ~IKPaintModels() = default;
  // ptPlacement
  virtual D2D1_SIZE_F ScaledSize(TKPropBase* APlacement) = 0;
  virtual TD2D_RECT_F BoundsRect(TKPropBase* APlacement) = 0;
  virtual TD2D_RECT_F ZeroBoundsRect(TKPropBase* APlacement) = 0;
  virtual TD2D_MATRIX_3X2_F TransformMatrix(TKPropBase* APlacement) = 0;
  virtual bool HasRotations(TKPropBase* APlacement) = 0;
  virtual bool Locked(TKPropBase* APlacement) = 0;
  virtual D2D1_POINT_2F Position(TKPropBase* APlacement) = 0;
  virtual TKPaintPoints TransformedPoints(TKPropBase* APlacement, float ADeltaBorder) = 0;
  virtual TKHitScene TestHitOnScene(TKPropBase* APlacement, int X, int Y, const D2D1_MATRIX_3X2_F* AMatrix,
                                    float ADeltaBorder) = 0;
  // ptBackgroundBorder
  virtual float BorderThickness(TKPropBase* ABorder) = 0;
  virtual float BorderInflate(TKPropBase* ABorder) = 0;
  virtual float BorderDelta(TKPropBase* ABorder) = 0;
  virtual ID2D1Brush BorderBrush(TKPropBase* ABorder, float AWidth, float AHeight, bool ATranslate) = 0;
  virtual ID2D1StrokeStyle BorderStrokeStyle(TKPropBase* ABorder) = 0;
  virtual ID2D1Image BorderComposite(TKPropBase* ABorder, const ID2D1Image& AInput, const ID2D1Image& ABorderImage) = 0;
  // ptShape, ptMask, ptSketch, ptProgressBar: the outline of a rectangle
  virtual ID2D1Geometry ShapeGeometry(TKPropBase* AShape, const TD2D_RECT_F& ARect, int ANrSegment) = 0;
  // ptSketch
  virtual float SketchThickness(TKPropBase* ASketch) = 0;
  // ptBackgroundFill
  virtual ID2D1Brush FillBrush(TKPropBase* AFill, float AWidth, float AHeight, bool ATranslate) = 0;
  virtual bool FillFirstColor(TKPropBase* AFill, TColor& AColor) = 0;
  // ptProgressBar
  virtual void SetProgressRoundness(TKPropBase* ABar, float AValue) = 0;
  virtual ID2D1Brush ProgressBrush(TKPropBase* ABar, float AWidth, float AHeight, bool ATranslate) = 0;
  virtual float ProgressThickness(TKPropBase* ABar) = 0;
  // ptTrIn, ptTrOut
  virtual int32_t TransitionDuration(TKPropBase* ATransition) = 0;
  // The transition's picture, transform, opacity and rotation at progress APos, running in or out
  // by APropertyType; the input unchanged for another kind.
  virtual void TransitionDraw(TKPropBase* ATransition, TKPropertyType APropertyType, const ID2D1Image& AInput,
                              float APos, float APosX, float APosY, float AWidth, float AHeight, float AProjW,
                              float AProjH, TD2D_MATRIX_3X2_F& TrTransform, float& TrOpacity, float& TrRotation,
                              ID2D1Image& TrOutput) = 0;
  // ptText: false for another kind
  virtual bool TextLook(TKPropBase* AText, TKTextLook& ALook) {
    (void)AText, (void)ALook;
    return false;
  }
  virtual ID2D1Brush TextBrush(TKPropBase* AText, float AWidth, float AHeight, bool ATranslate, TKProject* AProject) {
    (void)AText, (void)AWidth, (void)AHeight, (void)ATranslate, (void)AProject;
    return nullptr;
  }
  virtual ID2D1Brush TextOutlineBrush(TKPropBase* AText) { return (void)AText, nullptr; }
  virtual ID2D1Brush TextUnderlineBrush(TKPropBase* AText) { return (void)AText, nullptr; }
  virtual ID2D1Brush TextStrikeBrush(TKPropBase* AText) { return (void)AText, nullptr; }
  // ptTextPath: false for another kind
  virtual bool TextPathLook(TKPropBase* APath, TKTextPathLook& ALook) {
    (void)APath, (void)ALook;
    return false;
  }
  // ptTextAnimation: what the text renderer calls; nil for another kind
  virtual IKTextAnimation* TextAnimation(TKPropBase* AAnimation) { return (void)AAnimation, nullptr; }
};
void SetPaintModels(IKPaintModels* AModels);
IKPaintModels* PaintModels();

// The public fields of the editor's timeline control that the bars and outlines read. The editor
// fills one and installs it; no timeline installed means no bars and no selection outlines.
struct TKTimelineView {
  float FramePS = 30;
  float PixelPS = 120;
  float LeftSpace = 0;
  float TopSpace = 0;
  float TrackHeight = 30;
  float TrackSpace = 4;
  float StartX = 0;
  float StartY = 0;
  int Width = 0;  // of the control, in pixels
  int PixelPF = 4;       // pixels per 30 fps frame; 0 is the coarse zoom
  int32_t PlayHead = 0;  // ms
  bool MovingPlayhead = false;
  ID2D1SolidColorBrush m_brush_object;
  ID2D1SolidColorBrush m_brush_stop;
  ID2D1SolidColorBrush m_brush_front;
  ID2D1SolidColorBrush m_brush_back;
  ID2D1SolidColorBrush m_brush_selected;
  ID2D1SolidColorBrush m_brush_zoomsource;
  ID2D1SolidColorBrush m_brush_wave;
  ID2D1SolidColorBrush m_line_red;
  ID2D1StrokeStyle m_end_strokeStyle;
  IDWriteTextFormat m_ruler_textFormat;
  IDWriteTextFormat m_object_textFormat;
};

struct TKEditorView {
  TKTimelineView* Timeline = nullptr;
  // Whether the preview player is running; nothing installed counts as stopped.
  std::function<bool()> PlayerRunning;
  // The clicks of a screen recording's cursor track, in media ms, sorted; installed by the cursor
  // reader's layer. Empty when there are none.
  std::function<std::vector<int32_t>(const class TKObject*)> CursorClicks;
  // The open dialog for a picture, with a file-must-exist rule and the given filter: the chosen
  // file, or empty when the user cancelled. Nothing installed counts as cancelled.
  std::function<QString(const QString& AFilter)> OpenPictureDialog;
  // Makes the property panel's frames of an object kind exist (once); a media import calls it.
  std::function<void(TKObjectType AObjectType)> EnsurePropertyFrames;
  // Repaints the timeline once a reading thread has finished what its bars show (a sound's peaks).
  std::function<void()> RepaintTimeline;
};
extern TKEditorView EditorView;
