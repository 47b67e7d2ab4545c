#pragma once
// Text for the drawing layer: a text format and a text layout that break and align lines and hand
// their glyph runs to a text renderer, and font faces that turn glyphs into geometry. Shaping is
// done by HarfBuzz on the font's own tables, so every glyph run says which characters each glyph
// stands for (its cluster map); outlines come from QRawFont. Font names go through one
// substitution table, so that the Windows names that documents carry find installed fonts.
// Characters the chosen font lacks take, cluster by cluster, an installed font that has them
// (fontconfig's order), and mixed directions are ordered by the Unicode bidi algorithm (ICU).

#include "platform/d2d/D2DGeometry.h"

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <memory>
#include <vector>

class TDWriteFontFace;
class TDWriteTextFormat;
class TDWriteTextLayout;
class TDWriteFactory;
class TDWriteFontCache;
class IDWriteTextRenderer;
using IDWriteFontFace = std::shared_ptr<TDWriteFontFace>;
using IDWriteTextFormat = std::shared_ptr<TDWriteTextFormat>;
using IDWriteTextLayout = std::shared_ptr<TDWriteTextLayout>;
using IDWriteFactory = std::shared_ptr<TDWriteFactory>;

// The installed family that stands for a family name (Windows names are mapped; others pass).
QString SubstituteFontFamily(const QString& AFamily);

enum DWRITE_FONT_WEIGHT { DWRITE_FONT_WEIGHT_NORMAL = 400, DWRITE_FONT_WEIGHT_BOLD = 700 };
enum DWRITE_FONT_STYLE { DWRITE_FONT_STYLE_NORMAL = 0, DWRITE_FONT_STYLE_OBLIQUE = 1, DWRITE_FONT_STYLE_ITALIC = 2 };
enum DWRITE_FONT_STRETCH { DWRITE_FONT_STRETCH_NORMAL = 5 };
enum DWRITE_TEXT_ALIGNMENT {
  DWRITE_TEXT_ALIGNMENT_LEADING = 0,
  DWRITE_TEXT_ALIGNMENT_TRAILING = 1,
  DWRITE_TEXT_ALIGNMENT_CENTER = 2,
  DWRITE_TEXT_ALIGNMENT_JUSTIFIED = 3
};
enum DWRITE_PARAGRAPH_ALIGNMENT {
  DWRITE_PARAGRAPH_ALIGNMENT_NEAR = 0,
  DWRITE_PARAGRAPH_ALIGNMENT_FAR = 1,
  DWRITE_PARAGRAPH_ALIGNMENT_CENTER = 2
};
enum DWRITE_WORD_WRAPPING { DWRITE_WORD_WRAPPING_WRAP = 0, DWRITE_WORD_WRAPPING_NO_WRAP = 1 };
enum DWRITE_MEASURING_MODE { DWRITE_MEASURING_MODE_NATURAL = 0 };
enum DWRITE_READING_DIRECTION { DWRITE_READING_DIRECTION_LEFT_TO_RIGHT = 0, DWRITE_READING_DIRECTION_RIGHT_TO_LEFT = 1 };

struct DWRITE_FONT_METRICS {
  uint16_t designUnitsPerEm = 0;
  uint16_t ascent = 0, descent = 0;
  int16_t lineGap = 0;
  uint16_t capHeight = 0, xHeight = 0;
  int16_t underlinePosition = 0;
  uint16_t underlineThickness = 0;
  int16_t strikethroughPosition = 0;
  uint16_t strikethroughThickness = 0;
};

struct DWRITE_GLYPH_OFFSET {
  float advanceOffset = 0, ascenderOffset = 0;
};

struct DWRITE_GLYPH_RUN {
  TDWriteFontFace* fontFace = nullptr;
  float fontEmSize = 0;
  uint32_t glyphCount = 0;
  const uint16_t* glyphIndices = nullptr;
  const float* glyphAdvances = nullptr;
  const DWRITE_GLYPH_OFFSET* glyphOffsets = nullptr;
  bool isSideways = false;
  uint32_t bidiLevel = 0;
};

struct DWRITE_GLYPH_RUN_DESCRIPTION {
  const char16_t* string = nullptr; // the run's characters
  uint32_t stringLength = 0;
  const uint16_t* clusterMap = nullptr; // per character: the first glyph of its cluster
  uint32_t textPosition = 0;            // index of the first character in the layout's text
};

struct DWRITE_UNDERLINE {
  float width = 0, thickness = 0, offset = 0, runHeight = 0;
  DWRITE_READING_DIRECTION readingDirection = DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
};
using DWRITE_STRIKETHROUGH = DWRITE_UNDERLINE;

struct DWRITE_TEXT_RANGE {
  uint32_t startPosition = 0, length = 0;
};

struct DWRITE_TEXT_METRICS {
  float left = 0, top = 0, width = 0, widthIncludingTrailingWhitespace = 0, height = 0;
  float layoutWidth = 0, layoutHeight = 0;
  uint32_t lineCount = 0;
};

// What a text layout calls while it draws; the drawing context is passed through untouched.
class IDWriteTextRenderer {
public:
  virtual ~IDWriteTextRenderer() = default;
  virtual HRESULT DrawGlyphRun(void* AContext, float ABaselineX, float ABaselineY, DWRITE_MEASURING_MODE AMode,
                               const DWRITE_GLYPH_RUN* ARun, const DWRITE_GLYPH_RUN_DESCRIPTION* ADescription,
                               void* AEffect) = 0;
  virtual HRESULT DrawUnderline(void* AContext, float ABaselineX, float ABaselineY, const DWRITE_UNDERLINE* AUnderline,
                                void* AEffect) = 0;
  virtual HRESULT DrawStrikethrough(void* AContext, float ABaselineX, float ABaselineY,
                                    const DWRITE_STRIKETHROUGH* AStrike, void* AEffect) = 0;
  virtual HRESULT DrawInlineObject(void*, float, float, void*, bool, bool, void*) { return S_OK; }
  virtual bool IsPixelSnappingDisabled(void*) { return false; }
  virtual void GetCurrentTransform(void*, D2D1_MATRIX_3X2_F* M) {
    if (M) *M = D2D1_MATRIX_3X2_F();
  }
  virtual float GetPixelsPerDip(void*) { return 1; }
};

class TDWriteFontFace {
public:
  explicit TDWriteFontFace(const QRawFont& AFont);
  ~TDWriteFontFace();
  TDWriteFontFace(const TDWriteFontFace&) = delete;
  TDWriteFontFace& operator=(const TDWriteFontFace&) = delete;

  void GetMetrics(DWRITE_FONT_METRICS* AMetrics) const;
  // Whether the font maps the character to a glyph of its own.
  bool HasCharacter(char32_t AChar) const;
  // The outlines of glyphs laid side by side from the origin (leftwards when right-to-left), at
  // the given em size, as closed filled figures with the winding rule.
  HRESULT GetGlyphRunOutline(float AEmSize, const uint16_t* AGlyphs, const float* AAdvances,
                             const DWRITE_GLYPH_OFFSET* AOffsets, uint32_t ACount, bool ASideways, bool ARightToLeft,
                             TD2DGeometrySink* ASink) const;
  // One letter's outline (a few glyphs laid as GetGlyphRunOutline lays them), kept by the face:
  // the same letter asked for again is the same geometry, whose coverage the context keeps.
  ID2D1PathGeometry LetterOutline(float AEmSize, const uint16_t* AGlyphs, const float* AAdvances,
                                  const DWRITE_GLYPH_OFFSET* AOffsets, uint32_t ACount, bool ASideways,
                                  bool ARightToLeft) const;
  const QRawFont& RawFont() const { return FRaw; }
  // The HarfBuzz font of this face (hb_font_t*), made once.
  void* HbFont() const { return FHbFont; }
  QString FamilyName() const { return FRaw.familyName(); }

private:
  QRawFont FRaw; // at the size of one em in design units
  void* FHbFont = nullptr;
  mutable QHash<uint16_t, TD2DFigureList> FOutlines; // glyph outlines in design units
  mutable QHash<QByteArray, ID2D1PathGeometry> FLetters;
};

class TDWriteTextFormat {
public:
  // AFonts: the factory's faces (a cache of its own when nil).
  TDWriteTextFormat(const QString& AFamily, int AWeight, int AStyle, int AStretch, float ASize, const QString& ALocale,
                    std::shared_ptr<TDWriteFontCache> AFonts = nullptr);
  void SetTextAlignment(DWRITE_TEXT_ALIGNMENT A) { FTextAlignment = A; }
  void SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT A) { FParagraphAlignment = A; }
  void SetWordWrapping(DWRITE_WORD_WRAPPING W) { FWrapping = W; }
  DWRITE_TEXT_ALIGNMENT GetTextAlignment() const { return FTextAlignment; }
  DWRITE_PARAGRAPH_ALIGNMENT GetParagraphAlignment() const { return FParagraphAlignment; }
  DWRITE_WORD_WRAPPING GetWordWrapping() const { return FWrapping; }
  float GetFontSize() const { return FSize; }
  QString GetFontFamilyName() const { return FFamily; }
  int GetFontWeight() const { return FWeight; }
  int GetFontStyle() const { return FStyle; }
  // The factory's cache of faces and laid-out texts.
  TDWriteFontCache* Fonts() const { return FFonts.get(); }
  // The face that the family, weight and style resolve to (null when no font at all is found).
  IDWriteFontFace FontFace() const { return FFace; }
  // An installed face of the same weight and style that has every one of AChars; nil when none.
  IDWriteFontFace FallbackFace(const std::u32string& AChars) const;

private:
  QString FFamily;
  int FWeight = DWRITE_FONT_WEIGHT_NORMAL;
  int FStyle = DWRITE_FONT_STYLE_NORMAL;
  float FSize;
  std::shared_ptr<TDWriteFontCache> FFonts;
  DWRITE_TEXT_ALIGNMENT FTextAlignment = DWRITE_TEXT_ALIGNMENT_LEADING;
  DWRITE_PARAGRAPH_ALIGNMENT FParagraphAlignment = DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
  DWRITE_WORD_WRAPPING FWrapping = DWRITE_WORD_WRAPPING_WRAP;
  IDWriteFontFace FFace;
};

class TDWriteTextLayout {
public:
  TDWriteTextLayout(const QString& AText, IDWriteTextFormat AFormat, float AMaxWidth, float AMaxHeight);
  HRESULT SetUnderline(bool AOn, DWRITE_TEXT_RANGE ARange);
  HRESULT SetStrikethrough(bool AOn, DWRITE_TEXT_RANGE ARange);
  void SetTextAlignment(DWRITE_TEXT_ALIGNMENT A);
  void SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT A);
  void SetWordWrapping(DWRITE_WORD_WRAPPING W);
  HRESULT GetMetrics(DWRITE_TEXT_METRICS* AMetrics);
  float GetMaxWidth() const { return FMaxWidth; }
  float GetMaxHeight() const { return FMaxHeight; }
  // Hands every line's glyph runs, underlines and strikethroughs to the renderer, line by line
  // and each line's runs from left to right; a right-to-left run's origin is its right edge.
  HRESULT Draw(void* AContext, IDWriteTextRenderer* ARenderer, float AOriginX, float AOriginY);

  // A stretch of one line in one face, direction and script, shaped; glyphs in logical order.
  struct TRun {
    IDWriteFontFace Face;
    float X = 0; // left edge on the line
    uint32_t TextPosition = 0;
    std::u16string Text;
    std::vector<uint16_t> Glyphs;
    std::vector<float> Advances;
    std::vector<DWRITE_GLYPH_OFFSET> Offsets;
    std::vector<uint16_t> ClusterMap;
    uint32_t BidiLevel = 0;
    float Width = 0;
    bool Underline = false, Strike = false;
  };
  // Width leaves out trailing blanks; X is where the rest begins. Runs in visual order.
  struct TLine {
    float X = 0, Baseline = 0, Width = 0, Height = 0;
    uint8_t ParagraphLevel = 0;
    std::vector<TRun> Runs;
  };
  const std::vector<TLine>& Lines();
  // What Layout made, kept by the factory's cache under everything that decides it.
  struct TLaidOut {
    std::vector<TLine> Lines;
    float TextHeight = 0, Top = 0;
  };

private:
  struct TItem;
  void Layout();
  void LayOut();
  QByteArray LayoutKey() const;
  void Itemize(uint32_t AStart, uint32_t AEnd, std::vector<TItem>& AItems, uint8_t& AParagraphLevel) const;
  void ShapeInto(uint32_t AStart, uint32_t ALength, const IDWriteFontFace& AFace, uint8_t ALevel, uint32_t AScript,
                 TRun& ARun) const;

  QString FText;
  IDWriteTextFormat FFormat;
  float FMaxWidth, FMaxHeight;
  DWRITE_TEXT_ALIGNMENT FTextAlignment;
  DWRITE_PARAGRAPH_ALIGNMENT FParagraphAlignment;
  DWRITE_WORD_WRAPPING FWrapping;
  std::vector<uint8_t> FUnderline, FStrike; // per character
  std::vector<TLine> FLines;
  bool FDirty = true;
  float FTextHeight = 0;
  float FTop = 0;
};

class TDWriteFactory {
public:
  TDWriteFactory();
  static IDWriteFactory Create() { return std::make_shared<TDWriteFactory>(); }
  IDWriteTextFormat CreateTextFormat(const QString& AFamily, void* ACollection, int AWeight, int AStyle, int AStretch,
                                     float ASize, const QString& ALocale) const;
  IDWriteTextLayout CreateTextLayout(const QString& AText, const IDWriteTextFormat& AFormat, float AMaxWidth,
                                     float AMaxHeight) const;

private:
  std::shared_ptr<TDWriteFontCache> FFonts; // faces made by this factory's formats
};

// A renderer that fills every glyph run with a brush on a drawing context, for plain text.
class TD2DDeviceContext;
class TD2DBrush;
class TD2DSimpleTextRenderer final : public IDWriteTextRenderer {
public:
  TD2DSimpleTextRenderer(TD2DDeviceContext& AContext, std::shared_ptr<TD2DBrush> ABrush)
      : FContext(AContext), FBrush(std::move(ABrush)) {}
  HRESULT DrawGlyphRun(void*, float, float, DWRITE_MEASURING_MODE, const DWRITE_GLYPH_RUN*,
                       const DWRITE_GLYPH_RUN_DESCRIPTION*, void*) override;
  HRESULT DrawUnderline(void*, float, float, const DWRITE_UNDERLINE*, void*) override;
  HRESULT DrawStrikethrough(void*, float, float, const DWRITE_STRIKETHROUGH*, void*) override;

private:
  TD2DDeviceContext& FContext;
  std::shared_ptr<TD2DBrush> FBrush;
};
