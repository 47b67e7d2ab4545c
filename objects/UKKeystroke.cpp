/*
 * Draws a keyboard shortcut as a row of keys joined by plus signs over an optional panel, with a
 * key sound for preview and export. A shortcut is first turned into items whose widths are counted
 * in key heights, and the sum of these widths gives the scale at which the row fits the object.
 * The row is rendered into the object's bitmap, and painting on the scene is left to the shared
 * composition. Preview sound uses a player and export a separate reader; both are made in the
 * constructor only when the sound file exists, so the audio methods check for null first.
 */
#include "objects/UKKeystroke.h"

#include <QFileInfo>
#include <algorithm>

#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKTables.h"
#include "media/UAudioPlayer.h"
#include "media/UAudioReader.h"
#include "media/UKAudioExporter.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKComposition.h"
#include "platform/media/MediaSourceReader.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropKeystroke.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShape.h"
#include "properties/UKPropTransition.h"

namespace {

// The virtual-key codes of digits and letters equal their ASCII characters (capitals for letters),
// which is why KeyItems can use the code itself as the label.
bool IsLetterOrDigit(uint32_t AVK) { return (AVK >= '0' && AVK <= '9') || (AVK >= 'A' && AVK <= 'Z'); }

// One key of the row; the plus signs are not items but are added between them by KeyUnits and
// DrawKeys.
struct TKeyItem {
  QString Name;
  // In key heights: 1 is a square key, 1.5 half as wide again.
  float Width;
  // Chooses the label size in DrawKeys: half the normal one.
  bool Special;
};

// The drawn items of a shortcut, modifiers first; a key without a KeyNames row adds nothing.
std::vector<TKeyItem> KeyItems(const TKHotkey& AKeys) {
  std::vector<TKeyItem> items;
  if (AKeys.fsModifiers & MOD_CONTROL) items.push_back({QStringLiteral("Ctrl"), 1.5f, false});
  if (AKeys.fsModifiers & MOD_SHIFT) items.push_back({QStringLiteral("Shift"), 2, false});
  if (AKeys.fsModifiers & MOD_ALT) items.push_back({QStringLiteral("Alt"), 1.5f, false});
  if (IsLetterOrDigit(AKeys.vk))
    items.push_back({QString(QChar(char16_t(AKeys.vk))), 1, false});
  else if (const TKKeyName* row = FindKeyName(AKeys.vk))
    items.push_back({QString(row->Name), row->Width, row->Special});
  return items;
}

D2D1_COLOR_F Rgb(uint32_t ARgb) { return ColorF(ARgb, 1); }

ID2D1Brush Gradient(const D2D1_POINT_2F& AStart, const D2D1_POINT_2F& AEnd,
                    std::initializer_list<D2D1_GRADIENT_STOP> AStops) {
  const ID2D1GradientStopCollection stops =
      D2DContext->CreateGradientStopCollection(AStops.begin(), uint32_t(AStops.size()), D2D1_EXTEND_MODE_CLAMP);
  // A null brush tells the caller that the stops could not be made.
  if (!stops) return nullptr;
  D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES props;
  props.startPoint = AStart;
  props.endPoint = AEnd;
  return D2DContext->CreateLinearGradientBrush(props, nullptr, stops);
}

// AText centred in ABox with AFormat, clipped to the box.
void DrawLabel(const QString& AText, const IDWriteTextFormat& AFormat, const D2D1_RECT_F& ABox,
               const ID2D1Brush& ABrush) {
  if (!AFormat || !DWriteFactory) return;
  const IDWriteTextLayout layout =
      DWriteFactory->CreateTextLayout(AText, AFormat, ABox.right - ABox.left, ABox.bottom - ABox.top);
  if (!layout) return;
  TD2DSimpleTextRenderer renderer(*D2DContext, ABrush);
  // Pushed only after the last early return, so each push meets its pop.
  D2DContext->PushAxisAlignedClip(ABox);
  layout->Draw(nullptr, &renderer, ABox.left, ABox.top);
  D2DContext->PopAxisAlignedClip();
}

}  // namespace

// The row's width in key heights, one more for each plus sign: Ctrl+Shift+A gives 1.5 + 2 + 1 and
// two gaps, 6.5. An empty shortcut gives 1, since DrawKeys divides by the result.
float KeyUnits(const TKHotkey& AKeys) {
  const std::vector<TKeyItem> items = KeyItems(AKeys);
  float u = 0;
  for (size_t i = 0; i < items.size(); ++i) u += items[i].Width + (i > 0 ? 1 : 0);
  return u > 0 ? u : 1;
}

TKKeystroke::TKKeystroke(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Keystroke ") + QString::number(FObjectId);
  SetTimeEnd(FTimeStart + 2000);
  FMarker = false;
  FMediaName.clear();
  if (FTrIn) FTrIn->SetChecked(false);
  if (FTrOut) FTrOut->SetChecked(false);
  FHasPlacement = true;
  FCanResizeTimeline = true;
  FCanAddAnimation = true;
  FCanSplit = true;

  const QString sound = JoinPath(CursorFolder, QStringLiteral("keystroke.wav"));
  if (!CursorFolder.isEmpty() && QFileInfo::exists(sound)) {
    FAudioPlayerK = std::make_unique<TAudioPlayer>();
    // The callback captures this, so the player must be stopped before the object goes.
    FAudioPlayerK->OnPosition = [this](TAudioPlayer* Sender, int64_t Position) {
      OnAudioPlayerPositionEvent(Sender, Position);
    };
    FAudioPlayerK->SetFile(sound, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM);
    // A reader that fails to open the file stays in place; the export asks IsValid before using
    // it.
    FAudioReaderK = std::make_unique<TAudioReader>();
    if (FAudioReaderK->OpenFile(sound, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM))
      FAudioReaderK->SetFormat(44100, 2, 16);
  }

  if (TKPropList* first = KeyframeProperties(0)) {
    if (auto* placement = first->Get<TKPropPlacement>(ptPlacement)) {
      // Ctrl+A fills this size exactly: 3.5 units at scale 100, with the margin of 10 that
      // DrawKeys keeps on each side.
      placement->SetSize({370, 120});
      placement->SetOriginalSize({370, 120});
    }
    if (auto* fill = first->Get<TKPropBackgroundFill>(ptBackgroundFill)) {
      fill->SetChecked(true);
      fill->SetColor(0, clBlack, 0, 1.0f);
      fill->SetOpacity(0.25f);
    }
    if (TKPropBase* border = first->GetProperty(ptBackgroundBorder)) border->SetChecked(false);
    if (auto* shape = first->Get<TKPropShape>(ptShape)) shape->SetRoundness(0);
  }
}

TKKeystroke::~TKKeystroke() {
  // The player's render thread reads its own reader: it ends before anything else goes.
  if (FAudioPlayerK) FAudioPlayerK->Stop();
}

void TKKeystroke::OnAudioPlayerPositionEvent(TAudioPlayer*, int64_t) {}

void TKKeystroke::UpdateBitmap() {
  if (!D2DContext) return;
  auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
  auto* border = GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, false);
  auto* shape = GetPropertyAs<TKPropShape>(ptShape, false);
  auto* fill = GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, false);
  float b = 0;
  CreateBitmaps(placement, border, b, false);
  if (!FBitmap) return;
  const D2D1_MATRIX_3X2_F savedTransform = D2DContext->GetTransform();
  const ID2D1Image savedTarget = D2DContext->GetTarget();
  D2DContext->SetTarget(FBitmap);
  D2DContext->BeginDraw();
  // Shifts all drawing by b, so that the panel's origin lands b pixels in from the bitmap's
  // corner, leaving room for the border.
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(b, b));
  D2DContext->Clear({0, 0, 0, 0});
  const TD2D_RECT_F R = placement ? placement->GetZeroBoundsRect() : TD2D_RECT_F{0, 0, 100, 100};
  // With the fill off no panel is painted, but the keys still are.
  if (shape && fill && fill->GetChecked())
    if (const ID2D1Geometry g = shape->GetGeometry(R, -1))
      if (const ID2D1Brush brush = fill->Brush(R.right, R.bottom, false)) D2DContext->FillGeometry(g, brush);
  // Draws from (0, 0) under the transform set above, so it has to run between BeginDraw and
  // EndDraw.
  DrawKeys(R.right - R.left, R.bottom - R.top);
  D2DContext->EndDraw();
  UpdateBitmapBorder(R, shape, border);
  // Restored only after the border is made, so the caller gets back its own target and transform
  // whatever the steps above set.
  D2DContext->SetTarget(savedTarget);
  D2DContext->SetTransform(savedTransform);
}

void TKKeystroke::DrawKeys(float W, float H) {
  auto* keys = GetPropertyAs<TKPropKeystroke>(ptKeystroke, false);
  if (!keys || !DWriteFactory) return;
  const std::vector<TKeyItem> items = KeyItems(keys->Keys());
  const float u = KeyUnits(keys->Keys());
  // The largest key height at which the row fits both ways, less 10 on each side; the row is one
  // unit high. At 370 × 120, Ctrl+A gives min(350 / 3.5, 100 / 1) = 100.
  const float s = std::min((W - 20) / u, (H - 20) / 1);
  // An object no more than 20 wide or high has no room for keys.
  if (!(s > 0)) return;
  // Centres the row. In the example above x is 10 and y0 is 10, so Ctrl spans 10 to 160, the plus
  // 160 to 260 and A 260 to 360.
  float x = (W - s * u - 20) / 2 + 10;
  const float y0 = (H - s - 20) / 2 + 10, y1 = y0 + s;

  // Labels in black on a light panel, else in white.
  auto* fill = GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, false);
  // Without a checked fill the panel counts as black, so the labels are white.
  TColor panel = clBlack;
  if (fill && fill->GetChecked()) {
    TKColor c;
    fill->GetColor(0, c);
    panel = c.Color;
  }
  // The plain average of the three channels, so their byte order does not matter and opacity is
  // not counted. Pure yellow averages 170 and gets black labels, pure red 85 and gets white ones.
  const bool light = (double(panel & 0xFF) + double((panel >> 8) & 0xFF) + double((panel >> 16) & 0xFF)) / 3 > 125;
  const ID2D1SolidColorBrush labelBrush = D2DContext->CreateSolidColorBrush(light ? ColorF(0, 0, 0) : ColorF(1, 1, 1));

  const QString family = QStringLiteral("Segoe UI");
  auto format = [&](int AWeight, float ASize, DWRITE_PARAGRAPH_ALIGNMENT AParagraph) {
    IDWriteTextFormat f = DWriteFactory->CreateTextFormat(family, nullptr, AWeight, DWRITE_FONT_STYLE_NORMAL,
                                                          DWRITE_FONT_STRETCH_NORMAL, ASize, QStringLiteral("en-us"));
    if (f) {
      f->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
      f->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
      f->SetParagraphAlignment(AParagraph);
    }
    return f;
  };
  const IDWriteTextFormat plus = format(DWRITE_FONT_WEIGHT_BOLD, 0.9f * s, DWRITE_PARAGRAPH_ALIGNMENT_FAR);
  const IDWriteTextFormat label = format(DWRITE_FONT_WEIGHT_NORMAL, 0.7f * s, DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
  const IDWriteTextFormat small = format(DWRITE_FONT_WEIGHT_NORMAL, 0.35f * s, DWRITE_PARAGRAPH_ALIGNMENT_CENTER);

  const QString style = keys->Style();
  const ID2D1SolidColorBrush black = D2DContext->CreateSolidColorBrush(ColorF(0, 0, 0));
  const ID2D1SolidColorBrush white = D2DContext->CreateSolidColorBrush(ColorF(1, 1, 1));
  // x moves by one unit per plus and by Width per key, the same sum as in KeyUnits; change both
  // together or the row no longer fits.
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      DrawLabel(QStringLiteral("+"), plus, {x, y0, x + s, y1}, labelBrush);
      x += s;
    }
    const TKeyItem& item = items[i];
    const D2D1_RECT_F box{x, y0, x + item.Width * s, y1};
    const D2D1_ROUNDED_RECT rounded{box, 0.05f * s, 0.05f * s};
    // Classic and Dark paint their own key faces and so replace this brush; Outline and any other
    // style show the panel through and keep it.
    ID2D1Brush text = labelBrush;
    if (style == QLatin1String("Classic")) {
      D2DContext->FillRoundedRectangle(
          rounded, Gradient({box.left, box.top}, {box.left, box.bottom}, {{0, Rgb(0xD8D8D8)}, {1, Rgb(0xA3A3A3)}}));
      D2DContext->DrawRoundedRectangle(rounded, D2DContext->CreateSolidColorBrush(Rgb(0x8D8D8D)), 1);
      // The inset is in fixed pixels and deeper at the bottom, which makes the cap look raised;
      // the corner radii scale with s.
      const D2D1_RECT_F top{box.left + 8, box.top + 7, box.right - 8, box.bottom - 10};
      const D2D1_ROUNDED_RECT cap{top, 0.07f * s, 0.07f * s};
      D2DContext->FillRoundedRectangle(cap, Gradient({top.left, top.top}, {top.right, top.top},
                                                     {{0, Rgb(0xD7D7D7)}, {0.5f, Rgb(0xE7E7E7)}, {1, Rgb(0xD7D7D7)}}));
      D2DContext->DrawRoundedRectangle(cap, D2DContext->CreateSolidColorBrush(Rgb(0xF8F8F8)), 0.8f);
      text = black;
    } else if (style == QLatin1String("Dark")) {
      D2DContext->FillRoundedRectangle(rounded, D2DContext->CreateSolidColorBrush(Rgb(0x1E1E1E)));
      D2DContext->DrawRoundedRectangle(rounded, D2DContext->CreateSolidColorBrush(Rgb(0xE1E1E1)), 1);
      text = white;
    } else if (style == QLatin1String("Outline")) {
      D2DContext->DrawRoundedRectangle(rounded, labelBrush, 3);
    }
    // The label's box ends a tenth of a key above the bottom, which lifts the centred text by 0.05
    // × s.
    if (label && small)
      DrawLabel(item.Name, item.Special ? small : label, {box.left, box.top, box.right, box.bottom - 0.1f * s}, text);
    x = box.right;
  }
}

void TKKeystroke::PaintOnScene(bool AMouseOver, bool) { ComposeOnScene(*this, AMouseOver, TKCompositionKind::Shape); }

void TKKeystroke::PlayAudio() {
  auto* keys = GetPropertyAs<TKPropKeystroke>(ptKeystroke, false);
  if (!keys || !keys->SoundEffect() || !FAudioPlayerK) return;
  // The editor sets the position to the playhead before every preview frame's sound.
  const int64_t P = FTimePosition;
  // A sound already playing is not restarted by the next preview frame; it is only cut once the
  // playhead has passed the object's end.
  if (FAudioPlayerK->Running()) {
    if (P > FTimeEnd) FAudioPlayerK->Stop();
    return;
  }
  auto* in = dynamic_cast<TKPropTransition*>(FTrIn.get());
  // The sound waits for the in transition: with a start of 1000 and a duration of 500, it can
  // begin from 1500 on.
  const bool inTransition = in && in->GetChecked() && P < int64_t(FTimeStart) + in->Duration();
  if (FTimeStart <= P && P <= FTimeEnd && !inTransition) {
    FAudioPlayerK->Stop();
    // Starts from the sound's beginning, however far into the object the playhead is.
    FAudioPlayerK->SetPosition(0);
    FAudioPlayerK->SetVolume(keys->SoundVolume() / 100);
    FAudioPlayerK->Play();
  }
}

void TKKeystroke::StopAudio() {
  if (FAudioPlayerK) FAudioPlayerK->Stop();
}

void TKKeystroke::AddAudioToVideoExporter(TKAudioExporter* AExporter) {
  auto* keys = GetPropertyAs<TKPropKeystroke>(ptKeystroke, false);
  if (!AExporter || !FAudioReaderK || !FAudioReaderK->IsValid() || !keys || !keys->SoundEffect()) return;
  FAudioReaderK->SetPosition(0);
  auto* in = dynamic_cast<TKPropTransition*>(FTrIn.get());
  const int64_t d = in && in->GetChecked() ? in->Duration() : 0;
  // Cut at the object's end; an end before the start (an in transition longer than the object)
  // leaves a clip of no length.
  int64_t begin = (int64_t(FTimeStart) + d) * 30 / 1000;
  const int64_t end = std::min<int64_t>(FTimeEnd, int64_t(FTimeStart) + d + FAudioReaderK->Duration()) * 30 / 1000;
  // For an object from 1000 to 3000 with a transition of 2500, begin is 105 and end 90, so both
  // become 90.
  if (end < begin) begin = end;
  // A negative begin would turn into a huge position in the unsigned casts below.
  if (begin < 0) return;
  // The exporter gets a bare pointer; the reader stays owned by this object.
  AExporter->AddSound(FAudioReaderK.get(), uint32_t(begin), uint32_t(end), uint32_t(begin), uint32_t(end),
                      keys->SoundVolume() / 100);
}
