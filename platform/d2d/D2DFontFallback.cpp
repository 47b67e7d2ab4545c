/*
 * Turns a family, weight and style into a loaded face, and finds a substitute when certain
 * characters are needed. A fallback request gets a fontconfig-sorted list from ListFor, tests the
 * entries' character sets in order, and loads a face only for an entry that passes. Faces, lists
 * and fallback choices are cached together with failures, so a request that found nothing is not
 * searched again. Laid-out texts sit in a separate store of bounded size that drops its oldest
 * entry first.
 */
#include "platform/d2d/D2DFontFallback.h"

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <unicode/uchar.h>
#include <vector>

namespace {

// The weight goes in as asked for, before any clamping, so 1000 and 1200 make two entries though
// they resolve to the same weight.
QString StyleKey(const QString& AFamily, int AWeight, int AStyle) {
  return AFamily + QLatin1Char('|') + QString::number(AWeight) + QLatin1Char('|') + QString::number(AStyle);
}

IDWriteFontFace FaceOfRaw(const QRawFont& ARaw) {
  if (!ARaw.isValid()) return nullptr;
  return std::make_shared<TDWriteFontFace>(ARaw);
}

// Uses the same 64 pixels and lack of hinting as FaceOfFile, so measurements from faces made
// either way are on one scale.
QRawFont RawOfFamily(const QString& AFamily, int AWeight, int AStyle) {
  QFont f(AFamily);
  f.setWeight(QFont::Weight(std::clamp(AWeight, 1, 1000)));
  f.setStyle(AStyle == DWRITE_FONT_STYLE_ITALIC    ? QFont::StyleItalic
             : AStyle == DWRITE_FONT_STYLE_OBLIQUE ? QFont::StyleOblique
                                                   : QFont::StyleNormal);
  f.setPixelSize(64);
  f.setHintingPreference(QFont::PreferNoHinting);
  return QRawFont::fromFont(f);
}

// True for an empty string; Fallback turns that case away before it gets here.
bool HasAll(const TDWriteFontFace& AFace, const std::u32string& AChars) {
  return std::all_of(AChars.begin(), AChars.end(), [&](char32_t c) { return AFace.HasCharacter(c); });
}

} // namespace

// fontconfig's order of the installed fonts for one family, weight and style.
struct TDWriteFontCache::TList {
  // Owned by the list and freed in the destructor; copying is deleted because two lists would free
  // the same set.
  FcFontSet* Set = nullptr;
  std::vector<IDWriteFontFace> Faces; // per entry, made when first chosen
  // Set once loading was tried, even if it failed: a null face alone could not tell a failure from
  // an entry not yet tried.
  std::vector<bool> Made;
  QHash<QString, int> Chosen;         // characters -> entry (-1: none has them all)
  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  ~TList() {
    if (Set) FcFontSetDestroy(Set);
  }
};

TDWriteFontCache::TDWriteFontCache() = default;
TDWriteFontCache::~TDWriteFontCache() = default;

bool D2DIgnorableForFallback(char32_t AChar) {
  // The control ranges are tested by hand because control characters such as tab do not have the
  // Unicode default-ignorable property.
  return AChar < 0x20 || (AChar >= 0x7F && AChar < 0xA0) ||
         u_hasBinaryProperty(UChar32(AChar), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

IDWriteFontFace TDWriteFontCache::Face(const QString& AFamily, int AWeight, int AStyle) {
  const QString key = StyleKey(AFamily, AWeight, AStyle);
  // The key holds the name before substitution, and a null face is a valid hit.
  if (auto it = FFaces.constFind(key); it != FFaces.constEnd()) return it.value();
  IDWriteFontFace face = FaceOfRaw(RawOfFamily(SubstituteFontFamily(AFamily), AWeight, AStyle));
  FFaces.insert(key, face);
  return face;
}

IDWriteFontFace TDWriteFontCache::FaceOfFile(const QString& APath) {
  // The prefix keeps paths apart from the style keys, which share the same table.
  const QString key = QStringLiteral("file:") + APath;
  if (auto it = FFaces.constFind(key); it != FFaces.constEnd()) return it.value();
  IDWriteFontFace face = FaceOfRaw(QRawFont(APath, 64, QFont::PreferNoHinting));
  FFaces.insert(key, face);
  return face;
}

// Expects a family name that has already been through SubstituteFontFamily, as Fallback passes it.
// A failed sort is cached too, as a list with a null Set.
std::shared_ptr<TDWriteFontCache::TList> TDWriteFontCache::ListFor(const QString& AFamily, int AWeight, int AStyle) {
  const QString key = StyleKey(AFamily, AWeight, AStyle);
  if (auto it = FLists.constFind(key); it != FLists.constEnd()) return it.value();
  auto list = std::make_shared<TList>();
  FcPattern* pat = FcPatternCreate();
  const QByteArray family = AFamily.toUtf8();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  // fontconfig has its own weight scale: an OpenType 400 becomes 80 and a 700 becomes 200.
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(std::clamp(AWeight, 1, 1000)));
  FcPatternAddInteger(pat, FC_SLANT,
                      AStyle == DWRITE_FONT_STYLE_ITALIC    ? FC_SLANT_ITALIC
                      : AStyle == DWRITE_FONT_STYLE_OBLIQUE ? FC_SLANT_OBLIQUE
                                                            : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // Both substitutions must run before the sort: they add the configured aliases and the default
  // values that matching relies on.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off. Trimming drops fonts whose characters are covered by the earlier
  // ones taken together, but Fallback needs a single font that has them all.
  list->Set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
  FcPatternDestroy(pat);
  const int n = list->Set ? list->Set->nfont : 0;
  list->Faces.resize(size_t(n));
  list->Made.assign(size_t(n), false);
  FLists.insert(key, list);
  return list;
}

IDWriteFontFace TDWriteFontCache::Fallback(const QString& AFamily, int AWeight, int AStyle,
                                           const std::u32string& AChars) {
  if (AChars.empty()) return nullptr;
  const auto list = ListFor(SubstituteFontFamily(AFamily), AWeight, AStyle);
  if (!list->Set) return nullptr;
  const QString key = QString::fromUcs4(AChars.data(), qsizetype(AChars.size()));
  if (auto it = list->Chosen.constFind(key); it != list->Chosen.constEnd())
    return it.value() < 0 ? nullptr : list->Faces[size_t(it.value())];
  int chosen = -1;
  for (int i = 0; i < list->Set->nfont && chosen < 0; ++i) {
    FcPattern* font = list->Set->fonts[i];
    FcCharSet* cs = nullptr;
    // The character set recorded by fontconfig is checked first, which avoids loading fonts that
    // cannot serve.
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) continue;
    if (!std::all_of(AChars.begin(), AChars.end(), [&](char32_t ch) { return FcCharSetHasChar(cs, FcChar32(ch)); }))
      continue;
    if (!list->Made[size_t(i)]) {
      list->Made[size_t(i)] = true;
      FcChar8* file = nullptr;
      int index = 0;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      // Loading by path names no face index, so only entries with index 0 go this way; others are
      // looked up by family below.
      if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file && index == 0)
        list->Faces[size_t(i)] = FaceOfFile(QString::fromUtf8(reinterpret_cast<const char*>(file)));
      FcChar8* name = nullptr;
      if (!list->Faces[size_t(i)] && FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch && name) {
        // a face inside a collection: through its family, which Qt's font list knows too
        list->Faces[size_t(i)] = Face(QString::fromUtf8(reinterpret_cast<const char*>(name)), AWeight, AStyle);
      }
    }
    // the face loaded must really map them (a collection's family may resolve elsewhere)
    if (list->Faces[size_t(i)] && HasAll(*list->Faces[size_t(i)], AChars)) chosen = i;
  }
  // A miss is stored as -1, so the whole list is not walked again for the same characters.
  list->Chosen.insert(key, chosen);
  return chosen < 0 ? nullptr : list->Faces[size_t(chosen)];
}

std::shared_ptr<const TDWriteTextLayout::TLaidOut> TDWriteFontCache::LaidOut(const QByteArray& AKey) const {
  return FLaidOut.value(AKey);
}

void TDWriteFontCache::KeepLaidOut(const QByteArray& AKey, std::shared_ptr<const TDWriteTextLayout::TLaidOut> ALaidOut) {
  // the texts of a few frames' objects; older ones are laid out again when they come back
  constexpr size_t kKept = 64;
  // Keeps the first layout for a key. Queuing a key twice would later evict its entry too early.
  // Reading does not renew an entry: the 65th key pushes out the first one stored, however often
  // that was used.
  if (FLaidOut.contains(AKey)) return;
  FLaidOut.insert(AKey, std::move(ALaidOut));
  FLaidOutOrder.push_back(AKey);
  while (FLaidOutOrder.size() > kKept) {
    FLaidOut.remove(FLaidOutOrder.front());
    FLaidOutOrder.pop_front();
  }
}
