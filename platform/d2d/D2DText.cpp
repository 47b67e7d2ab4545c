/*
 * Turns strings into positioned glyph runs and passes them to a renderer, using HarfBuzz for
 * shaping, ICU for text direction and Qt for fonts and break positions. Setters mark a layout
 * dirty; Lines, which GetMetrics and Draw call first, then runs Layout, which looks in the shared
 * font cache before it lets LayOut work. LayOut has Itemize cut each paragraph into stretches
 * shaped by ShapeInto, breaks lines from the measured advances and puts the runs in visual order.
 * Faces work in design units, so a factor of font size over the face's pixel size recurs
 * throughout.
 */
#include "platform/d2d/D2DText.h"

#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DFontFallback.h"

#include <QFont>
#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>

// The lookup ignores case and outer blanks, so the table's keys must be in lower case to be found.
// A family without an entry comes back exactly as it was given.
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

// Called by HarfBuzz whenever it wants a font table. The tag packs four letters with the first in
// the highest byte, which is unpacked into the string QRawFont expects. A missing table is
// reported as null.
hb_blob_t* ReferenceTable(hb_face_t*, hb_tag_t ATag, void* AUser) {
  const auto* raw = static_cast<const QRawFont*>(AUser);
  const char tag[5] = {char(ATag >> 24), char(ATag >> 16), char(ATag >> 8), char(ATag), 0};
  auto* data = new QByteArray(raw->fontTable(tag));
  if (data->isEmpty()) {
    delete data;
    return nullptr;
  }
  // The blob points into the byte array without copying it, so the array lives on the heap and is
  // deleted by the blob's own destroy callback.
  return hb_blob_create(data->constData(), unsigned(data->size()), HB_MEMORY_MODE_READONLY, data,
                        [](void* p) { delete static_cast<QByteArray*>(p); });
}

} // namespace

TDWriteFontFace::TDWriteFontFace(const QRawFont& AFont) : FRaw(AFont) {
  // 16 is the lowest value OpenType allows, and it keeps a font that reports zero units from
  // leading to a division by zero later.
  const int upem = std::max(16, int(FRaw.unitsPerEm()));
  // With as many pixels per em as design units, the outlines, advances and metrics of FRaw come
  // out in design units. This must precede the copy handed to HarfBuzz.
  FRaw.setPixelSize(upem);
  // HarfBuzz gets its own copy of the font and deletes it with the face, so the callback does not
  // depend on the address or lifetime of this object.
  hb_face_t* face = hb_face_create_for_tables(ReferenceTable, new QRawFont(FRaw),
                                              [](void* p) { delete static_cast<QRawFont*>(p); });
  hb_face_set_upem(face, unsigned(upem));
  hb_font_t* font = hb_font_create(face);
  // The font holds its own reference to the face, so this gives up just the one from creation.
  hb_face_destroy(face);
  // Makes HarfBuzz report positions in the same design units as FRaw; ShapeInto scales both with
  // one factor.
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
  // QRawFont offers no strikethrough position, so half the x-height stands in for it.
  M->strikethroughPosition = int16_t(std::lround(FRaw.xHeight() / 2));
  M->strikethroughThickness = M->underlineThickness;
}

// Glyph 0 is the "missing character" box, so a mapping to it counts as not having the character.
bool TDWriteFontFace::HasCharacter(char32_t AChar) const {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(static_cast<hb_font_t*>(FHbFont), hb_codepoint_t(AChar), &g) && g != 0;
}

// Writes the glyphs' figures into ASink around a pen that starts at x 0 on the baseline, with y
// growing downwards. The caller opens and closes the sink. Outlines are cached in design units, so
// one entry serves all sizes of a glyph.
HRESULT TDWriteFontFace::GetGlyphRunOutline(float AEmSize, const uint16_t* AGlyphs, const float* AAdvances,
                                            const DWRITE_GLYPH_OFFSET* AOffsets, uint32_t ACount, bool,
                                            bool ARightToLeft, TD2DGeometrySink* ASink) const {
  if (!ASink || (ACount && !AGlyphs)) return E_INVALIDARG;
  const float k = AEmSize / float(FRaw.pixelSize());
  ASink->SetFillMode(D2D1_FILL_MODE_WINDING);
  float x = 0;
  for (uint32_t i = 0; i < ACount; ++i) {
    // Without given advances the font's own are used, scaled from design units to AEmSize.
    const float adv = AAdvances ? AAdvances[i] : float(FRaw.advancesForGlyphIndexes({quint32(AGlyphs[i])}).value(0).x()) * k;
    // Right to left, the pen marks a glyph's right edge. Advances of 10 and 6 put the glyph
    // origins at -10 and -16; left to right they would be 0 and 10.
    float gx = ARightToLeft ? x - adv : x;
    float gy = 0;
    if (AOffsets) {
      // advanceOffset runs along the reading direction, so its sign turns for right-to-left text.
      // ascenderOffset points up and is therefore subtracted from y.
      gx += ARightToLeft ? -AOffsets[i].advanceOffset : AOffsets[i].advanceOffset;
      gy -= AOffsets[i].ascenderOffset;
    }
    // outlines in design units are made once per glyph
    auto it = FOutlines.constFind(AGlyphs[i]);
    if (it == FOutlines.constEnd()) it = FOutlines.insert(AGlyphs[i], D2DPathToFigures(FRaw.pathForGlyph(AGlyphs[i])));
    auto map = [&](D2D1_POINT_2F p) { return D2D1_POINT_2F{p.x * k + gx, p.y * k + gy}; };
    for (const auto& F : it->Figures) {
      ASink->BeginFigure(map(F.Start), D2D1_FIGURE_BEGIN_FILLED);
      for (const auto& s : F.Segments) {
        if (s.Cubic)
          ASink->AddBezier({map(s.C1), map(s.C2), map(s.P)});
        else
          ASink->AddLine(map(s.P));
      }
      ASink->EndFigure(D2D1_FIGURE_END_CLOSED);
    }
    x = ARightToLeft ? x - adv : x + adv;
  }
  return S_OK;
}

// Returns the outline of a glyph run from a cache keyed by the bytes of its arguments, and builds
// it with GetGlyphRunOutline on a miss. The result is the cached object itself, so a change to it
// would show in later calls with the same arguments.
ID2D1PathGeometry TDWriteFontFace::LetterOutline(float AEmSize, const uint16_t* AGlyphs, const float* AAdvances,
                                                const DWRITE_GLYPH_OFFSET* AOffsets, uint32_t ACount, bool ASideways,
                                                bool ARightToLeft) const {
  // a few fonts' letters at a few sizes; when more are asked for, they are made afresh
  constexpr qsizetype kKept = 8192;
  struct TFixed {
    float EmSize;
    uint32_t Count;
    uint32_t Sideways, RightToLeft; // no padding: every byte of the key is set
  } fixed{AEmSize, ACount, ASideways, ARightToLeft};
  // Floats enter the key by their bits, so sizes that differ in the last digit get separate
  // entries. A null array adds nothing.
  QByteArray key;
  key.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
  if (AGlyphs) key.append(reinterpret_cast<const char*>(AGlyphs), qsizetype(ACount * sizeof *AGlyphs));
  if (AAdvances) key.append(reinterpret_cast<const char*>(AAdvances), qsizetype(ACount * sizeof *AAdvances));
  if (AOffsets) key.append(reinterpret_cast<const char*>(AOffsets), qsizetype(ACount * sizeof *AOffsets));
  if (const auto it = FLetters.constFind(key); it != FLetters.constEnd()) return it.value();
  auto g = std::make_shared<TD2DPathGeometry>();
  auto sink = g->Open();
  GetGlyphRunOutline(AEmSize, AGlyphs, AAdvances, AOffsets, ACount, ASideways, ARightToLeft, sink.get());
  sink->Close();
  g->SetCoverageKept(true);
  // The whole map is emptied, with no record of which entries were used last. Geometries still
  // held elsewhere live on through their shared pointers.
  if (FLetters.size() >= kKept) FLetters.clear();
  FLetters.insert(key, g);
  return g;
}

// ----- text format -------------------------------------------------------------------------------

TDWriteTextFormat::TDWriteTextFormat(const QString& AFamily, int AWeight, int AStyle, int, float ASize, const QString&,
                                     std::shared_ptr<TDWriteFontCache> AFonts)
    : FFamily(AFamily), FWeight(std::clamp(AWeight, 1, 1000)), FStyle(AStyle),
      FSize(ASize > 0 && std::isfinite(ASize) ? ASize : 0),
      FFonts(AFonts ? std::move(AFonts) : std::make_shared<TDWriteFontCache>()) {
  // The initialisers have already limited the values: a weight of 1200 becomes 1000, and a size
  // that is negative, NaN or infinite becomes 0. The face found may be null, which
  // CreateTextFormat checks.
  FFace = FFonts->Face(AFamily, FWeight, FStyle);
}

IDWriteFontFace TDWriteTextFormat::FallbackFace(const std::u32string& AChars) const {
  return FFonts->Fallback(FFamily, FWeight, FStyle, AChars);
}

// ----- text layout -------------------------------------------------------------------------------

TDWriteTextLayout::TDWriteTextLayout(const QString& AText, IDWriteTextFormat AFormat, float AMaxWidth, float AMaxHeight)
    : FText(AText), FFormat(std::move(AFormat)), FMaxWidth(std::max(0.f, AMaxWidth)),
      FMaxHeight(std::max(0.f, AMaxHeight)) {
  // Alignment and wrapping are copied, so changing them on the format later does not reach this
  // layout. Font and size are still read through the format.
  FTextAlignment = FFormat ? FFormat->GetTextAlignment() : DWRITE_TEXT_ALIGNMENT_LEADING;
  FParagraphAlignment = FFormat ? FFormat->GetParagraphAlignment() : DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
  FWrapping = FFormat ? FFormat->GetWordWrapping() : DWRITE_WORD_WRAPPING_WRAP;
  // One flag per UTF-16 unit, the same indexing as the text ranges and the layout loops use.
  FUnderline.assign(size_t(FText.size()), 0);
  FStrike.assign(size_t(FText.size()), 0);
}

HRESULT TDWriteTextLayout::SetUnderline(bool AOn, DWRITE_TEXT_RANGE R) {
  // The end is added up in 64 bits: a length of 0xFFFFFFFF, used to mean "to the end", would wrap
  // in 32. Positions beyond the text are ignored.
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

// A stretch of one paragraph in one direction, script and face, shaped once.
struct TDWriteTextLayout::TItem {
  // UTF-16 positions in the whole text, not in the paragraph; End is exclusive.
  uint32_t Start = 0, End = 0;
  // The bidi embedding level: even runs left to right, odd right to left.
  uint8_t Level = 0;
  uint32_t Script = HB_SCRIPT_COMMON;
  IDWriteFontFace Face;
  TRun Shaped;
};

// Shapes ALength units from AStart and overwrites R with the result, in logical order. Itemize
// calls it for whole stretches, and LayOut again for the parts of a stretch that a line break or
// decoration cuts. Without a face or text, R keeps no glyphs and a width of 0, but its cluster map
// still has one entry per unit.
void TDWriteTextLayout::ShapeInto(uint32_t AStart, uint32_t ALength, const IDWriteFontFace& AFace, uint8_t ALevel,
                                  uint32_t AScript, TRun& R) const {
  R.Face = AFace;
  R.TextPosition = AStart;
  R.Text.assign(reinterpret_cast<const char16_t*>(FText.utf16()) + AStart, ALength);
  R.Glyphs.clear();
  R.Advances.clear();
  R.Offsets.clear();
  R.ClusterMap.assign(ALength, 0);
  R.Width = 0;
  R.BidiLevel = ALevel;
  if (!AFace || ALength == 0) return;
  hb_font_t* font = static_cast<hb_font_t*>(AFace->HbFont());
  hb_buffer_t* buf = hb_buffer_create();
  // the whole text as context, so that joining and shaping see the neighbours of the stretch
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(FText.utf16()), int(FText.size()), AStart, int(ALength));
  const bool rtl = ALevel % 2 == 1;
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (AScript != HB_SCRIPT_COMMON) hb_buffer_set_script(buf, hb_script_t(AScript));
  // Fills in what is still unset, such as the language or the script of a stretch of common
  // characters. The direction is already set and stays.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font, buf, nullptr, 0);
  // HarfBuzz returns right-to-left glyphs from left to right as seen, so without this the first
  // glyph would belong to the last character.
  if (rtl) hb_buffer_reverse(buf); // logical order, as glyph runs are given
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  const float k = FFormat->GetFontSize() / float(AFace->RawFont().pixelSize());
  std::vector<int> firstGlyphOfChar(ALength, -1);
  R.Glyphs.reserve(n);
  R.Advances.reserve(n);
  R.Offsets.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    R.Glyphs.push_back(uint16_t(info[i].codepoint));
    const float adv = pos[i].x_advance * k;
    R.Advances.push_back(adv);
    // Offsets are kept along the reading direction, hence the turned sign; GetGlyphRunOutline
    // turns it back when it places the glyph.
    R.Offsets.push_back({(rtl ? -pos[i].x_offset : pos[i].x_offset) * k, pos[i].y_offset * k});
    R.Width += adv;
    // Clusters are positions in the whole text, because the buffer was filled from it. The
    // unsigned difference also sends a cluster before AStart far out of range, where the next test
    // drops it.
    const uint32_t c = info[i].cluster - AStart;
    if (c < ALength && firstGlyphOfChar[c] < 0) firstGlyphOfChar[c] = int(i);
  }
  // Characters inside a cluster point at the cluster's first glyph.
  int current = 0;
  for (uint32_t j = 0; j < ALength; ++j) {
    // With glyph clusters 0, 0 and 2 over four characters, the first glyphs are 0, none, 2, none,
    // and the map becomes 0, 0, 2, 2.
    if (firstGlyphOfChar[j] >= 0) current = firstGlyphOfChar[j];
    R.ClusterMap[j] = uint16_t(current);
  }
  hb_buffer_destroy(buf);
}

// Cuts the paragraph from AStart to AEnd, given without its line end, into shaped stretches. They
// follow each other in logical order and cover the range without gaps, which LayOut relies on when
// it walks them beside the lines. AParagraphLevel gets the paragraph's base direction.
void TDWriteTextLayout::Itemize(uint32_t AStart, uint32_t AEnd, std::vector<TItem>& AItems,
                                uint8_t& AParagraphLevel) const {
  AItems.clear();
  AParagraphLevel = 0;
  const uint32_t len = AEnd - AStart;
  if (len == 0) return;
  const char16_t* text = reinterpret_cast<const char16_t*>(FText.utf16()) + AStart;

  // Embedding levels by the Unicode bidi algorithm; the paragraph's direction from its first
  // strong character.
  std::vector<uint8_t> levels(len, 0);
  UErrorCode err = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(int32_t(len), 0, &err);
  if (U_SUCCESS(err)) ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text), int32_t(len), UBIDI_DEFAULT_LTR, nullptr, &err);
  // If ICU fails, the levels stay 0 and the text is laid out from left to right.
  if (U_SUCCESS(err)) {
    AParagraphLevel = ubidi_getParaLevel(bidi);
    const UBiDiLevel* lv = ubidi_getLevels(bidi, &err);
    // The level array belongs to the bidi object, so it is copied before that is closed.
    if (U_SUCCESS(err) && lv) std::copy(lv, lv + len, levels.begin());
  }
  if (bidi) ubidi_close(bidi);

  // Scripts by code point; common and inherited characters (blanks, digits, marks) go with the
  // stretch they stand in.
  hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
  std::vector<uint32_t> scripts(len, HB_SCRIPT_COMMON);
  std::vector<char32_t> cps(len, 0);
  for (uint32_t i = 0; i < len;) {
    char32_t c = text[i];
    uint32_t units = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < len && QChar::isLowSurrogate(text[i + 1])) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      units = 2;
    }
    const hb_script_t sc = hb_unicode_script(ufuncs, c);
    for (uint32_t u = 0; u < units; ++u) {
      // The second half of a surrogate pair gets 0, so the face search below sees each character
      // once. Both halves get the same script, so a script change cannot part them.
      cps[i + u] = u == 0 ? c : 0;
      scripts[i + u] = sc == HB_SCRIPT_INHERITED || sc == HB_SCRIPT_UNKNOWN ? HB_SCRIPT_COMMON : sc;
    }
    i += units;
  }

  // A face per grapheme cluster: the format's own when it has every character, else one that
  // has them all.
  const IDWriteFontFace primary = FFormat->FontFace();
  // Plain pointers, for quick comparison; keep owns the fallback faces until the items take their
  // share.
  std::vector<TDWriteFontFace*> faceOf(len, primary.get());
  std::vector<uint8_t> clusterStart(len + 1, 0);
  clusterStart[len] = 1;
  std::vector<IDWriteFontFace> keep{primary};
  IDWriteFontFace prev = primary;
  QTextBoundaryFinder bf(QTextBoundaryFinder::Grapheme, reinterpret_cast<const QChar*>(text), qsizetype(len));
  qsizetype a = 0;
  std::u32string chars;
  while (a < qsizetype(len)) {
    qsizetype b = bf.toNextBoundary();
    // The finder returns -1 when it has no further boundary. Taking the rest of the text then
    // keeps the loop moving.
    if (b <= a || b > qsizetype(len)) b = qsizetype(len);
    chars.clear();
    bool blank = true;
    for (qsizetype i = a; i < b; ++i) {
      if (!cps[size_t(i)] || D2DIgnorableForFallback(cps[size_t(i)])) continue;
      chars.push_back(cps[size_t(i)]);
      blank = blank && QChar::isSpace(cps[size_t(i)]);
    }
    auto covers = [&](const IDWriteFontFace& f) {
      return f && std::all_of(chars.begin(), chars.end(), [&](char32_t c) { return f->HasCharacter(c); });
    };
    IDWriteFontFace face;
    // The order keeps runs long. A space after a word in a fallback face stays in that face if it
    // has a space; other text returns to the format's face as soon as it can, and a fallback
    // already in use is tried before a new search.
    if (chars.empty() || (blank && covers(prev)))
      face = prev; // blanks and joiners stay with the text around them
    else if (covers(primary))
      face = primary;
    else if (prev != primary && covers(prev))
      face = prev;
    else if (!(face = FFormat->FallbackFace(chars)))
      // no font has the whole cluster: one that has its first character, else boxes
      face = FFormat->FallbackFace(std::u32string(1, chars.front()));
    if (!face) face = primary;
    if (face != primary && std::find(keep.begin(), keep.end(), face) == keep.end()) keep.push_back(face);
    for (qsizetype i = a; i < b; ++i) faceOf[size_t(i)] = face.get();
    clusterStart[size_t(a)] = 1;
    prev = face;
    a = b;
  }

  for (uint32_t i = 0; i < len;) {
    // cluster maps count glyphs in 16 bits: very long stretches are cut at a cluster boundary
    constexpr uint32_t kMaxItem = 8192;
    uint32_t script = scripts[i];
    uint32_t j = i + 1;
    // A stretch ends where level, face or script changes. From 8192 units on it also ends at the
    // next cluster start, and until then it runs over the limit rather than split a cluster.
    for (; j < len && levels[j] == levels[i] && faceOf[j] == faceOf[i] && (j - i < kMaxItem || !clusterStart[j]); ++j) {
      if (scripts[j] == HB_SCRIPT_COMMON) continue;
      // Leading common characters take the first real script that follows. In "12 abc" and then a
      // Cyrillic word, the digits and both blanks join the Latin stretch, which ends at the first
      // Cyrillic letter.
      if (script == HB_SCRIPT_COMMON)
        script = scripts[j];
      else if (scripts[j] != script)
        break;
    }
    TItem item;
    item.Start = AStart + i;
    item.End = AStart + j;
    item.Level = levels[i];
    item.Script = script;
    for (const auto& f : keep)
      if (f.get() == faceOf[i]) item.Face = f;
    ShapeInto(item.Start, j - i, item.Face, item.Level, item.Script, item.Shaped);
    AItems.push_back(std::move(item));
    i = j;
  }
}

// Collects what LayOut's result depends on, so layouts with equal keys can share one. A new
// setting that affects the layout has to be added here, or results made under another value would
// be reused.
QByteArray TDWriteTextLayout::LayoutKey() const {
  struct TFixed {
    const void* Face;
    float Size, MaxWidth, MaxHeight;
    // Weight and style stand beside the face because, with the family name, they also choose the
    // fallback faces. Length fixes where the text and the two flag arrays end in the key; the
    // family name is the remainder.
    int32_t Weight, Style, Alignment, ParagraphAlignment, Wrapping, Length;
  } fixed{FFormat->FontFace().get(),
          FFormat->GetFontSize(),
          FMaxWidth,
          FMaxHeight,
          FFormat->GetFontWeight(),
          FFormat->GetFontStyle(),
          int32_t(FTextAlignment),
          int32_t(FParagraphAlignment),
          int32_t(FWrapping),
          int32_t(FText.size())};
  const QString family = FFormat->GetFontFamilyName();
  QByteArray key;
  key.reserve(qsizetype(sizeof fixed + 2 * (FText.size() + family.size() + 1) + FUnderline.size() + FStrike.size()));
  key.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
  key.append(reinterpret_cast<const char*>(FText.constData()), FText.size() * 2);
  key.append(reinterpret_cast<const char*>(FUnderline.data()), qsizetype(FUnderline.size()));
  key.append(reinterpret_cast<const char*>(FStrike.data()), qsizetype(FStrike.size()));
  key.append(reinterpret_cast<const char*>(family.constData()), family.size() * 2);
  return key;
}

void TDWriteTextLayout::Layout() {
  // Shaping and breaking lines cost far more than the key: a text drawn frame after frame is laid
  // out once.
  TDWriteFontCache* fonts = FFormat && FFormat->FontFace() ? FFormat->Fonts() : nullptr;
  const QByteArray key = fonts ? LayoutKey() : QByteArray();
  if (fonts) {
    if (const auto kept = fonts->LaidOut(key)) {
      FLines = kept->Lines;
      FTextHeight = kept->TextHeight;
      FTop = kept->Top;
      FDirty = false;
      return;
    }
  }
  LayOut();
  // The lines are copied into the kept entry, so a later change to this layout does not alter it.
  if (fonts) fonts->KeepLaidOut(key, std::make_shared<TLaidOut>(TLaidOut{FLines, FTextHeight, FTop}));
}

// Lays out paragraph by paragraph: items and their advances first, then line spans, then the runs
// of each span with their positions. The vertical shift comes last because it needs the total
// height.
void TDWriteTextLayout::LayOut() {
  FLines.clear();
  FTextHeight = 0;
  // Cleared before the early return too, so a layout without a face is not worked on again at each
  // call.
  FDirty = false;
  if (!FFormat || !FFormat->FontFace()) return;
  const auto& face = FFormat->FontFace();
  const float size = FFormat->GetFontSize();
  const float k = size / float(face->RawFont().pixelSize());
  const float ascent = float(face->RawFont().ascent()) * k, descent = float(face->RawFont().descent()) * k;
  // Taken from the format's own face, so a fallback font in a line does not change the line
  // spacing.
  const float lineHeight = ascent + descent + float(face->RawFont().leading()) * k;
  // A maximum width of 0 means no wrapping, not a break after each character.
  const bool wrap = FWrapping == DWRITE_WORD_WRAPPING_WRAP && FMaxWidth > 0;
  auto isBlank = [&](uint32_t i) { return FText[int(i)].isSpace(); };

  struct TSpan {
    uint32_t Start, End; // characters, End exclusive, trailing blanks included
    float Width;         // without trailing blanks
  };
  const uint32_t total = uint32_t(FText.size());
  float y = 0;
  std::vector<TItem> items;
  std::vector<TSpan> spans;
  uint32_t pstart = 0;
  // Less than or equal, so that an empty text gets one line and "a\n" a second, empty one: there
  // total is 2 and the next paragraph starts at 2.
  while (pstart <= total) {
    uint32_t pend = pstart;
    while (pend < total && FText[int(pend)] != QLatin1Char('\n') && FText[int(pend)] != QChar(0x2029)) ++pend;
    // A carriage return before the line end is left out of the paragraph, so it is neither shaped
    // nor measured.
    const uint32_t contentEnd = (pend > pstart && FText[int(pend - 1)] == QLatin1Char('\r')) ? pend - 1 : pend;
    uint8_t paraLevel = 0;
    Itemize(pstart, contentEnd, items, paraLevel);
    // advance of every character of the paragraph (a cluster's advance on its first character)
    std::vector<float> adv(contentEnd - pstart, 0.f);
    for (const auto& item : items) {
      const auto& cm = item.Shaped.ClusterMap;
      for (size_t j = 0; j < cm.size();) {
        // Finds the characters that share a cluster and the glyphs up to the next one. With the
        // map 0, 0, 2, 2 and three glyphs, the first character gets the advances of glyphs 0 and
        // 1, the third that of glyph 2, and the other two 0.
        size_t k = j + 1;
        while (k < cm.size() && cm[k] == cm[j]) ++k;
        const size_t g1 = k < cm.size() ? cm[k] : item.Shaped.Glyphs.size();
        for (size_t g = cm[j]; g < g1 && g < item.Shaped.Advances.size(); ++g)
          adv[item.Start - pstart + j] += item.Shaped.Advances[g];
        j = k;
      }
    }
    spans.clear();
    if (contentEnd == pstart) {
      // An empty paragraph still needs a span, because the height grows once per span.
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
        // The finder counts from the paragraph's start and gives -1 past its end. The next line
        // makes sure that each segment gets ahead.
        uint32_t segEnd = next < 0 ? contentEnd : pstart + uint32_t(next);
        if (segEnd <= i) segEnd = contentEnd;
        uint32_t wordEnd = segEnd;
        while (wordEnd > i && isBlank(wordEnd - 1)) --wordEnd;
        float wordW = 0, blankW = 0;
        for (uint32_t j = i; j < wordEnd; ++j) wordW += adv[j - pstart];
        for (uint32_t j = wordEnd; j < segEnd; ++j) blankW += adv[j - pstart];
        // Blanks after the word are not counted, so they may hang over the edge. At width 50, a
        // word of 30, a blank of 5 and another word of 30 make 65: the first line closes with
        // width 30 and keeps its blank. The test on lineStart avoids closing an empty line.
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
            // Six characters 10 wide at width 25 become pieces of two: the third would make 30.
            // The last piece stays open as the current line, so a following word can join it. A
            // line takes its first character even if that alone is too wide.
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

    for (const auto& s : spans) {
      TLine L;
      L.Baseline = y + ascent;
      L.Height = lineHeight;
      L.Width = s.Width;
      L.ParagraphLevel = paraLevel;
      // trailing blanks take the paragraph's direction, so they stay at the line's end
      uint32_t tb = s.End;
      while (tb > s.Start && isBlank(tb - 1)) --tb;
      // runs in logical order, split at items, decorations and the trailing blanks
      size_t it = 0;
      uint32_t a = s.Start;
      while (a < s.End) {
        while (it < items.size() && items[it].End <= a) ++it;
        // The items are sorted, so the index moves forward along with the position and never
        // starts over.
        if (it >= items.size()) break;
        const TItem& item = items[it];
        const bool trailing = a >= tb;
        uint32_t b = a + 1;
        while (b < s.End && b < item.End && FUnderline[b] == FUnderline[a] && FStrike[b] == FStrike[a] &&
               (b >= tb) == trailing)
          ++b;
        // Blanks between two right-to-left words carry an odd level. When the line breaks there in
        // a left-to-right paragraph, they drop to level 0 and stand at the right end instead of
        // inside the reordered text.
        const uint8_t level = trailing ? paraLevel : item.Level;
        TRun r;
        // The shaped result is reused when the run is the whole item at its own level. Otherwise
        // the part is shaped again, because a cut can change ligatures and the cluster map has to
        // start at 0.
        if (a == item.Start && b == item.End && level == item.Level)
          r = item.Shaped;
        else
          ShapeInto(a, b - a, item.Face, level, item.Script, r);
        r.Underline = FUnderline[a];
        r.Strike = FStrike[a];
        L.Runs.push_back(std::move(r));
        a = b;
      }
      // visual order: from the highest level down to the lowest odd one, every sequence of runs
      // at that level or higher is reversed
      uint8_t maxLevel = 0, minOdd = 255;
      for (const auto& r : L.Runs) {
        maxLevel = std::max<uint8_t>(maxLevel, uint8_t(r.BidiLevel));
        if (r.BidiLevel % 2 == 1) minOdd = std::min<uint8_t>(minOdd, uint8_t(r.BidiLevel));
      }
      // Runs A, B, C at levels 1, 2, 2 become A, C, B at level 2 and B, C, A at level 1: B and C
      // keep their order and stand left of A. Without an odd level minOdd stays 255 and nothing is
      // turned.
      for (int lvl = maxLevel; lvl >= int(minOdd) && lvl > 0; --lvl)
        for (size_t i = 0; i < L.Runs.size();) {
          if (int(L.Runs[i].BidiLevel) < lvl) {
            ++i;
            continue;
          }
          size_t j = i;
          while (j < L.Runs.size() && int(L.Runs[j].BidiLevel) >= lvl) ++j;
          std::reverse(L.Runs.begin() + long(i), L.Runs.begin() + long(j));
          i = j;
        }
      const bool rtl = paraLevel % 2 == 1;
      float f = 0;
      switch (FTextAlignment) {
      case DWRITE_TEXT_ALIGNMENT_TRAILING: f = rtl ? 0 : 1; break;
      case DWRITE_TEXT_ALIGNMENT_CENTER: f = 0.5f; break;
      // Leading means the right edge in a right-to-left paragraph, so the whole free space goes to
      // the left.
      default: f = rtl ? 1 : 0; break;
      }
      // A line of 60 in a width of 100 starts at 20 when centred. One of 120 starts at -10 and
      // sticks out equally on both sides.
      L.X = (FMaxWidth - L.Width) * f;
      float trailingWidth = 0;
      for (uint32_t j = tb; j < s.End; ++j) trailingWidth += adv[j - pstart];
      // a right-to-left line's trailing blanks stand left of its text
      float x = rtl ? L.X - trailingWidth : L.X;
      for (auto& r : L.Runs) {
        // The left edge of the run in either direction; Draw finds the right-to-left origin from
        // it.
        r.X = x;
        x += r.Width;
      }
      FLines.push_back(std::move(L));
      y += lineHeight;
    }
    // Ends after the paragraph that reaches the end of the text; one closed by a line end goes
    // round again.
    if (pend >= total) break;
    pstart = pend + 1;
  }
  FTextHeight = y;
  float f = 0;
  if (FParagraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_FAR) f = 1;
  if (FParagraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_CENTER) f = 0.5f;
  // Negative when the text is taller than the box: 60 in 40 gives -20 for far alignment, and the
  // text rises above the top.
  const float dy = (FMaxHeight - FTextHeight) * f;
  for (auto& L : FLines) L.Baseline += dy;
  FTop = dy;
}

// The way to the lines for GetMetrics and Draw alike. The reference goes to the layout's own
// vector, which the next layout run replaces.
const std::vector<TDWriteTextLayout::TLine>& TDWriteTextLayout::Lines() {
  if (FDirty) Layout();
  return FLines;
}

HRESULT TDWriteTextLayout::GetMetrics(DWRITE_TEXT_METRICS* M) {
  if (!M) return E_INVALIDARG;
  // Must come before FTextHeight and FTop are read, since this call may be what computes them.
  const auto& lines = Lines();
  *M = DWRITE_TEXT_METRICS();
  M->layoutWidth = FMaxWidth;
  M->layoutHeight = FMaxHeight;
  M->lineCount = uint32_t(lines.size());
  M->height = FTextHeight;
  float left = INFINITY;
  for (const auto& L : lines) {
    M->width = std::max(M->width, L.Width);
    // The runs include the trailing blanks, while the width of the line leaves them out.
    float all = 0;
    for (const auto& r : L.Runs) all += r.Width;
    M->widthIncludingTrailingWhitespace = std::max(M->widthIncludingTrailingWhitespace, all);
    left = std::min(left, L.X);
  }
  // Without lines the minimum is still infinite, and 0 is reported instead.
  M->left = std::isfinite(left) ? left : 0;
  M->top = FTop;
  return S_OK;
}

// Passes each run to ARenderer in visual order, glyphs before decorations. Having no face is not
// an error: nothing is drawn and the call succeeds.
HRESULT TDWriteTextLayout::Draw(void* AContext, IDWriteTextRenderer* ARenderer, float AOriginX, float AOriginY) {
  if (!ARenderer) return E_INVALIDARG;
  const auto& lines = Lines();
  const auto& face = FFormat ? FFormat->FontFace() : nullptr;
  if (!face) return S_OK;
  // decorations keep the metrics of the format's own face across fallback runs
  const float k = FFormat->GetFontSize() / float(face->RawFont().pixelSize());
  const float thickness = std::max(1.f, float(face->RawFont().lineThickness()) * k);
  const float underOffset = float(face->RawFont().underlinePosition()) * k;
  // Offsets count downwards from the baseline, so the strikethrough, half the x-height up, is
  // negative.
  const float strikeOffset = -float(face->RawFont().xHeight()) * k / 2;
  const float runHeight = float(face->RawFont().ascent() + face->RawFont().descent()) * k;
  for (const auto& L : lines) {
    const float by = AOriginY + L.Baseline;
    for (const auto& r : L.Runs) {
      const bool rtl = r.BidiLevel % 2 == 1;
      // A right-to-left run is drawn leftwards from its right end: at X 20 with width 30 its
      // origin is 50.
      const float x = AOriginX + r.X + (rtl ? r.Width : 0);
      DWRITE_GLYPH_RUN run;
      // The run and its description borrow pointers from FLines. They hold during the callback,
      // and a renderer that wants to keep the data has to copy it.
      run.fontFace = r.Face.get();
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
      if (run.glyphCount && run.fontFace)
        ARenderer->DrawGlyphRun(AContext, x, by, DWRITE_MEASURING_MODE_NATURAL, &run, &desc, nullptr);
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
    }
  }
  return S_OK;
}

TDWriteFactory::TDWriteFactory() : FFonts(std::make_shared<TDWriteFontCache>()) {}

// Returns null when no face is found, so the formats handed out here have one.
IDWriteTextFormat TDWriteFactory::CreateTextFormat(const QString& AFamily, void*, int AWeight, int AStyle, int AStretch,
                                                   float ASize, const QString& ALocale) const {
  auto f = std::make_shared<TDWriteTextFormat>(AFamily, AWeight, AStyle, AStretch, ASize, ALocale, FFonts);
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
  // The outline is made around the origin and then moved to X and Y by a transform, so the
  // position does not enter the glyph coordinates.
  R->fontFace->GetGlyphRunOutline(R->fontEmSize, R->glyphIndices, R->glyphAdvances, R->glyphOffsets, R->glyphCount,
                                  R->isSideways, R->bidiLevel % 2 == 1, sink.get());
  sink->Close();
  auto t = FContext.GetFactory()->CreateTransformedGeometry(g, D2D1_MATRIX_3X2_F::Translation(X, Y));
  FContext.FillGeometry(t, FBrush);
  return S_OK;
}

HRESULT TD2DSimpleTextRenderer::DrawUnderline(void*, float X, float Y, const DWRITE_UNDERLINE* U, void*) {
  if (!U) return S_OK;
  // X is the reading start, which is the right end for right-to-left text: X 50 with width 30
  // fills from 20 to 50.
  const float x0 = U->readingDirection == DWRITE_READING_DIRECTION_RIGHT_TO_LEFT ? X - U->width : X;
  FContext.FillRectangle({x0, Y + U->offset, x0 + U->width, Y + U->offset + U->thickness}, FBrush);
  return S_OK;
}

// The same rectangle serves here; the negative offset from Draw puts it above the baseline.
HRESULT TD2DSimpleTextRenderer::DrawStrikethrough(void* C, float X, float Y, const DWRITE_STRIKETHROUGH* S, void* E) {
  return DrawUnderline(C, X, Y, S, E);
}
