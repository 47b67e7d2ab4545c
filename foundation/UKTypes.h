#pragma once
// Small record types shared by many subsystems. Several are stored byte for byte in the settings
// record, so their layouts are fixed.

#include <QList>
#include <QString>
#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "stored records are little-endian");

// Colour with red in the low byte, then green, then blue.
using TColor = uint32_t;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

// A stored Boolean: one byte, 0 is False and anything else True.
struct TBool8 {
  uint8_t Value = 0;
  TBool8() = default;
  TBool8(bool AValue) : Value(AValue ? 1 : 0) {}
  operator bool() const { return Value != 0; }
};
static_assert(sizeof(TBool8) == 1);

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool IsEmpty() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};
static_assert(sizeof(TRect) == 16);

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
  friend bool operator==(const TGUID&, const TGUID&) = default;
};
static_assert(sizeof(TGUID) == 16);

// A length-prefixed text of at most 255 bytes, held as UTF-8.
struct TShortString {
  uint8_t Len = 0;
  char Data[255] = {};

  QString Get() const;
  // Longer texts are cut to 255 bytes at a character boundary.
  void Set(const QString& AText);
  bool IsEmpty() const { return Len == 0; }
  void Clear() { Len = 0; }
};
static_assert(sizeof(TShortString) == 256);

// UTF-8 bytes of AText, cut to at most AMaxBytes without splitting a character.
QByteArray Utf8Cut(const QString& AText, int AMaxBytes = 255);

struct TKHotkey {
  uint32_t fsModifiers = 0;  // 1 Alt, 2 Ctrl, 4 Shift, added
  uint32_t vk = 0;
  friend bool operator==(const TKHotkey&, const TKHotkey&) = default;
};
static_assert(sizeof(TKHotkey) == 8);

struct TKTTSRecord {
  int32_t API = 0;  // 0 voices of the system, 1 cloud voices
  TShortString SAPI_Voice;
  int32_t SAPI_Rate = 0;
  int32_t SAPI_Volume = 0;
  int32_t Google_Lang = 0;
  int32_t Google_Voice = 0;
  int32_t Google_Rate = 0;
  int32_t Google_Volume = 0;
};
static_assert(sizeof(TKTTSRecord) == 284);

enum TKDrawTool : uint8_t {
  dtNone, dtLine, dtArrow, dtRectangle, dtEllipse, dtPen, dtHighlighter, dtNumbering, dtText, dtErase, dtEnd
};
constexpr int DrawToolCount = dtEnd + 1;

// What a point of the timeline hits.
enum TKHitTimeline {
  htNone, htPlayhead, htRuler, htEnd, htObjectLeft, htObject, htObjectRight, htTrIn, htTrOut,
  htObjTransfLeft, htObjTransf, htObjTransfRight, htPlusMinus, htSelection, htSelectionStart,
  htSelectionEnd, htLinePlayhead
};

// What a point of the scene hits.
enum TKHitScene { hsNone, hsObject, hsSelection, hsZoomSource };

// One caption of a caption file; times in milliseconds.
struct TKCaptionRecord {
  int32_t TimeStart = 0;
  int32_t TimeEnd = 0;
  QString Caption;
};

// A screenshot taken during a recording, at Time milliseconds into it.
struct TKScreenShotRecord {
  uint32_t Time = 0;
  QString FileName;
};
using TKScreenShotsArray = QList<TKScreenShotRecord>;
