/*
 * Lays out one caption and paints it from back to front: a window behind the whole block, a
 * background behind the text, then the text itself. The words, bold and italic come from the
 * object's own property; font, size, colours, opacities and alignment come from the project's. The
 * box B, centred on the origin, places all three layers, and the layout is made with the same
 * width and height, so these must change together.
 */
#include "objects/UKCaption.h"

#include "foundation/UKDX12Base.h"
#include "model/UKProject.h"
#include "model/UKVisibleText.h"
#include "properties/UKPropCaption.h"
#include "properties/UKPropClosedCaptioning.h"

namespace {

// Red sits in the lowest byte: 0x0080FF gives red 1, green about 0.5 and blue 0.
D2D1_COLOR_F ColorOf(TColor AColor, float AAlpha) {
  return {float(AColor & 0xFF) / 255.f, float((AColor >> 8) & 0xFF) / 255.f, float((AColor >> 16) & 0xFF) / 255.f,
          AAlpha};
}

}  // namespace

TKCaption::TKCaption(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Caption ") + QString::number(FObjectId);
  FHasPlacement = false;
  FCanAddAnimation = false;
  FCanSplit = false;
  if (FTrIn) FTrIn->SetChecked(false);
  if (FTrOut) FTrOut->SetChecked(false);
}

void TKCaption::PaintOnScene(bool, bool) {
  if (!D2DContext || !DWriteFactory || !FProject) return;
  if (FTimePosition < FTimeStart || FTimePosition > FTimeEnd) return;
  auto* look = dynamic_cast<TKPropClosedCaptioning*>(FProject->GetProperty(ptClosedCaptioning, false));
  auto* caption = GetPropertyAs<TKPropCaption>(ptCaption, false);
  if (!look || !look->GetChecked() || !caption || caption->Caption().isEmpty()) return;
  int32_t PW = 0, PH = 0;
  FProject->GetProjectSize(PW, PH);
  const float pw = float(PW), ph = float(PH);
  // The box takes the middle 70 percent of the width and ends 15 units above the bottom: for 1920
  // by 1080 it spans -672 to 672 across and -540 to 525 down.
  const TD2D_RECT_F B{-0.35f * pw, -ph / 2, 0.35f * pw, ph / 2 - 15};

  const IDWriteTextFormat format = DWriteFactory->CreateTextFormat(
      look->FontName(), nullptr, caption->Bold() ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL,
      caption->Italic() ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
      look->FontSize(), QStringLiteral("en-us"));
  if (!format) return;
  format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_FAR);
  // Values above 3, the last of the basic DirectWrite alignments, are capped to it, so 7 becomes
  // justified.
  format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT(std::min<uint8_t>(look->AlignmentH(), 3)));
  format->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
  // Only the lines that can show are laid out: the text stands on the bottom of the box and grows
  // upwards, and nothing above the top of the target shows.
  QString shown = caption->Caption();
  const D2D1_MATRIX_3X2_F m = D2DContext->GetTransform();
  // Holds only for an upright, unrotated view. The target's top lies at -m._32 / m._22 in canvas
  // units, so with a scale of 0.5, an offset of 270 and a bottom of 525, a height of 1065 is left
  // for lines. Under other transforms the full text is laid out.
  if (m._12 == 0 && m._21 == 0 && m._22 > 0)
    shown = VisibleParagraphs(shown, LinesThatCanShow(B.bottom + m._32 / m._22, LineHeightOf(format)), true);
  const IDWriteTextLayout layout = DWriteFactory->CreateTextLayout(shown, format, 0.7f * pw, ph - 15);
  if (!layout) return;
  DWRITE_TEXT_METRICS metrics;
  layout->GetMetrics(&metrics);
  constexpr float mx = 10, my = 5;

  if (look->WindowOpacity() > 0) {
    // metrics.left counts from the box's left edge. With B.left at -672, a text 344 wide starting
    // at 500 gives a window from -182 to 182, margins included.
    const float left = B.left + metrics.left - mx;
    const D2D1_RECT_F window{left, B.bottom - metrics.height - my,
                             left + metrics.widthIncludingTrailingWhitespace + 2 * mx, B.bottom + my};
    // Opacity is kept in percent and alpha runs from 0 to 1, so 40 becomes 0.4.
    D2DContext->FillRectangle(
        window, D2DContext->CreateSolidColorBrush(ColorOf(look->WindowColor(), look->WindowOpacity() / 100)));
  }
  if (look->BackOpacity() > 0) {
    const ID2D1SolidColorBrush back =
        D2DContext->CreateSolidColorBrush(ColorOf(look->BackColor(), look->BackOpacity() / 100));
    const auto& lines = layout->Lines();
    if (lines.size() <= 1) {
      const float left = B.left + metrics.left - mx;
      D2DContext->FillRectangle({left, B.bottom - metrics.height - my,
                                 left + metrics.widthIncludingTrailingWhitespace + 2 * mx, B.bottom + my},
                                back);
    } else {
      // A band per line, as wide as the line's text; the block's first and last bands reach the
      // vertical margin.
      float top = B.top + metrics.top;
      for (size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        // Each band starts where the one before it ended. An overlap would show as a darker stripe
        // when the colour is partly transparent.
        D2D1_RECT_F band{B.left + line.X - mx, top, B.left + line.X + line.Width + mx, top + line.Height};
        if (i == 0) band.top -= my;
        if (i + 1 == lines.size()) band.bottom += my;
        D2DContext->FillRectangle(band, back);
        top += line.Height;
      }
    }
  }
  // The text is fully opaque and drawn last, so neither fill covers it.
  const ID2D1SolidColorBrush text = D2DContext->CreateSolidColorBrush(ColorOf(look->FontColor(), 1));
  TD2DSimpleTextRenderer renderer(*D2DContext, text);
  layout->Draw(nullptr, &renderer, B.left, B.top);
}
