// TKProject: the whole frame at the position for the scene view, the export and the thumbnail,
// the multi-selection frame, and the bars of all objects on the timeline.
#include <QFileInfo>
#include <algorithm>

#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"

namespace {

// The lowest byte of AColor is red and the third is blue, each divided by 255 for Direct2D's range
// of 0 to 1: 0x00FF8000 gives red 0, green 128 / 255 = 0.50 and blue 1.
D2D1_COLOR_F ColorOf(TColor AColor, float AAlpha) {
  return {float(AColor & 0xFF) / 255.f, float((AColor >> 8) & 0xFF) / 255.f, float((AColor >> 16) & 0xFF) / 255.f,
          AAlpha};
}

bool PreviewBusy() {
  const bool playing = EditorView.PlayerRunning && EditorView.PlayerRunning();
  return playing || (EditorView.Timeline && EditorView.Timeline->MovingPlayhead);
}

}  // namespace

// Needs a drawing already begun and a transform that puts the origin at the centre of the target,
// as ExportFrame sets it up. The list order is the paint order: later objects cover earlier ones.
void TKProject::PaintOnScene(bool, bool APaintAll, bool ADrawBackground, TKObject* AZoomArea) {
  if (!D2DContext) return;
  int32_t W = 0, H = 0;
  GetProjectSize(W, H);
  // The origin is the middle of the frame: 1920 x 1080 runs from -960 to 960 and from -540 to 540.
  const TD2D_RECT_F R{-float(W) / 2, -float(H) / 2, float(W) / 2, float(H) / 2};
  IKPaintModels* m = PaintModels();
  D2DContext->Clear({0, 0, 0, 0});

  TKPropBase* fill = GetProperty(ptBackgroundFill, false);
  if (fill && fill->GetChecked() && m) {
    TColor first = 0;
    if (m->FillFirstColor(fill, first)) D2DContext->Clear(ColorOf(first, 0));
    // Without APaintAll or ADrawBackground the fill would be drawn at opacity 0: nothing to draw.
    if (APaintAll || ADrawBackground) {
      const ID2D1Brush brush = m->FillBrush(fill, float(W), float(H), true);
      if (brush) D2DContext->FillRectangle(R, brush);
    }
  }

  for (const auto& object : Objects) {
    // Transitions and captions wait for the pass below, so that they come on top wherever they
    // stand in the list.
    if (object->ObjectType() == otTransition || object->ObjectType() == otCaption) continue;
    // A zoom area gets the picture of what lies beneath it, without itself or what is above. With
    // null nothing matches and the loop runs to its end.
    if (object.get() == AZoomArea) break;
    if (object->Visibility()) object->PaintOnScene(false, true);
  }

  if (!APaintAll) return;
  for (const auto& object : Objects)
    if (object->ObjectType() == otTransition || object->ObjectType() == otCaption) object->PaintOnScene(false, true);

  TKPropBase* bar = GetProperty(ptProgressBar, false);
  if (FProgress > 0 && bar && bar->GetChecked() && m) {
    m->SetProgressRoundness(bar, FProgress / 2);
    const ID2D1Geometry geometry = m->ShapeGeometry(bar, R, -1);
    const ID2D1Brush brush = m->ProgressBrush(bar, float(W), float(H), true);
    // Direct2D centres a stroke on its geometry: a thickness of 10 gives a stroke 20 wide, 10 to
    // either side of the outline.
    if (geometry && brush) D2DContext->DrawGeometry(geometry, brush, 2 * m->ProgressThickness(bar));
  }

  // This horizontal scale turns device pixels into scene units below, so the code relies on a
  // transform that is not turned and scales both axes alike.
  const float s = D2DContext->GetTransform()._11;
  if (s > 0 && !Exporting && D2DFactory) {
    const D2D1_SIZE_U px = D2DContext->GetPixelSize();
    const float pw = float(px.width), ph = float(px.height);
    // The whole target in scene units, one pixel larger on each side: 2000 pixels at s = 0.5 run
    // from -1001 / 0.5 = -2002 to 2002, around a frame from -960 to 960.
    const ID2D1Geometry outer =
        D2DFactory->CreateRectangleGeometry({(-pw / 2 - 1) / s, (-ph / 2 - 1) / s, (pw / 2 + 1) / s, (ph / 2 + 1) / s});
    const ID2D1Geometry inner = D2DFactory->CreateRectangleGeometry(R);
    ID2D1PathGeometry outside = D2DFactory->CreatePathGeometry();
    ID2D1GeometrySink sink = outside->Open();
    // Leaves the surround without the frame. The sink has to be closed before the path can be
    // filled.
    outer->CombineWithGeometry(inner.get(), D2D1_COMBINE_MODE_EXCLUDE, nullptr, D2D1_DEFAULT_FLATTENING_TOLERANCE,
                               sink.get());
    sink->Close();
    const bool busy = PreviewBusy();
    const ID2D1Brush brush = busy ? m_BrushOutsideOpaque : m_BrushOutside;
    if (brush) D2DContext->FillGeometry(outside, brush);
    if (!busy && m_LineOutside) {
      // One device pixel in scene units, 4 at s = 0.25. The line is moved out by that much and is
      // as wide, so it stays off the frame and equally thin at each zoom.
      const float g = 1 / s;
      D2DContext->DrawRectangle({R.left - g, R.top - g, R.right + g, R.bottom + g}, m_LineOutside, 1 / s);
    }
  }
}

bool TKProject::PaintMultiSelectOnScene() {
  if (!D2DContext || PreviewBusy() || Exporting) return false;
  float minX = 4000000, minY = 4000000, maxX = -4000000, maxY = -4000000;
  bool any = false;
  for (const auto& object : Objects) {
    if (!object->PaintMultiSelectOnScene()) continue;
    any = true;
    const auto points = object->GetTransformedPoints();
    for (int i = 1; i <= 4; ++i) {
      minX = std::min(minX, points[i].x);
      minY = std::min(minY, points[i].y);
      maxX = std::max(maxX, points[i].x);
      maxY = std::max(maxY, points[i].y);
    }
  }
  if (!m_BrushSelection) return false;
  // A band of width 0 means that none is being drawn, so the box around the selected objects is
  // shown instead.
  if (any && rectMultiSelect.right - rectMultiSelect.left == 0) {
    const float scale = InterfaceOptions.DesignScale > 0 ? InterfaceOptions.DesignScale : 1;
    // The margin grows as the design scale shrinks, 12 scene units at 0.5, so that it does not
    // dwindle with the picture.
    const float g = 6 / scale;
    D2DContext->FillRectangle({minX - g, minY - g, maxX + g, maxY + g}, m_BrushSelection);
  } else {
    D2DContext->FillRectangle(rectMultiSelect, m_BrushSelection);
  }
  return false;
}

void TKProject::PaintOnTimeline(bool) {
  for (const auto& object : Objects) object->PaintOnTimeline(false);
}

// Moves the project to another time for one picture and back again. APaintAll is false, which
// keeps transitions, captions and the progress bar out of that picture.
void TKProject::PaintOnTransition(int32_t APosition, bool ADrawBackground) {
  const int32_t remembered = FTimePosition;
  SetTimePosition(APosition);
  FProgress = 0;
  PaintOnScene(false, false, ADrawBackground, nullptr);
  SetTimePosition(remembered);
}

void TKProject::PaintBackGroundOnTransition() {
  IKPaintModels* m = PaintModels();
  TKPropBase* fill = GetProperty(ptBackgroundFill, false);
  if (!D2DContext || !m || !fill || !fill->GetChecked()) return;
  int32_t W = 0, H = 0;
  GetProjectSize(W, H);
  const ID2D1Brush brush = m->FillBrush(fill, float(W), float(H), true);
  if (brush) D2DContext->FillRectangle({-float(W) / 2, -float(H) / 2, float(W) / 2, float(H) / 2}, brush);
}

void TKProject::PaintOnVideo(int32_t APosition, float AProgress) {
  SetTimePosition(APosition);
  FProgress = AProgress;
  PaintOnScene(false, true, true, nullptr);
}

bool TKProject::ExportFrame(const QString& AFileName, bool AsThumb) {
  // An exported frame is the project as it plays. A thumbnail is the canvas as the user left it:
  // at rest (no transition or animation under way, as the idle editor shows it) and without the
  // editor's marks of a selection. Both as before afterwards (a thumbnail may be taken mid-export).
  struct TPaintScope {
    TKProject& Project;
    const bool SavedExporting;
    TKObject* const SavedSelected;
    TPaintScope(TKProject& AProject, bool AsThumb)
        : Project(AProject), SavedExporting(AProject.Exporting), SavedSelected(AProject.SelectedObject) {
      Project.Exporting = !AsThumb;
      if (AsThumb) Project.SelectedObject = &Project;
    }
    // Runs on each way out, the early returns below included, and also when painting throws.
    ~TPaintScope() {
      Project.Exporting = SavedExporting;
      Project.SelectedObject = SavedSelected;
    }
  } scope(*this, AsThumb);
  if (!D2DContext || !WICFactory) return false;

  int32_t W = 0, H = 0;
  GetProjectSize(W, H);
  float scale = 1;
  if (AsThumb && (W > 240 || H > 135)) {
    // The smaller ratio keeps the proportions within 240 x 135: 1080 x 1920 gives min(0.222,
    // 0.0703) and so 75 x 135, the 75.9 being cut. A very flat picture can come down to 0, which
    // the test below refuses.
    scale = std::min(240.f / float(W), 135.f / float(H));
    W = int32_t(Trunc(double(float(W) * scale)));
    H = int32_t(Trunc(double(float(H) * scale)));
  }
  // A size from a damaged project file must not make us allocate without bound.
  if (W < 1 || H < 1 || W > 16384 || H > 16384) return false;
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const ID2D1Bitmap1 target =
      D2DContext->CreateBitmap(D2D1_SIZE_U{uint32_t(W), uint32_t(H)}, nullptr, uint32_t(W) * 4, props);
  if (!target) return false;

  const bool wasDrawing = D2DContext->Drawing();
  // Direct2D does not allow one BeginDraw inside another, so a drawing under way is ended here and
  // begun again once its target and transform are back.
  if (wasDrawing) D2DContext->EndDraw();
  const ID2D1Image savedTarget = D2DContext->GetTarget();
  const D2D1_MATRIX_3X2_F savedTransform = D2DContext->GetTransform();
  D2DContext->SetTarget(target);
  // Scaled first, then moved, so that scene point (0, 0) lands in the middle of the bitmap. The
  // halves are whole pixels: a width of 75 gives 37.
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Scale(scale, scale) *
                           D2D1_MATRIX_3X2_F::Translation(float(W / 2), float(H / 2)));
  D2DContext->BeginDraw();
  const float progress = FProgress;
  // At 0 the progress bar is not painted; the old value is put back right after.
  FProgress = 0;
  PaintOnScene(false, true, true, nullptr);
  FProgress = progress;
  D2DContext->EndDraw();
  D2DContext->SetTarget(savedTarget);
  D2DContext->SetTransform(savedTransform);
  if (wasDrawing) D2DContext->BeginDraw();

  // The container follows the extension; names such as ".jpeg" or ".tiff" get BMP, as always.
  const QString ext = QFileInfo(AFileName).suffix().toLower();
  const char* format = "bmp";
  if (ext == QLatin1String("png"))
    format = "png";
  else if (ext == QLatin1String("gif"))
    format = "gif";
  else if (ext == QLatin1String("jpg"))
    format = "jpg";
  else if (ext == QLatin1String("tif"))
    format = "tiff";
  else if (ext == QLatin1String("heif"))
    format = "heif";
  // Written whole or not at all: an existing file stays as it was when the export fails.
  return WICFactory->Save(target->Image(), AFileName, format);
}

void TKProject::GetMediaObjectsArray(TKObject* AMediaObject, TKMediaObjectsArray& Arr) {
  Arr.clear();
  for (const auto& object : Objects) {
    const TKObjectType kind = object->ObjectType();
    if (object.get() == AMediaObject || (kind != otImage && kind != otVideo && kind != otScreenRecorder)) continue;
    // Kind and id share one number, which keeps them apart while ids stay below 1000: kind 3 with
    // id 7 gives 3007.
    Arr.push_back({object->ObjectName(), int32_t(kind) * 1000 + object->ObjectId()});
  }
}

// The id is matched together with the kind and the first match wins; without a match the result is
// null.
ID2D1Bitmap1 TKProject::GetMediaObjectBitmap(TKObjectType AObjectType, int32_t AObjectId) {
  for (const auto& object : Objects)
    if (object->ObjectType() == AObjectType && object->ObjectId() == AObjectId) {
      // a picture not yet painted is decoded now
      object->FetchMediaFrame();
      return object->MediaBitmap();
    }
  return nullptr;
}

void TKProject::PlayAudio() {
  for (const auto& object : Objects) object->PlayAudio();
}

void TKProject::StopAudio() {
  for (const auto& object : Objects) object->StopAudio();
}

void TKProject::PrepareAudioToPlay(int Value) {
  for (const auto& object : Objects) object->PrepareAudioToPlay(Value);
}

void TKProject::AddAudioToVideoExporter(TKAudioExporter* AExporter) {
  for (const auto& object : Objects) object->AddAudioToVideoExporter(AExporter);
}
