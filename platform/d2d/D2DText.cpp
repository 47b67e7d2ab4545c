#include "platform/d2d/D2DText.h"

#include "platform/d2d/D2DContext.h"

#include <QFont>
#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <hb-ot.h>
#include <hb.h>

QString SubstituteFontFamily(const QString& AFamily) {
  // Windows families that documents name, mapped to the fonts the setup installs.
  static const QHash<QString, QString> table = {
      {QStringLiteral("segoe ui"), QStringLiteral("DejaVu Sans")},
      {QStringLiteral("segoe ui semibold"), QStringLiteral("DejaVu Sans")},
      {QStringLiteral("segoe ui light"), QStringLiteral("DejaVu Sans")},
      {QStringLiteral("tahoma"), QStringLiteral("DejaVu Sans")},
      {QStringLiteral("verdana"), QStringLiteral("DejaVu Sans")},
      {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
      {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
      {QStringLiteral("calibri"), QStringLiteral("Liberation Sans")},
      {QStringLiteral("microsoft sans serif"), QStringLiteral("Liberation Sans")},
      {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
      {QStringLiteral("georgia"), QStringLiteral("DejaVu Serif")},
      {QStringLiteral("cambria"), QStringLiteral("Liberation Serif")},
      {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
      {QStringLiteral("consolas"), QStringLiteral("DejaVu Sans Mono")},
      {QStringLiteral("lucida console"), QStringLiteral("DejaVu Sans Mono")},
  };
  const auto it = table.constFind(AFamily.trimmed().toLower());
  return it == table.constEnd() ? AFamily : it.value();
}

// ----- font face -------------------------------------------------------------------------------

namespace {

hb_blob_t* ReferenceTable(hb_face_t*, hb_tag_t ATag, void* AUser) {
  const auto* raw = static_cast<const QRawFont*>(AUser);
  const char tag[5] = {char(ATag >> 24), char(ATag >> 16), char(ATag >> 8), char(ATag), 0};
  auto* data = new QByteArray(raw->fontTable(tag));
  if (data->isEmpty()) {
    delete data;
    return nullptr;
  }
  return hb_blob_create(data->constData(), unsigned(data->size()), HB_MEMORY_MODE_READONLY, data,
                        [](void* p) { delete static_cast<QByteArray*>(p); });
}

} // namespace

TDWriteFontFace::TDWriteFontFace(const QRawFont& AFont) : FRaw(AFont) {
  const int upem = std::max(16, int(FRaw.unitsPerEm()));
  FRaw.setPixelSize(upem);
  hb_face_t* face = hb_face_create_for_tables(ReferenceTable, new QRawFont(FRaw),
                                              [](void* p) { delete static_cast<QRawFont*>(p); });
  hb_face_set_upem(face, unsigned(upem));
  hb_font_t* font = hb_font_create(face);
  hb_face_destroy(face);
  hb_font_set_scale(font, upem, upem);
  FHbFont = font;
}

TDWriteFontFace::~TDWriteFontFace() { hb_font_destroy(static_cast<hb_font_t*>(FHbFont)); }

void TDWriteFontFace::GetMetrics(DWRITE_FONT_METRICS* M) const {
  if (!M) return;
  M->designUnitsPerEm = uint16_t(FRaw.unitsPerEm());
  M->ascent = uint16_t(std::lround(FRaw.ascent()));
  M->descent = uint16_t(std::lround(FRaw.descent()));
  M->lineGap = int16_t(std::lround(FRaw.leading()));
  M->capHeight = uint16_t(std::lround(FRaw.capHeight()));
  M->xHeight = uint16_t(std::lround(FRaw.xHeight()));
  M->underlinePosition = int16_t(-std::lround(FRaw.underlinePosition()));
  M->underlineThickness = uint16_t(std::lround(FRaw.lineThickness()));
  M->strikethroughPosition = int16_t(std::lround(FRaw.xHeight() / 2));
  M->strikethroughThickness = M->underlineThickness;
}

HRESULT TDWriteFontFace::GetGlyphRunOutline(float AEmSize, const uint16_t* AGlyphs, const float* AAdvances,
                                            const DWRITE_GLYPH_OFFSET* AOffsets, uint32_t ACount, bool,
                                            bool ARightToLeft, TD2DGeometrySink* ASink) const {
  if (!ASink || (ACount && !AGlyphs)) return E_INVALIDARG;
  const float k = AEmSize / float(FRaw.pixelSize());
  const QTransform scale = QTransform::fromScale(k, k);
  ASink->SetFillMode(D2D1_FILL_MODE_WINDING);
  float x = 0;
  for (uint32_t i = 0; i < ACount; ++i) {
    const float adv = AAdvances ? AAdvances[i] : float(FRaw.advancesForGlyphIndexes({quint32(AGlyphs[i])}).value(0).x()) * k;
    float gx = ARightToLeft ? x - adv : x;
    float gy = 0;
    if (AOffsets) {
      gx += ARightToLeft ? -AOffsets[i].advanceOffset : AOffsets[i].advanceOffset;
      gy -= AOffsets[i].ascenderOffset;
    }
    const QPainterPath glyph = (scale * QTransform::fromTranslate(gx, gy)).map(FRaw.pathForGlyph(AGlyphs[i]));
    const TD2DFigureList L = D2DPathToFigures(glyph);
    for (const auto& F : L.Figures) {
      ASink->BeginFigure(F.Start, D2D1_FIGURE_BEGIN_FILLED);
      for (const auto& s : F.Segments) {
        if (s.Cubic)
          ASink->AddBezier({s.C1, s.C2, s.P});
        else
          ASink->AddLine(s.P);
      }
      ASink->EndFigure(D2D1_FIGURE_END_CLOSED);
    }
    x = ARightToLeft ? x - adv : x + adv;
  }
  return S_OK;
}

// ----- text format -------------------------------------------------------------------------------

TDWriteTextFormat::TDWriteTextFormat(const QString& AFamily, int AWeight, int AStyle, int, float ASize, const QString&)
    : FFamily(AFamily), FSize(ASize > 0 && std::isfinite(ASize) ? ASize : 0) {
  QFont f(SubstituteFontFamily(AFamily));
  f.setWeight(QFont::Weight(std::clamp(AWeight, 1, 1000)));
  f.setStyle(AStyle == DWRITE_FONT_STYLE_ITALIC   ? QFont::StyleItalic
             : AStyle == DWRITE_FONT_STYLE_OBLIQUE ? QFont::StyleOblique
                                                   : QFont::StyleNormal);
  f.setPixelSize(64);
  f.setHintingPreference(QFont::PreferNoHinting);
  const QRawFont raw = QRawFont::fromFont(f);
  if (raw.isValid()) FFace = std::make_shared<TDWriteFontFace>(raw);
}

// ----- text layout -------------------------------------------------------------------------------

TDWriteTextLayout::TDWriteTextLayout(const QString& AText, IDWriteTextFormat AFormat, float AMaxWidth, float AMaxHeight)
    : FText(AText), FFormat(std::move(AFormat)), FMaxWidth(std::max(0.f, AMaxWidth)),
      FMaxHeight(std::max(0.f, AMaxHeight)) {
  FTextAlignment = FFormat ? FFormat->GetTextAlignment() : DWRITE_TEXT_ALIGNMENT_LEADING;
  FParagraphAlignment = FFormat ? FFormat->GetParagraphAlignment() : DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
  FWrapping = FFormat ? FFormat->GetWordWrapping() : DWRITE_WORD_WRAPPING_WRAP;
  FUnderline.assign(size_t(FText.size()), 0);
  FStrike.assign(size_t(FText.size()), 0);
}

HRESULT TDWriteTextLayout::SetUnderline(bool AOn, DWRITE_TEXT_RANGE R) {
  for (uint64_t i = R.startPosition; i < uint64_t(R.startPosition) + R.length && i < FUnderline.size(); ++i)
    FUnderline[size_t(i)] = AOn;
  FDirty = true;
  return S_OK;
}

HRESULT TDWriteTextLayout::SetStrikethrough(bool AOn, DWRITE_TEXT_RANGE R) {
  for (uint64_t i = R.startPosition; i < uint64_t(R.startPosition) + R.length && i < FStrike.size(); ++i)
    FStrike[size_t(i)] = AOn;
  FDirty = true;
  return S_OK;
}

void TDWriteTextLayout::SetTextAlignment(DWRITE_TEXT_ALIGNMENT A) {
  FTextAlignment = A;
  FDirty = true;
}
void TDWriteTextLayout::SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT A) {
  FParagraphAlignment = A;
  FDirty = true;
}
void TDWriteTextLayout::SetWordWrapping(DWRITE_WORD_WRAPPING W) {
  FWrapping = W;
  FDirty = true;
}

void TDWriteTextLayout::ShapeInto(uint32_t AStart, uint32_t ALength, TRun& R) const {
  R.TextPosition = AStart;
  R.Text.assign(reinterpret_cast<const char16_t*>(FText.utf16()) + AStart, ALength);
  R.Glyphs.clear();
  R.Advances.clear();
  R.Offsets.clear();
  R.ClusterMap.assign(ALength, 0);
  R.Width = 0;
  const auto& face = FFormat->FontFace();
  if (!face || ALength == 0) return;
  hb_font_t* font = static_cast<hb_font_t*>(face->HbFont());
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(FText.utf16()), int(FText.size()), AStart, int(ALength));
  hb_buffer_guess_segment_properties(buf);
  const bool rtl = hb_buffer_get_direction(buf) == HB_DIRECTION_RTL;
  hb_shape(font, buf, nullptr, 0);
  if (rtl) hb_buffer_reverse(buf); // logical order, as glyph runs are given
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  const float k = FFormat->GetFontSize() / float(face->RawFont().pixelSize());
  R.BidiLevel = rtl ? 1 : 0;
  std::vector<int> firstGlyphOfChar(ALength, -1);
  for (unsigned i = 0; i < n; ++i) {
    R.Glyphs.push_back(uint16_t(info[i].codepoint));
    const float adv = pos[i].x_advance * k;
    R.Advances.push_back(adv);
    R.Offsets.push_back({(rtl ? -pos[i].x_offset : pos[i].x_offset) * k, pos[i].y_offset * k});
    R.Width += adv;
    const uint32_t c = info[i].cluster - AStart;
    if (c < ALength && firstGlyphOfChar[c] < 0) firstGlyphOfChar[c] = int(i);
  }
  // Characters inside a cluster point at the cluster's first glyph.
  int current = 0;
  for (uint32_t j = 0; j < ALength; ++j) {
    if (firstGlyphOfChar[j] >= 0) current = firstGlyphOfChar[j];
    R.ClusterMap[j] = uint16_t(current);
  }
  hb_buffer_destroy(buf);
}

void TDWriteTextLayout::Layout() {
  FLines.clear();
  FTextHeight = 0;
  FDirty = false;
  if (!FFormat || !FFormat->FontFace()) return;
  const auto& face = FFormat->FontFace();
  const float size = FFormat->GetFontSize();
  const float k = size / float(face->RawFont().pixelSize());
  const float ascent = float(face->RawFont().ascent()) * k, descent = float(face->RawFont().descent()) * k;
  const float lineHeight = ascent + descent + float(face->RawFont().leading()) * k;
  const bool wrap = FWrapping == DWRITE_WORD_WRAPPING_WRAP && FMaxWidth > 0;

  struct TSpan {
    uint32_t Start, End; // characters, End exclusive, trailing blanks included
    float Width;         // without trailing blanks
  };
  std::vector<TSpan> spans;
  const uint32_t total = uint32_t(FText.size());
  uint32_t pstart = 0;
  while (pstart <= total) {
    uint32_t pend = pstart;
    while (pend < total && FText[int(pend)] != QLatin1Char('\n') && FText[int(pend)] != QChar(0x2029)) ++pend;
    const uint32_t contentEnd = (pend > pstart && FText[int(pend - 1)] == QLatin1Char('\r')) ? pend - 1 : pend;
    // advance of every character of the paragraph (a cluster's advance on its first character)
    TRun whole;
    ShapeInto(pstart, contentEnd - pstart, whole);
    std::vector<float> adv(contentEnd - pstart, 0.f);
    for (size_t g = 0; g < whole.Glyphs.size(); ++g) {
      // find the character whose cluster starts at this glyph
      for (uint32_t j = 0; j < adv.size(); ++j)
        if (whole.ClusterMap[j] == g) {
          adv[j] += whole.Advances[g];
          break;
        }
    }
    auto isBlank = [&](uint32_t i) { return FText[int(i)].isSpace(); };
    if (contentEnd == pstart) {
      spans.push_back({pstart, contentEnd, 0});
    } else {
      QTextBoundaryFinder bf(QTextBoundaryFinder::Line, FText.mid(int(pstart), int(contentEnd - pstart)));
      uint32_t lineStart = pstart;
      float lineWidth = 0;     // up to the last break, blanks excluded
      float pendingBlank = 0;  // blanks after the last break's word
      uint32_t i = pstart;
      while (i < contentEnd) {
        // the next segment: up to the next break opportunity
        int next = bf.toNextBoundary();
        uint32_t segEnd = next < 0 ? contentEnd : pstart + uint32_t(next);
        if (segEnd <= i) segEnd = contentEnd;
        uint32_t wordEnd = segEnd;
        while (wordEnd > i && isBlank(wordEnd - 1)) --wordEnd;
        float wordW = 0, blankW = 0;
        for (uint32_t j = i; j < wordEnd; ++j) wordW += adv[j - pstart];
        for (uint32_t j = wordEnd; j < segEnd; ++j) blankW += adv[j - pstart];
        if (wrap && lineStart < i && lineWidth + pendingBlank + wordW > FMaxWidth) {
          spans.push_back({lineStart, i, lineWidth});
          lineStart = i;
          lineWidth = 0;
          pendingBlank = 0;
        }
        if (wrap && lineStart == i && wordW > FMaxWidth) {
          // a word wider than the line is broken between characters
          float w = 0;
          uint32_t j = i;
          while (j < wordEnd) {
            if (w + adv[j - pstart] > FMaxWidth && j > lineStart) {
              spans.push_back({lineStart, j, w});
              lineStart = j;
              w = 0;
            }
            w += adv[j - pstart];
            ++j;
          }
          lineWidth = w;
          pendingBlank = blankW;
        } else {
          lineWidth += pendingBlank + wordW;
          pendingBlank = blankW;
        }
        i = segEnd;
      }
      spans.push_back({lineStart, contentEnd, lineWidth});
    }
    if (pend >= total) break;
    pstart = pend + 1;
  }

  float y = 0;
  for (const auto& s : spans) {
    TLine L;
    L.Baseline = y + ascent;
    L.Height = lineHeight;
    L.Width = s.Width;
    // runs split where underline or strikethrough change
    uint32_t a = s.Start;
    while (a < s.End) {
      uint32_t b = a + 1;
      while (b < s.End && FUnderline[b] == FUnderline[a] && FStrike[b] == FStrike[a]) ++b;
      TRun r;
      ShapeInto(a, b - a, r);
      r.Underline = FUnderline[a];
      r.Strike = FStrike[a];
      L.Runs.push_back(std::move(r));
      a = b;
    }
    const bool rtl = !L.Runs.empty() && L.Runs.front().BidiLevel % 2 == 1;
    float f = 0;
    switch (FTextAlignment) {
    case DWRITE_TEXT_ALIGNMENT_TRAILING: f = rtl ? 0 : 1; break;
    case DWRITE_TEXT_ALIGNMENT_CENTER: f = 0.5f; break;
    default: f = rtl ? 1 : 0; break;
    }
    L.X = (FMaxWidth - L.Width) * f;
    FLines.push_back(std::move(L));
    y += lineHeight;
  }
  FTextHeight = y;
  float f = 0;
  if (FParagraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_FAR) f = 1;
  if (FParagraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_CENTER) f = 0.5f;
  const float dy = (FMaxHeight - FTextHeight) * f;
  for (auto& L : FLines) L.Baseline += dy;
  FTop = dy;
}

const std::vector<TDWriteTextLayout::TLine>& TDWriteTextLayout::Lines() {
  if (FDirty) Layout();
  return FLines;
}

HRESULT TDWriteTextLayout::GetMetrics(DWRITE_TEXT_METRICS* M) {
  if (!M) return E_INVALIDARG;
  const auto& lines = Lines();
  *M = DWRITE_TEXT_METRICS();
  M->layoutWidth = FMaxWidth;
  M->layoutHeight = FMaxHeight;
  M->lineCount = uint32_t(lines.size());
  M->height = FTextHeight;
  float left = INFINITY;
  for (const auto& L : lines) {
    M->width = std::max(M->width, L.Width);
    float all = 0;
    for (const auto& r : L.Runs) all += r.Width;
    M->widthIncludingTrailingWhitespace = std::max(M->widthIncludingTrailingWhitespace, all);
    left = std::min(left, L.X);
  }
  M->left = std::isfinite(left) ? left : 0;
  M->top = FTop;
  return S_OK;
}

HRESULT TDWriteTextLayout::Draw(void* AContext, IDWriteTextRenderer* ARenderer, float AOriginX, float AOriginY) {
  if (!ARenderer) return E_INVALIDARG;
  const auto& lines = Lines();
  const auto& face = FFormat ? FFormat->FontFace() : nullptr;
  if (!face) return S_OK;
  const float k = FFormat->GetFontSize() / float(face->RawFont().pixelSize());
  const float thickness = std::max(1.f, float(face->RawFont().lineThickness()) * k);
  const float underOffset = float(face->RawFont().underlinePosition()) * k;
  const float strikeOffset = -float(face->RawFont().xHeight()) * k / 2;
  const float runHeight = float(face->RawFont().ascent() + face->RawFont().descent()) * k;
  for (const auto& L : lines) {
    float x = AOriginX + L.X;
    const float by = AOriginY + L.Baseline;
    const bool rtl = !L.Runs.empty() && L.Runs.front().BidiLevel % 2 == 1;
    if (rtl) x += L.Width; // right-to-left runs start at their right edge
    for (const auto& r : L.Runs) {
      DWRITE_GLYPH_RUN run;
      run.fontFace = face.get();
      run.fontEmSize = FFormat->GetFontSize();
      run.glyphCount = uint32_t(r.Glyphs.size());
      run.glyphIndices = r.Glyphs.data();
      run.glyphAdvances = r.Advances.data();
      run.glyphOffsets = r.Offsets.data();
      run.bidiLevel = r.BidiLevel;
      DWRITE_GLYPH_RUN_DESCRIPTION desc;
      desc.string = r.Text.data();
      desc.stringLength = uint32_t(r.Text.size());
      desc.clusterMap = r.ClusterMap.data();
      desc.textPosition = r.TextPosition;
      if (run.glyphCount) ARenderer->DrawGlyphRun(AContext, x, by, DWRITE_MEASURING_MODE_NATURAL, &run, &desc, nullptr);
      DWRITE_UNDERLINE u;
      u.width = r.Width;
      u.thickness = thickness;
      u.runHeight = runHeight;
      u.readingDirection = rtl ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
      if (r.Underline && r.Width > 0) {
        u.offset = underOffset;
        ARenderer->DrawUnderline(AContext, x, by, &u, nullptr);
      }
      if (r.Strike && r.Width > 0) {
        u.offset = strikeOffset;
        ARenderer->DrawStrikethrough(AContext, x, by, &u, nullptr);
      }
      x += rtl ? -r.Width : r.Width;
    }
  }
  return S_OK;
}

IDWriteTextFormat TDWriteFactory::CreateTextFormat(const QString& AFamily, void*, int AWeight, int AStyle, int AStretch,
                                                   float ASize, const QString& ALocale) const {
  auto f = std::make_shared<TDWriteTextFormat>(AFamily, AWeight, AStyle, AStretch, ASize, ALocale);
  return f->FontFace() ? f : nullptr;
}

IDWriteTextLayout TDWriteFactory::CreateTextLayout(const QString& AText, const IDWriteTextFormat& AFormat,
                                                   float AMaxWidth, float AMaxHeight) const {
  if (!AFormat) return nullptr;
  return std::make_shared<TDWriteTextLayout>(AText, AFormat, AMaxWidth, AMaxHeight);
}

// ----- simple renderer ---------------------------------------------------------------------------

HRESULT TD2DSimpleTextRenderer::DrawGlyphRun(void*, float X, float Y, DWRITE_MEASURING_MODE, const DWRITE_GLYPH_RUN* R,
                                             const DWRITE_GLYPH_RUN_DESCRIPTION*, void*) {
  if (!R || !R->fontFace) return S_OK;
  auto g = FContext.GetFactory()->CreatePathGeometry();
  auto sink = g->Open();
  R->fontFace->GetGlyphRunOutline(R->fontEmSize, R->glyphIndices, R->glyphAdvances, R->glyphOffsets, R->glyphCount,
                                  R->isSideways, R->bidiLevel % 2 == 1, sink.get());
  sink->Close();
  auto t = FContext.GetFactory()->CreateTransformedGeometry(g, D2D1_MATRIX_3X2_F::Translation(X, Y));
  FContext.FillGeometry(t, FBrush);
  return S_OK;
}

HRESULT TD2DSimpleTextRenderer::DrawUnderline(void*, float X, float Y, const DWRITE_UNDERLINE* U, void*) {
  if (!U) return S_OK;
  const float x0 = U->readingDirection == DWRITE_READING_DIRECTION_RIGHT_TO_LEFT ? X - U->width : X;
  FContext.FillRectangle({x0, Y + U->offset, x0 + U->width, Y + U->offset + U->thickness}, FBrush);
  return S_OK;
}

HRESULT TD2DSimpleTextRenderer::DrawStrikethrough(void* C, float X, float Y, const DWRITE_STRIKETHROUGH* S, void* E) {
  return DrawUnderline(C, X, Y, S, E);
}
