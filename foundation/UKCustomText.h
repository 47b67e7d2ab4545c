#pragma once
// The text renderer through which every text of the program is drawn: a text layout hands it its
// glyph runs, and every letter (one cluster of glyphs) becomes geometry laid along a path (a line,
// an arc, a circle, an ellipse, a spiral or a wave), optionally animated letter by letter or line
// by line, then filled, outlined or, in erase mode, collected into one cut-out geometry.
// Underline and strikethrough follow the same path.
//
// The text animation model lies above this folder: it reaches the renderer through
// IKTextAnimation, which the painter passes in.

#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DText.h"

#include <QString>
#include <cstdint>
#include <vector>

// What the renderer needs of the text animation in force.
class IKTextAnimation {
public:
  virtual ~IKTextAnimation() = default;
  // The animation acts only while its property is switched on.
  virtual bool AnimationChecked() const = 0;
  virtual QString AnimationName() const = 0;
  virtual int32_t AnimationInterval() const = 0; // ms between the starts of two letters (lines)
  virtual int32_t AnimationDuration() const = 0; // ms one letter (line) takes
  virtual bool IsTranstionIn() const = 0;
  // For one letter at progress APos (0 to 1): the transform applied after the letter is placed on
  // the path, its opacity, how its outline is drawn and the geometry that replaces its outline.
  // ALetter is the outline before placement, (APosX, APosY) its point on the path.
  virtual void ComputeParams(const ID2D1PathGeometry1& ALetter, float APos, float APosX, float APosY, float AWidth,
                             float AHeight, float AProjW, float AProjH, D2D1_MATRIX_3X2_F& TrTransform,
                             float& TrOpacity, int32_t& TrOutlineMode, ID2D1Geometry& TrGeometry) = 0;
};

// Path kinds, in the order the text layout panel lists them.
enum TKTextPathType : int32_t { tpLine, tpBezier, tpCircle, tpEllipse, tpSpiral, tpSinusoid };

class TKCustomTextRenderer final : public IDWriteTextRenderer {
public:
  // Every field is set by the caller, except where noted.
  ID2D1Brush FillBrush;    // nil: no glyph run is drawn
  ID2D1Brush OutlineBrush; // nil: no outline
  D2D1_RECT_F PathRect{};  // the path is built inside it and every letter is clipped to it
  int32_t PathType = tpLine;
  float PathAdjust = 0;    // bend, -0.5 to 0.5
  float OffsetOnPath = 0;  // shift along the path, as a fraction of its length
  float OutlineSize = 0;   // stroke width of the outline; 0 selects the fill pass
  int32_t m_nrletters = 0; // letters met so far (animation counter)
  int32_t m_nrlines = 0;   // lines met so far (line animation counter)
  float m_last_line_Y = -1;
  bool m_Underline = false;
  ID2D1Brush m_UnderlineBrush;
  bool m_Strike = false;
  ID2D1Brush m_StrikeBrush;
  D2D1_RECT_F destRect{};  // its size is the animation's projection size
  int32_t Current_Time = 0; // ms since the start of the object's current keyframe span
  IKTextAnimation* propTextAnimation = nullptr; // not owned; nil: none
  bool m_Erase = false;    // letters are collected into m_Geometry instead of being drawn
  ID2D1Geometry m_Geometry; // erase mode: every letter collected so far, as one winding geometry
  float letter_height = 0;  // set to the font size; each glyph run sets its ascent plus descent

  HRESULT DrawGlyphRun(void* AContext, float ABaselineX, float ABaselineY, DWRITE_MEASURING_MODE AMode,
                       const DWRITE_GLYPH_RUN* ARun, const DWRITE_GLYPH_RUN_DESCRIPTION* ADescription,
                       void* AEffect) override;
  HRESULT DrawUnderline(void* AContext, float ABaselineX, float ABaselineY, const DWRITE_UNDERLINE* AUnderline,
                        void* AEffect) override;
  HRESULT DrawStrikethrough(void* AContext, float ABaselineX, float ABaselineY, const DWRITE_STRIKETHROUGH* AStrike,
                            void* AEffect) override;
  HRESULT DrawInlineObject(void* AContext, float AOriginX, float AOriginY, void* AInlineObject, bool AIsSideways,
                           bool AIsRightToLeft, void* AEffect) override;
  bool IsPixelSnappingDisabled(void*) override { return false; }
  void GetCurrentTransform(void* AContext, D2D1_MATRIX_3X2_F* ATransform) override;
  float GetPixelsPerDip(void* AContext) override;

  // The path of one line whose baseline lies at AY; nil when that line has no path (a circle or
  // spiral that has shrunk to nothing).
  ID2D1Geometry BuildTextPath(float AY) const;
  // Adds one letter to the cut-out geometry.
  void AddToEraseGeometry(const ID2D1Geometry& AGeometry);

private:
  HRESULT DrawDecoration(void* AContext, float ABaselineX, float ABaselineY, const DWRITE_UNDERLINE* ALine,
                         bool AOn, const ID2D1Brush& ABrush);
  void UpdateEraseGeometry();
  std::vector<ID2D1Geometry> FEraseParts;
  bool FInRun = false;
};
