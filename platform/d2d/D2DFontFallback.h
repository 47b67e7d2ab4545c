#pragma once
// Font faces for text: the face a family, weight and style resolve to, and, for characters that
// face lacks, an installed face that has them, chosen through fontconfig in the order the desktop
// prefers for that family (as the system does when it shows text). A text factory keeps one
// cache, so faces are made once and freed with the factory on the thread that made them.

#include "platform/d2d/D2DText.h"

#include <QByteArray>
#include <QHash>
#include <deque>
#include <QString>
#include <memory>
#include <string>

class TDWriteFontCache {
public:
  TDWriteFontCache();
  ~TDWriteFontCache();
  TDWriteFontCache(const TDWriteFontCache&) = delete;
  TDWriteFontCache& operator=(const TDWriteFontCache&) = delete;

  // The face of a family (after the substitution of Windows names) at a weight and style; nil
  // when no font at all is installed.
  IDWriteFontFace Face(const QString& AFamily, int AWeight, int AStyle);
  // The first face in fontconfig's order for the family that has every character of AChars; nil
  // when no installed font has them all.
  IDWriteFontFace Fallback(const QString& AFamily, int AWeight, int AStyle, const std::u32string& AChars);
  // Texts laid out lately, by a key that holds everything that decides their lines (the text,
  // face, size, box, alignments, wrapping and decorations): a changed text makes a new key.
  std::shared_ptr<const TDWriteTextLayout::TLaidOut> LaidOut(const QByteArray& AKey) const;
  void KeepLaidOut(const QByteArray& AKey, std::shared_ptr<const TDWriteTextLayout::TLaidOut> ALaidOut);

private:
  struct TList;
  std::shared_ptr<TList> ListFor(const QString& AFamily, int AWeight, int AStyle);
  IDWriteFontFace FaceOfFile(const QString& APath);
  QHash<QString, IDWriteFontFace> FFaces;
  QHash<QString, std::shared_ptr<TList>> FLists;
  QHash<QByteArray, std::shared_ptr<const TDWriteTextLayout::TLaidOut>> FLaidOut;
  std::deque<QByteArray> FLaidOutOrder; // oldest first
};

// Characters that need no glyph of their own (joiners, direction marks, variation selectors,
// controls): they never decide which face a cluster takes.
bool D2DIgnorableForFallback(char32_t AChar);
