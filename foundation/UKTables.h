#pragma once
// The constant tables behind several lists of the user interface (video sizes, frame rates,
// qualities, key names, the cloud voices) and the hot-key texts built from them.

#include <QLatin1String>
#include <QList>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/UKTypes.h"

// A constant table whose rows are numbered from AFirst to ALast, as the code that uses it counts
// them (the voice numbers 1..285 are stored in projects and settings). A row outside the range
// throws std::out_of_range.
template <typename T, int AFirst, int ALast>
class TKRowTable {
public:
  static constexpr int First = AFirst;
  static constexpr int Last = ALast;
  static constexpr int Count = ALast - AFirst + 1;

  constexpr explicit TKRowTable(const std::array<T, Count>& ARows) : FRows(ARows) {}
  constexpr const T& operator[](int ARow) const { return FRows.at(std::size_t(ARow - First)); }
  static constexpr bool Contains(int ARow) { return ARow >= First && ARow <= Last; }
  constexpr auto begin() const { return FRows.begin(); }
  constexpr auto end() const { return FRows.end(); }

private:
  std::array<T, Count> FRows;
};

struct TKVideoSizePreset {
  QLatin1String Name;
  int32_t Width;
  int32_t Height;
};

struct TKKeyName {
  int32_t VK;
  QLatin1String Name;
  float Width;   // relative width of the key cap that a keystroke overlay draws
  bool Special;  // handed to that drawing with the name
};

struct TKGoogleLanguage {
  QLatin1String Code;
  QLatin1String Name;
};

struct TKGoogleVoice {
  QLatin1String LanguageCode;
  QLatin1String VoiceName;
  QLatin1String Gender;  // "FEMALE" or "MALE"
};

extern const TKRowTable<TKVideoSizePreset, 1, 8> VideoSizePresets;
extern const TKRowTable<int, 1, 10> FrameRates;  // listed as the number and " fps "
extern const TKRowTable<int, 1, 9> GifFrameRates;
extern const TKRowTable<int, 1, 6> CaptureQualities;  // percent, listed as the number and " %"
extern const TKRowTable<TKKeyName, 1, 55> KeyNames;
extern const TKRowTable<TKGoogleLanguage, 0, 48> GoogleLanguages;
extern const TKRowTable<TKGoogleVoice, 1, 285> GoogleVoices;

constexpr int DefaultGoogleLanguage = 12;  // en-US
constexpr int DefaultGoogleVoice = 80;     // en-US-Standard-A

// A stored language index or voice number outside its table counts as the default.
int ValidGoogleLanguage(int AIndex);
int ValidGoogleVoice(int ARow);
// The voice numbers of one language, in table order (duplicates kept: the numbers are stored).
QList<int> GoogleVoiceRows(int ALanguageIndex);
// How the voice list shows a voice: its name without the language code and hyphen (exact case),
// " - " and the gender.
QString GoogleVoiceCaption(int ARow);

// Hot-key modifier bits as the system numbers them.
constexpr uint32_t MOD_ALT = 1;
constexpr uint32_t MOD_CONTROL = 2;
constexpr uint32_t MOD_SHIFT = 4;

// The first KeyNames row of a virtual key, or nullptr.
const TKKeyName* FindKeyName(uint32_t AVK);
// "Ctrl + Shift + C": the modifiers, then the key; an unknown key adds nothing.
QString HotkeyToText(const TKHotkey& AHotkey);
// Digits, letters and the named keys may be hot keys.
bool IsHotkeyKeyAllowed(uint16_t AKey);

// X11 counterparts of a stored hot key, for grabbing it: the key symbol of a virtual key that may be
// a hot key (0 for any other) and the X11 modifier mask of the modifier bits.
uint32_t VirtualKeyToKeySym(uint32_t AVK);
uint32_t HotkeyModifiersToX11(uint32_t AModifiers);

// The virtual key of a Qt key that may be a hot key (0 for any other): AKeypad picks the keypad's
// digits and operators. Keys typed through AltGr or Shift arrive as the symbol they print and are
// none of these.
uint32_t QtKeyToVirtualKey(int AKey, bool AKeypad);
// The hot-key modifier bits of a Qt shift state: Ctrl 2, Shift 4, Alt 1.
uint32_t HotkeyModifiersOfQt(Qt::KeyboardModifiers AModifiers);
