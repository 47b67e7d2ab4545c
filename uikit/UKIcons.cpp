/*
 * Maps glyph numbers to painter functions and wraps them as icons that draw themselves at whatever
 * size is asked for. The map is filled from a fixed table on first use, and RegisterGlyph adds to
 * it or replaces entries. An icon holds only the number, colour and rest alpha; when drawn, it
 * adjusts the colour for its mode and calls PaintGlyph, which looks the painter up. For table
 * glyphs that painter fetches the outline from the icon set and fills it.
 */
#include "uikit/UKIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <map>

#include "uikit/UKIconSet.h"

namespace {

// A row of the glyph table. Since 0 in Color means "none", a glyph's own colour needs a non-zero
// value, with its alpha in the top byte.
struct TKGlyphEntry {
  int Index;
  const char* Icon;  // the icon of the set
  QRgb Color;        // the glyph's own colour; 0 takes the control's
};

// Glyph number to icon. The message box keeps its signal colours; every other glyph takes the
// colour of the control that draws it.
const TKGlyphEntry GlyphTable[] = {
    {giVolume, "volume-high", 0},
    {giMagnify, "magnify", 0},
    {giEase, "vector-curve", 0},
    {giLocked, "lock", 0},
    {giMuted, "volume-off", 0},
    {giSound, "volume-high", 0},
    {giTextFormat, "format-text", 0},
    {giBold, "format-bold", 0},
    {giItalic, "format-italic", 0},
    {giTextSize, "format-size", 0},
    {giTextAlignLeft, "format-align-left", 0},
    {giTextAlignCenter, "format-align-center", 0},
    {giTextAlignRight, "format-align-right", 0},
    {giTextJustify, "format-align-justify", 0},
    {giCropFree, "crop-free", 0},
    {giVectorSquare, "vector-square", 0},
    {giEffects, "auto-fix", 0},
    {giPencil, "grease-pencil", 0},
    {giPlay, "play", 0},
    {giStop, "stop", 0},
    {giVisible, "eye", 0},
    {giHidden, "eye-off", 0},
    {giParallel, "format-align-justify", 0},
    {giPolygon, "vector-polygon", 0},
    {giUnlocked, "lock-open", 0},
    {giLinked, "link", 0},
    {giWordWrap, "wrap", 0},
    {giStrikethrough, "format-strikethrough-variant", 0},
    {giUnderline, "format-underline", 0},
    {giExpand, "chevron-right", 0},
    {giReset, "refresh", 0},
    {giSpeech, "voice", 0},
    {giAnimation, "animation", 0},
    {giRevert, "swap-horizontal", 0},
    {giKeyboard, "keyboard", 0},
    {giPointer, "cursor-pointer", 0},
    {giUnlinked, "link-off", 0},
    {giHand, "hand-pointing-right", 0},
    {giPicture, "image", 0},
    {giMusic, "music-note", 0},
    {giFilm, "filmstrip", 0},
    {giFill, "format-color-fill", 0},
    {giCaptions, "closed-caption", 0},
    {giCursorArrow, "cursor-default-outline", 0},
    {giWarning, "alert", 0xFFF0B429},
    {giQuestion, "help-circle", 0xFF3D8BE0},
    {giBusy, "autorenew", 0},
    {giStepRunning, "autorenew", 0},
    {giStepDone, "check", 0xFF4CC36E},
    {giInformation, "information", 0xFF3D8BE0},
    {giShape, "shape-plus", 0},
    {giImage, "image", 0},
    {giVideo, "movie", 0},
    {giText, "format-text", 0},
    {giAudio, "music-note", 0},
    {giBlur, "blur", 0},
    {giSketch, "grease-pencil", 0},
    {giZoomArea, "magnify-plus", 0},
    {giVoiceOver, "microphone", 0},
    {giTransition, "animation", 0},
    {giVideoAction, "cursor-pointer", 0},
    {giKeystroke, "keyboard", 0},
    {giClosedCaption, "closed-caption", 0},
    {giRecord, "record-rec", 0xFFE5484D},
    {giTextToSpeech, "text-to-speech", 0},
    {giChat, "message-text", 0},
    {giSkipToBeginning, "skip-previous", 0},
    {giPreviousFrame, "step-backward", 0},
    {giNextFrame, "step-forward", 0},
    {giSkipToEnd, "skip-next", 0},
    {giReplay, "replay", 0},
    {giAnimationAdd, "plus-circle-outline", 0},
    {giAnimationDelete, "minus-circle-outline", 0},
    {giTimelineTools, "chart-timeline", 0},
    {giDelete, "delete", 0},
    {giTrimFront, "ray-start", 0},
    {giTrimEnd, "ray-end", 0},
    {giSave, "content-save", 0},
    {giExport, "export", 0},
    {giClose, "close", 0},
    {giNewProject, "plus-box", 0},
    {giOpenProject, "folder-outline", 0},
    {giQuickRecord, "video", 0},
    {giPlayItem, "play-circle-outline", 0},
    {giEditItem, "pencil", 0},
    {giFolders, "folder-multiple-outline", 0},
    {giSelectFolder, "folder-outline", 0},
};

// Fills the icon's outline fitted into the largest square inside ARect.
void PaintIcon(QPainter& P, const QString& AIcon, const QRectF& ARect, const QColor& AColor) {
  // The outline lies in the unit square, so scaling by the side makes it fill that square. A
  // rectangle 30 wide and 20 high gives a side of 20, with 5 left free at the left and right.
  const QPainterPath outline = IconOutline(AIcon);
  if (outline.isEmpty()) return;
  const qreal side = std::min(ARect.width(), ARect.height());
  const QPointF origin(ARect.center().x() - side / 2, ARect.center().y() - side / 2);
  P.save();
  P.translate(origin);
  P.scale(side, side);
  // A pen would be scaled along with the outline, so a width of 1 would become as thick as the
  // whole icon.
  P.setPen(Qt::NoPen);
  P.setBrush(AColor);
  P.drawPath(outline);
  P.restore();
}

// The one map behind all the glyph functions here. Being a static inside a function, it is built
// at the first call, so the table entries are in place before a registration can replace one of
// them.
std::map<int, TKGlyphPainter>& Glyphs() {
  static std::map<int, TKGlyphPainter> glyphs = [] {
    std::map<int, TKGlyphPainter> m;
    for (const TKGlyphEntry& e : GlyphTable) {
      const QString icon = QLatin1String(e.Icon);
      const QRgb own = e.Color;
      m[e.Index] = [icon, own](QPainter& P, const QRectF& R, const QColor& C) {
        QColor color = C;
        if (own) {
          // the glyph's own colour, faded as the control's colour is (a disabled control)
          color = QColor::fromRgba(own);
          // An opaque own colour drawn for a control colour at 35 % alpha comes out at 35 % as
          // well.
          color.setAlphaF(color.alphaF() * C.alphaF());
        }
        PaintIcon(P, icon, R, color);
      };
    }
    return m;
  }();
  return glyphs;
}

// Draws a glyph for QIcon. The painter is looked up by number at each paint, so a glyph registered
// after the icon was made is still the one drawn.
class TKGlyphIconEngine final : public QIconEngine {
public:
  TKGlyphIconEngine(int AIndex, const QColor& AColor, int ARestAlpha)
      : FIndex(AIndex), FColor(AColor), FRestAlpha(ARestAlpha) {}
  void paint(QPainter* APainter, const QRect& ARect, QIcon::Mode AMode, QIcon::State) override {
    QColor c = FColor;
    // The rest alpha dims the Normal mode alone: 128 gives about half strength, while Active and
    // Selected show the full colour. Disabled ignores it and uses its own factor.
    if (AMode == QIcon::Normal) c.setAlphaF(c.alphaF() * FRestAlpha / 255);
    if (AMode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.35);
    APainter->save();
    APainter->setRenderHint(QPainter::Antialiasing);
    PaintGlyph(*APainter, FIndex, QRectF(ARect), c);
    APainter->restore();
  }
  QPixmap pixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State AState) override {
    return scaledPixmap(ASize, AMode, AState, 1.0);
  }
  // ASize is in device pixels; the picture is drawn for AScale device pixels per logical one.
  QPixmap scaledPixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State AState, qreal AScale) override {
    // A ratio of zero or below counts as 1, which also keeps the division below valid.
    const qreal scale = AScale > 0 ? AScale : 1.0;
    QPixmap pm(ASize);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // The painter works in logical units: a 48 by 48 pixmap at scale 2 is painted as 24 by 24,
    // which covers all its device pixels.
    paint(&p, QRect(QPoint(0, 0), (QSizeF(ASize) / scale).toSize()), AMode, AState);
    return pm;
  }
  QIconEngine* clone() const override { return new TKGlyphIconEngine(FIndex, FColor, FRestAlpha); }

private:
  int FIndex;
  QColor FColor;
  int FRestAlpha;
};

}  // namespace

// Searches the fixed table only, so the answer does not change when RegisterGlyph replaces a
// painter; empty for a number the table lacks.
QString GlyphIconName(int AIndex) {
  for (const TKGlyphEntry& e : GlyphTable)
    if (e.Index == AIndex) return QLatin1String(e.Icon);
  return {};
}

void RegisterGlyph(int AIndex, TKGlyphPainter APainter) { Glyphs()[AIndex] = std::move(APainter); }

bool HasGlyph(int AIndex) { return Glyphs().count(AIndex) != 0; }

void PaintGlyph(QPainter& APainter, int AIndex, const QRectF& ARect, const QColor& AColor) {
  const auto it = Glyphs().find(AIndex);
  // An unknown number or an empty painter draws nothing. HasGlyph looks at the key alone, so it
  // still answers true for an empty painter.
  if (it == Glyphs().end() || !it->second) return;
  // Saving around the call keeps whatever pen, brush or transform a painter sets from reaching the
  // caller's later drawing.
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing);
  it->second(APainter, ARect, AColor);
  APainter.restore();
}

QIcon GlyphIcon(int AIndex, const QColor& AColor, int ARestAlpha) {
  // QIcon takes ownership of the engine. The clamp keeps the alpha factor between 0 and 1.
  return QIcon(new TKGlyphIconEngine(AIndex, AColor, std::clamp(ARestAlpha, 0, 255)));
}
