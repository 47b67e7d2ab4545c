// The text painter: lays out an object's text and draws it through the text renderer.

#include "foundation/UKCustomText.h"
#include "foundation/UKDX12Base.h"
#include "model/UKObject.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "model/UKVisibleText.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any text on a canvas; a size from a damaged file is held to it, so a letter's
// outline stays something the drawing layer can fill.
constexpr float kMaxFontSize = 10000;

bool IsBlank(const QString& AText) { return AText.trimmed().isEmpty(); }

// The paragraphs of AText that can show in the target bitmap when it is laid out in AFormat into
// the box ARect, lines in a straight row. A text on a curve or a circle, or one centred in its box,
// is laid out whole; so is an animated text standing on the bottom, whose letters are timed by
// their count from its first letter.
QString VisibleText(const QString& AText, const IDWriteTextFormat& AFormat, const D2D1_RECT_F& ARect, int32_t APathType,
                    bool AAnimated) {
  const D2D1_MATRIX_3X2_F m = D2DContext->GetTransform();
  if (APathType != tpLine || m._11 != 1 || m._22 != 1 || m._12 != 0 || m._21 != 0) return AText;
  const DWRITE_PARAGRAPH_ALIGNMENT alignment = AFormat->GetParagraphAlignment();
  const float targetTop = -m._32, targetBottom = float(D2DContext->GetPixelSize().height) - m._32;
  if (alignment == DWRITE_PARAGRAPH_ALIGNMENT_NEAR)
    return VisibleParagraphs(AText, LinesThatCanShow(targetBottom - ARect.top, LineHeightOf(AFormat)), false);
  if (alignment == DWRITE_PARAGRAPH_ALIGNMENT_FAR && !AAnimated)
    return VisibleParagraphs(AText, LinesThatCanShow(ARect.bottom - targetTop, LineHeightOf(AFormat)), true);
  return AText;
}

}  // namespace

void TKObject::FreeTextRenderer(TKCustomTextRenderer* ARenderer) { delete ARenderer; }

void TKObject::FreeTextLayout() {
  textFormat.reset();
  textLayout.reset();
  if (textRenderer) textRenderer->m_Geometry.reset();
  textRenderer.reset();
  textGeometry.reset();
}

bool TKObject::HasEraseBackgroundText() {
  TKTextLook look;
  IKPaintModels* models = PaintModels();
  return models && models->TextLook(GetProperty(ptText, false), look) && look.BrushStyle == brsEraseBackGround;
}

void TKObject::BuildTextLayout(TD2D_RECT_F rect, float scale) {
  IKPaintModels* models = PaintModels();
  TKPropBase* text = GetProperty(ptText, false);
  TKPropBase* path = GetProperty(ptTextPath, false);
  TKPropBase* animation = GetProperty(ptTextAnimation, false);
  TKTextLook look;
  TKTextPathLook layout;
  if (!models || !text || !path || !animation || !text->GetChecked() || !models->TextLook(text, look) ||
      !models->TextPathLook(path, layout))
    return;
  FreeTextLayout();
  if (IsBlank(look.Text) || !DWriteFactory || !D2DContext) return;

  float size = look.FontSize * scale;
  if (!std::isfinite(size) || size < 0) size = 0;
  size = std::min(size, kMaxFontSize);
  textFormat = DWriteFactory->CreateTextFormat(look.FontName, nullptr, look.Bold ? 700 : 400,
                                               look.Italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
                                               DWRITE_FONT_STRETCH_NORMAL, size, QStringLiteral("L"));
  if (!textFormat) return;
  textFormat->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
  // values beyond the layout's own (from a damaged file) lead and stand at the top
  textFormat->SetTextAlignment(look.AlignmentH <= DWRITE_TEXT_ALIGNMENT_JUSTIFIED ? DWRITE_TEXT_ALIGNMENT(look.AlignmentH)
                                                                                  : DWRITE_TEXT_ALIGNMENT_LEADING);
  if (layout.PathType == tpCircle || layout.PathType == tpEllipse || layout.PathType == tpSpiral) {
    textFormat->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    textFormat->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  } else {
    textFormat->SetParagraphAlignment(look.AlignmentV <= DWRITE_PARAGRAPH_ALIGNMENT_CENTER
                                          ? DWRITE_PARAGRAPH_ALIGNMENT(look.AlignmentV)
                                          : DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
  }

  D2D1_RECT_F r{rect.left + layout.MLeft, rect.top + layout.MTop, rect.right - layout.MRight,
                rect.bottom - layout.MBottom};
  if (!(r.right > r.left)) r.right = r.left + 1;
  if (!(r.bottom > r.top)) r.bottom = r.top + 1;

  textRenderer.reset(new TKCustomTextRenderer);
  TKCustomTextRenderer& R = *textRenderer;
  R.m_Erase = look.BrushStyle == brsEraseBackGround;
  R.FillBrush = models->TextBrush(text, rect.right, rect.bottom, false, FProject);
  R.OffsetOnPath = layout.Offset;
  R.PathRect = R.destRect = r;
  R.PathType = layout.PathType;
  R.PathAdjust = layout.PathAdjust;
  R.m_Underline = look.Underline;
  R.m_UnderlineBrush = look.UnderlineTC ? R.FillBrush : models->TextUnderlineBrush(text);
  R.m_Strike = look.Strike;
  R.m_StrikeBrush = look.StrikeTC ? R.FillBrush : models->TextStrikeBrush(text);
  R.m_nrletters = 0;
  R.m_nrlines = 0;
  R.m_last_line_Y = -1;
  R.letter_height = look.FontSize;
  R.Current_Time = FTimePosition - GetCurrentTransfTimeStart();
  // The letters move only while the preview plays, the playhead is dragged or the project
  // exports; a still editor shows the text at rest.
  const bool playing = EditorView.PlayerRunning && EditorView.PlayerRunning();
  const bool dragging = EditorView.Timeline && EditorView.Timeline->MovingPlayhead;
  const bool exporting = FProject && FProject->Exporting;
  R.propTextAnimation = playing || dragging || exporting ? models->TextAnimation(animation) : nullptr;

  const bool animated = R.propTextAnimation && R.propTextAnimation->AnimationChecked();
  const QString shown = VisibleText(look.Text, textFormat, r, layout.PathType, animated);
  textLayout = DWriteFactory->CreateTextLayout(shown, textFormat, r.right - r.left, r.bottom - r.top);
  if (!textLayout) return;
  const DWRITE_TEXT_RANGE all{0, uint32_t(shown.size())};
  if (look.Underline) textLayout->SetUnderline(true, all);
  if (look.Strike) textLayout->SetStrikethrough(true, all);

  try {
    if (look.OutlineSize != 0) {
      R.OutlineSize = look.OutlineSize;
      R.OutlineBrush = models->TextOutlineBrush(text);
      textLayout->Draw(D2DContext.get(), &R, 0, r.top);
      R.m_nrletters = 0;
      R.m_nrlines = 0;
      R.m_last_line_Y = -1;
      R.OutlineSize = 0;
      R.OutlineBrush = nullptr;
    }
    textLayout->Draw(D2DContext.get(), &R, 0, r.top);
  } catch (...) {
    // what was drawn stays; the geometry holds what was collected
  }
  textGeometry = R.m_Geometry;
}
