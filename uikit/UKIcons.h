#pragma once
// The program's glyph collection: glyph indexes are keys of one registry of vector glyphs, drawn
// at any size and pixel ratio in the colour the control asks for.

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <functional>

class QPainter;

// Glyph indexes of the skinned controls' character-image set that the program uses.
constexpr int giExpand = 218;  // turned by 90 degrees while a panel is expanded
constexpr int giReset = 226;
// The program's own glyphs.
constexpr int giWarning = 1001;
constexpr int giQuestion = 1002;
constexpr int giBusy = 1003;
constexpr int giStepRunning = 1004;
constexpr int giStepDone = 1005;
constexpr int giInformation = 1006;

// Draws a glyph into ARect (a square works best) in AColor.
using TKGlyphPainter = std::function<void(QPainter& APainter, const QRectF& ARect, const QColor& AColor)>;

// Adds or replaces a glyph.
void RegisterGlyph(int AIndex, TKGlyphPainter APainter);
bool HasGlyph(int AIndex);
// Nothing for an unknown index.
void PaintGlyph(QPainter& APainter, int AIndex, const QRectF& ARect, const QColor& AColor);
// An icon that draws the glyph at whatever size and pixel ratio it is asked for.
QIcon GlyphIcon(int AIndex, const QColor& AColor);
