// The constant tables, hot-key texts, time texts, the in-application clipboard and window rectangles.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <QWidget>
#include <stdexcept>

#include "foundation/UKClipboard.h"
#include "foundation/UKDesktop.h"
#include "foundation/UKTables.h"
#include "foundation/UKTimeTexts.h"

// Pins down fixed table rows, the fallbacks for rows out of range, and the exact texts and numbers
// the conversion functions return. Most tests compare a list of inputs with expected results and
// leave nothing behind. The clipboard test is the exception: it works on the global AppClipboard,
// expects it to be empty at the start and installs its own deleters. Table rows count from 1,
// apart from the language list, which starts at 0.
TEST(TablesTest, ListTables) {
  EXPECT_EQ(VideoSizePresets[1].Name, QLatin1String("240p"));
  EXPECT_EQ(VideoSizePresets[1].Width, 426);
  EXPECT_EQ(VideoSizePresets[4].Name, QLatin1String("HD"));
  EXPECT_EQ(VideoSizePresets[4].Height, 720);
  EXPECT_EQ(VideoSizePresets[8].Name, QLatin1String("TikTok / IGTV"));
  EXPECT_EQ(VideoSizePresets[8].Width, 1080);
  EXPECT_EQ(VideoSizePresets[8].Height, 1920);
  EXPECT_THROW(VideoSizePresets[0], std::out_of_range);
  EXPECT_THROW(VideoSizePresets[9], std::out_of_range);
  EXPECT_EQ(FrameRates[1], 1);
  EXPECT_EQ(FrameRates[5], 24);
  EXPECT_EQ(FrameRates[10], 60);
  EXPECT_EQ(GifFrameRates[3], 4);
  EXPECT_EQ(GifFrameRates[9], 30);
  EXPECT_EQ(CaptureQualities[1], 50);
  EXPECT_EQ(CaptureQualities[6], 100);
}

TEST(TablesTest, KeyNames) {
  // Row is the position in KeyNames and VK the key code stored there.
  struct TCase {
    int Row, VK;
    const char* Name;
    float Width;
    bool Special;
  };
  const TCase cases[] = {
      {1, 0x70, "F1", 1.5f, false},       {24, 0x87, "F24", 1.5f, false},  {25, 13, "RETURN", 2.0f, true},
      {27, 33, "Page Up", 2.0f, true},    {35, 41, "SELECT", 2.0f, true},  {36, 44, "PRINT SCREEN", 2.0f, true},
      {38, 46, "Delete", 2.0f, true},     {39, 96, "0", 1.0f, false},      {48, 105, "9", 1.0f, false},
      {52, 109, "SUBSTRACT", 2.0f, true}, {54, 111, "DIVIDE", 2.0f, true}, {55, 19, "PAUSE", 2.0f, true}};
  for (const TCase& c : cases) {
    // This has to be a reference: the last check compares addresses, so FindKeyName must return
    // the table's own row and not a copy.
    const TKKeyName& k = KeyNames[c.Row];
    EXPECT_EQ(k.VK, c.VK) << c.Row;
    EXPECT_EQ(k.Name, QLatin1String(c.Name)) << c.Row;
    EXPECT_EQ(k.Width, c.Width) << c.Row;
    EXPECT_EQ(k.Special, c.Special) << c.Row;
    EXPECT_EQ(FindKeyName(c.VK), &k);
  }
  // A set counts a repeated code once, so 55 is the number of different key codes in the table.
  QSet<int> vks;
  for (const TKKeyName& k : KeyNames) vks << k.VK;
  EXPECT_EQ(vks.size(), 55);
  EXPECT_EQ(FindKeyName(0xC0), nullptr);
}

TEST(TablesTest, HotkeyTexts) {
  // The first number is a bit mask: 1 is Alt, 2 is Ctrl and 4 is Shift. The text names them in the
  // order Ctrl, Shift, Alt, so 7 with 0x31 gives all three before the 1. A key without a name
  // leaves only the modifiers, with no trailing plus sign, and the unknown bit 8 is ignored.
  const std::pair<TKHotkey, const char*> cases[] = {
      {{2, 0x70}, "Ctrl + F1"},
      {{6, 0x43}, "Ctrl + Shift + C"},
      {{0, 0}, ""},
      {{3, 0x5A}, "Ctrl + Alt + Z"},
      {{0, 0x13}, "PAUSE"},
      {{2, 0xC0}, "Ctrl"},
      {{7, 0x31}, "Ctrl + Shift + Alt + 1"},
      {{0, 96}, "0"},
      {{4, 46}, "Shift + Delete"},
      {{1, 0x87}, "Alt + F24"},
      {{8, 0x41}, "A"},
  };
  for (const auto& [key, text] : cases)
    EXPECT_EQ(HotkeyToText(key), QString::fromLatin1(text)) << key.fsModifiers << " " << key.vk;

  // Allowed are the digits 0x30 to 0x39, the letters 0x41 to 0x5A and the keys of the name table.
  // The codes 0x2F and 0x5B sit just outside those two ranges and catch a bound that is off by
  // one.
  const std::pair<uint16_t, bool> allowed[] = {{0x70, true},  {96, true},   {0xC0, false}, {0x30, true},
                                               {0x39, true},  {0x41, true}, {0x5A, true},  {0x5B, false},
                                               {0x2F, false}, {42, false},  {19, true},    {0, false}};
  for (const auto& [vk, ok] : allowed) EXPECT_EQ(IsHotkeyKeyAllowed(vk), ok) << vk;
}

TEST(TablesTest, HotkeysMapToX11) {
  // Every key that may be a hot key has a key symbol of its own; no other key has one.
  QSet<uint32_t> syms;
  int allowedCount = 0;
  for (uint32_t vk = 0; vk < 256; ++vk) {
    const uint32_t sym = VirtualKeyToKeySym(vk);
    // The check works in both directions, so a key added to the allowed list without a symbol
    // fails here, and so does a symbol for a key that is not allowed.
    EXPECT_EQ(sym != 0, IsHotkeyKeyAllowed(uint16_t(vk))) << vk;
    if (sym) {
      syms << sym;
      ++allowedCount;
    }
  }
  // Two keys sharing a symbol would make the set smaller than the count.
  EXPECT_EQ(syms.size(), allowedCount);
  // Ten digits, 26 letters and the 55 named keys.
  EXPECT_EQ(allowedCount, 10 + 26 + 55);
  // Letters map to the lower-case symbols, as Shift travels in the modifier mask. The number pad
  // keeps symbols of its own, so 0x30 and 96 differ here although both read "0" as text.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0x30, XK_0},   {0x39, XK_9},          {0x41, XK_a},          {0x5A, XK_z},        {0x70, XK_F1},
      {0x87, XK_F24}, {13, XK_Return},       {32, XK_space},        {33, XK_Prior},      {34, XK_Next},
      {37, XK_Left},  {40, XK_Down},         {44, XK_Print},        {46, XK_Delete},     {96, XK_KP_0},
      {105, XK_KP_9}, {106, XK_KP_Multiply}, {109, XK_KP_Subtract}, {111, XK_KP_Divide}, {19, XK_Pause}};
  for (const auto& [vk, sym] : cases) EXPECT_EQ(VirtualKeyToKeySym(vk), sym) << vk;
  // Shift 1, Control 4, Mod1 (Alt) 8.
  EXPECT_EQ(HotkeyModifiersToX11(MOD_ALT), 8u);
  EXPECT_EQ(HotkeyModifiersToX11(MOD_CONTROL), 4u);
  EXPECT_EQ(HotkeyModifiersToX11(MOD_SHIFT), 1u);
  // The bits trade places: 1 becomes 8, 2 becomes 4 and 4 becomes 1, so all three give 8 + 4 + 1 =
  // 13.
  EXPECT_EQ(HotkeyModifiersToX11(7), 13u);
  EXPECT_EQ(HotkeyModifiersToX11(0), 0u);
}

TEST(TablesTest, CloudLanguagesAndVoices) {
  EXPECT_EQ(GoogleLanguages[0].Code, QLatin1String("af-ZA"));
  EXPECT_EQ(GoogleLanguages[12].Code, QLatin1String("en-US"));
  EXPECT_EQ(GoogleLanguages[12].Name, QLatin1String("English (US)"));
  EXPECT_EQ(GoogleLanguages[32].Code, QLatin1String("nb-NO"));
  EXPECT_EQ(GoogleLanguages[48].Name, QLatin1String("Vietnamese (Vietnam)"));
  EXPECT_EQ(ValidGoogleLanguage(48), 48);
  // Languages run from 0 to 48 and voices from 1 to 285. Anything outside falls back to language
  // 12 or voice 80, which belong together: row 80 is the first voice of language 12.
  EXPECT_EQ(ValidGoogleLanguage(49), 12);
  EXPECT_EQ(ValidGoogleLanguage(-1), 12);
  EXPECT_EQ(ValidGoogleVoice(1), 1);
  EXPECT_EQ(ValidGoogleVoice(285), 285);
  EXPECT_EQ(ValidGoogleVoice(0), 80);
  EXPECT_EQ(ValidGoogleVoice(286), 80);

  EXPECT_EQ(GoogleVoices[80].VoiceName, QLatin1String("en-US-Standard-A"));
  EXPECT_EQ(GoogleVoices[80].Gender, QLatin1String("MALE"));
  EXPECT_EQ(GoogleVoices[1].VoiceName, QLatin1String("af-ZA-Standard-A"));
  EXPECT_EQ(GoogleVoices[285].VoiceName, QLatin1String("yue-HK-Standard-D"));
  EXPECT_EQ(GoogleVoices[10].VoiceName, QLatin1String("bg-bg-Standard-A"));
  EXPECT_EQ(GoogleVoices[192].Gender, QLatin1String("MALE"));

  // Every voice belongs to a language of the list, the rows of a language lie together, and
  // each language has at least one voice.
  int total = 0;
  for (int lang = 0; lang <= 48; ++lang) {
    const QList<int> rows = GoogleVoiceRows(lang);
    ASSERT_FALSE(rows.isEmpty()) << lang;
    // Rows without a gap span exactly their count, as for language 32: 207 - 197 + 1 = 11.
    EXPECT_EQ(rows.last() - rows.first() + 1, rows.size()) << lang;
    // Case is ignored because some voice names carry the language code in lower case, such as
    // bg-bg-Standard-A in row 10. The added hyphen makes the whole code match and not just its
    // beginning.
    for (int row : rows)
      EXPECT_TRUE(QString(GoogleVoices[row].VoiceName)
                      .startsWith(QString(GoogleLanguages[lang].Code) + '-', Qt::CaseInsensitive))
          << row;
    total += int(rows.size());
  }
  // The sum over all languages equals the last valid voice row, so no voice is left without a
  // language.
  EXPECT_EQ(total, 285);
  for (const TKGoogleVoice& v : GoogleVoices)
    EXPECT_TRUE(v.Gender == QLatin1String("FEMALE") || v.Gender == QLatin1String("MALE"));

  // Norwegian: the doubled voice stays twice, its lower-case name whole.
  const QList<int> nb = GoogleVoiceRows(32);
  ASSERT_EQ(nb.size(), 11);
  EXPECT_EQ(nb.first(), 197);
  EXPECT_EQ(nb.last(), 207);
  EXPECT_EQ(GoogleVoiceCaption(197), QStringLiteral("Standard-A - FEMALE"));
  // The caption drops the language code only when it is written as in the language list. Row 80,
  // en-US-Standard-A, is therefore shortened to Standard-A, while the lower-case nb-no stays.
  EXPECT_EQ(GoogleVoiceCaption(205), QStringLiteral("nb-no-Standard-E - FEMALE"));
  EXPECT_EQ(GoogleVoiceCaption(206), QStringLiteral("nb-no-Standard-E - FEMALE"));
  EXPECT_EQ(GoogleVoiceCaption(207), QStringLiteral("nb-no-Wavenet-E - FEMALE"));
  EXPECT_EQ(GoogleVoiceCaption(80), QStringLiteral("Standard-A - MALE"));
  EXPECT_EQ(GoogleVoiceCaption(0), QStringLiteral("Standard-A - MALE"));  // counts as row 80
  EXPECT_EQ(GoogleVoiceRows(12).first(), 80);
  EXPECT_EQ(GoogleVoiceRows(12).size(), 20);
  // An unknown language lists the voices of the fallback language 12.
  EXPECT_EQ(GoogleVoiceRows(99), GoogleVoiceRows(12));
}

TEST(TablesTest, TimeTexts) {
  // The pair is a frame count and a rate: 2730 / 30 is 91 seconds, hence 1m31s. Part seconds are
  // dropped, so 29 frames give 0s, and whole minutes omit the seconds. A rate of zero or below
  // gives an empty text instead of a division.
  const std::pair<std::pair<int, int>, const char*> durations[] = {
      {{150, 30}, "5s"}, {{2730, 30}, "1m31s"}, {{3600, 30}, "2m"}, {{0, 30}, "0s"},
      {{29, 30}, "0s"},  {{100, 0}, ""},        {{100, -5}, ""},    {{1830, 30}, "1m1s"}};
  for (const auto& [args, text] : durations)
    EXPECT_EQ(FormatDurationShort(args.first, args.second), QString::fromLatin1(text)) << args.first;

  // The last two digits are frames at 30 per second, rounded to the nearest, with halves going to
  // the even number: 50 ms is 1.5 frames and gives 02, while 150 ms is 4.5 and gives 04. A full 30
  // carries on, so 999 ms becomes one second and 3599999 ms a whole hour. Hours appear only when
  // there are some.
  const std::pair<int, const char*> frames[] = {
      {3723456, "1:02:03.14"}, {59999, "01:00.00"}, {150, "00:00.04"},  {999, "00:01.00"},
      {50, "00:00.02"},        {250, "00:00.08"},   {0, "00:00.00"},    {36000000, "10:00:00.00"},
      {3599999, "1:00:00.00"}, {1016, "00:01.00"},  {61033, "01:01.01"}};
  for (const auto& [ms, text] : frames) EXPECT_EQ(FormatTimeFrames(ms), QString::fromLatin1(text)) << ms;

  // Unlike the frame text, this one cuts off the milliseconds, so 59999 stays at 59 seconds. Hours
  // are always shown with at least two digits and may grow to three.
  const std::pair<int, const char*> hms[] = {{3723000, "01:02:03"}, {36000000, "10:00:00"},   {0, "00:00:00"},
                                             {999, "00:00:00"},     {360000000, "100:00:00"}, {59999, "00:00:59"}};
  for (const auto& [ms, text] : hms) EXPECT_EQ(FormatTimeHMS(ms), QString::fromLatin1(text)) << ms;

  // two-digit year, milliseconds without leading zeros
  const std::pair<QDateTime, const char*> stamps[] = {
      {QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3, 7)), "24-03-07 09-05-03-7"},
      {QDateTime(QDate(2031, 12, 31), QTime(23, 59, 59, 999)), "31-12-31 23-59-59-999"},
      {QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0, 40)), "26-01-01 00-00-00-40"}};
  for (const auto& [time, text] : stamps) EXPECT_EQ(RecordingStamp(time), QString::fromLatin1(text)) << text;

  // The time goes to the nearest frame at 30 per second and back to whole milliseconds: 1016 ms is
  // 30.48 frames, so frame 30 at 1000 ms, and 17 ms is 0.51 frames, so frame 1 at 33 ms.
  const std::pair<int, int> snaps[] = {{1050, 1067}, {1016, 1000}, {0, 0},       {16, 0},
                                       {17, 33},     {999, 1000},  {1984, 2000}, {60000, 60000}};
  for (const auto& [ms, snapped] : snaps) EXPECT_EQ(SnapToFrame(ms), snapped) << ms;
}

namespace {
// Records each pointer a deleter receives, in order. At namespace scope the lambdas can reach it
// without a capture.
std::vector<const void*> Freed;
}

TEST(TablesTest, ClipboardOwnsItsPropertyCopies) {
  Freed.clear();
  // The deleters must only record, since the pointers used below point into a local array and must
  // never really be freed. They are set per type and stay in place after the test.
  TKClipboardCopy<TKPropList>::Deleter = [](TKPropList* p) { Freed.push_back(p); };
  TKClipboardCopy<TKPropTransitionIn>::Deleter = [](TKPropTransitionIn* p) { Freed.push_back(p); };
  TKClipboardCopy<TKPropTransitionOut>::Deleter = [](TKPropTransitionOut* p) { Freed.push_back(p); };
  TKClipboardCopy<TKPropAudioV>::Deleter = [](TKPropAudioV* p) { Freed.push_back(p); };
  // Stand-in addresses: the clipboard never looks inside its copies.
  char slots[6];
  auto* list1 = reinterpret_cast<TKPropList*>(&slots[0]);
  auto* list2 = reinterpret_cast<TKPropList*>(&slots[1]);

  EXPECT_FALSE(AppClipboard.PropList);
  AppClipboard.PropList.reset(list1);
  AppClipboard.PropList.reset(list2);  // replacing frees the old copy
  ASSERT_EQ(Freed.size(), 1u);
  EXPECT_EQ(Freed[0], list1);
  // Freeing on this call would leave the clipboard holding a dead pointer, so the count has to
  // stay at 1.
  AppClipboard.PropList.reset(list2);  // the same copy again is kept
  EXPECT_EQ(Freed.size(), 1u);

  AppClipboard.TrIn.reset(reinterpret_cast<TKPropTransitionIn*>(&slots[2]));
  AppClipboard.TrOut.reset(reinterpret_cast<TKPropTransitionOut*>(&slots[3]));
  AppClipboard.AudioV.reset(reinterpret_cast<TKPropAudioV*>(&slots[4]));
  AppClipboard.Marker = true;
  AppClipboard.IsCut = true;
  // Objects and Project are plain references to things owned elsewhere. They share a slot here
  // because neither may reach a deleter.
  AppClipboard.Objects << reinterpret_cast<TKObject*>(&slots[5]);
  AppClipboard.Project = reinterpret_cast<TKProject*>(&slots[5]);
  AppClipboard.StartTime = 1500;

  AppClipboard.Clear();
  // One entry comes from the replaced list1 and four from Clear: list2, both transitions and the
  // audio copy.
  EXPECT_EQ(Freed.size(), 5u);  // the four copies; the objects are not the clipboard's
  EXPECT_FALSE(AppClipboard.PropList);
  EXPECT_FALSE(AppClipboard.TrIn);
  EXPECT_FALSE(AppClipboard.TrOut);
  EXPECT_FALSE(AppClipboard.AudioV);
  EXPECT_FALSE(AppClipboard.Marker);
  EXPECT_FALSE(AppClipboard.IsCut);
  EXPECT_TRUE(AppClipboard.Objects.isEmpty());
  EXPECT_EQ(AppClipboard.Project, nullptr);
  EXPECT_EQ(AppClipboard.StartTime, 0);

  AppClipboard.AudioV.reset(reinterpret_cast<TKPropAudioV*>(&slots[4]));
  // Releasing hands the pointer to the caller without calling the deleter, and the Clear that
  // follows finds nothing to free, so the count stays at 5.
  EXPECT_EQ(AppClipboard.AudioV.release(), reinterpret_cast<TKPropAudioV*>(&slots[4]));
  EXPECT_EQ(Freed.size(), 5u);
  AppClipboard.Clear();
  EXPECT_EQ(Freed.size(), 5u);
}

TEST(TablesTest, WindowRectanglesAreTheVisibleFrame) {
  TRect r;
  EXPECT_FALSE(GetWindowRectDwm(nullptr, r));
  // Placing a null window has to return quietly, just as reading one reports false.
  SetWindowRectDwm(nullptr, r);  // nothing to place
  QWidget w;
  w.show();
  SetWindowRectDwm(&w, TRect{100, 50, 500, 350});
  // Reading back must give exactly the rectangle that was set, so both functions have to measure
  // the same frame.
  ASSERT_TRUE(GetWindowRectDwm(&w, r));
  EXPECT_EQ(r, (TRect{100, 50, 500, 350}));
  EXPECT_FALSE(IsRemoteSession());
  EXPECT_FALSE(IsIE11Available());
}
