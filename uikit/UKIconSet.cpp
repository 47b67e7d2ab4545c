#include "uikit/UKIconSet.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>
#include <QTransform>
#include <optional>

#include "foundation/UKFolders.h"

const QString IconFontFile = QStringLiteral("materialdesignicons-webfont.ttf");
const QString IconNamesFile = QStringLiteral("materialdesignicons.css");

namespace {

// The name table and the font are read in whole; anything far larger is not the file we ship.
constexpr qint64 MaxIconFileSize = 16 * 1024 * 1024;

struct TKIconSet {
  QRawFont Font;
  QHash<QString, char32_t> Codepoints;
  // The design square in the font's coordinates at its loading size.
  QRectF EmBox;
  QHash<QString, QPainterPath> Outlines;
};

std::optional<TKIconSet>& Set() {
  static std::optional<TKIconSet> set;
  return set;
}
bool& Tried() {
  static bool tried = false;
  return tried;
}

QByteArray ReadSmallFile(const QString& AFileName) {
  QFile f(AFileName);
  if (!f.open(QIODevice::ReadOnly) || f.size() <= 0 || f.size() > MaxIconFileSize) return {};
  return f.readAll();
}

QPainterPath GlyphPath(const QRawFont& AFont, char32_t ACodepoint) {
  const QList<quint32> glyphs = AFont.glyphIndexesForString(QString::fromUcs4(&ACodepoint, 1));
  if (glyphs.size() != 1 || glyphs[0] == 0) return {};
  return AFont.pathForGlyph(glyphs[0]);
}

}  // namespace

bool LoadIconSet(const QString& AFolder) {
  Tried() = true;
  Set().reset();
  const QByteArray fontData = ReadSmallFile(JoinPath(AFolder, IconFontFile));
  const QByteArray names = ReadSmallFile(JoinPath(AFolder, IconNamesFile));
  if (fontData.isEmpty() || names.isEmpty()) return false;
  TKIconSet set;
  // Outlines are taken at a size of 1000 pixels and scaled down, so no hinting bends them.
  constexpr qreal size = 1000;
  set.Font.loadFromData(fontData, size, QFont::PreferNoHinting);
  if (!set.Font.isValid()) return false;
  // ".mdi-play:before {\n  content: "\F40A";\n}"
  static const QRegularExpression entry(
      QStringLiteral("\\.mdi-([a-z0-9-]+)::?before\\s*\\{\\s*content:\\s*\"\\\\([0-9A-Fa-f]{1,6})\""));
  for (auto it = entry.globalMatch(QString::fromUtf8(names)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    bool ok = false;
    const uint cp = m.captured(2).toUInt(&ok, 16);
    if (ok && cp > 0 && cp <= 0x10FFFF) set.Codepoints.insert(m.captured(1), char32_t(cp));
  }
  if (set.Codepoints.isEmpty()) return false;
  // The icons are drawn on a square as wide as the advance; the stop icon, a square in the middle of
  // that design square, tells where its middle lies.
  const char32_t stop = set.Codepoints.value(QStringLiteral("stop"));
  const QRectF middle = stop ? GlyphPath(set.Font, stop).boundingRect() : QRectF();
  if (middle.isEmpty()) return false;
  const QPointF c = middle.center();
  set.EmBox = QRectF(c.x() - size / 2, c.y() - size / 2, size, size);
  Set() = std::move(set);
  return true;
}

bool IconSetLoaded() {
  if (!Set() && !Tried() && !DepotFolder.isEmpty()) LoadIconSet(JoinPath(DepotFolder, QStringLiteral("Icons/")));
  return Set().has_value();
}

void UnloadIconSet() {
  Set().reset();
  Tried() = false;
}

QPainterPath IconOutline(const QString& AName) {
  if (!IconSetLoaded()) return {};
  TKIconSet& set = *Set();
  const auto cached = set.Outlines.constFind(AName);
  if (cached != set.Outlines.constEnd()) return *cached;
  QPainterPath path;
  if (const char32_t cp = set.Codepoints.value(AName)) {
    const QRectF& box = set.EmBox;
    path = QTransform::fromScale(1 / box.width(), 1 / box.height())
               .translate(-box.left(), -box.top())
               .map(GlyphPath(set.Font, cp));
  }
  set.Outlines.insert(AName, path);
  return path;
}

QIcon OutlineIcon(const QString& AName, const QColor& AColor, int APixels) {
  const QPainterPath path = IconOutline(AName);
  QPixmap pixmap(APixels, APixels);
  pixmap.fill(Qt::transparent);
  if (!path.isEmpty()) {
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(APixels, APixels);
    p.fillPath(path, AColor);
  }
  return QIcon(pixmap);
}
