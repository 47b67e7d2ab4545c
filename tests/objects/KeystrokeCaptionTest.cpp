// The keystroke (its row of keys, label colours, styles and key sound), the caption (its bands
// and wrapping) and the video action marker.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include "SceneKindsHelpers.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKTables.h"
#include "media/UAudioPlayer.h"
#include "media/UKAudioExporter.h"
#include "media/UMFApi.h"
#include "objects/UKKeystroke.h"
#include "properties/UKPropCaption.h"
#include "properties/UKPropClosedCaptioning.h"
#include "properties/UKPropKeystroke.h"
#include "properties/UKPropTransition.h"
#include "properties/UKPropVideoAction.h"
#include "tests/platform/audio/PulseFixtures.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

// Windows virtual-key codes. Letters and digits need no constant here because their code is their
// character, as in 'K' and '7' below.
constexpr uint32_t VK_ESCAPE = 0x1B, VK_F5 = 0x74, VK_PRIOR = 0x21;

// Luminance range of the opaque pixels in a box of a picture.
std::pair<int, int> LumaRange(const QImage& AImage, const QRect& ABox) {
  // The range starts inside out so that the first opaque pixel sets both ends. A box with no
  // opaque pixel gives {255, 0}, which fails a check for dark labels (lo < 40) as well as one for
  // light labels (hi > 215).
  int lo = 255, hi = 0;
  // QRect's bottom() and right() are the last row and column inside the box, hence <= in both
  // loops.
  for (int y = ABox.top(); y <= ABox.bottom(); ++y)
    for (int x = ABox.left(); x <= ABox.right(); ++x) {
      const QRgb p = AImage.pixel(x, y);
      // Translucent pixels are left out: the panel is black at a quarter, and its grey value of 0
      // would make any label look black.
      if (qAlpha(p) < 250) continue;
      const int l = qGray(p);
      lo = std::min(lo, l);
      hi = std::max(hi, l);
    }
  return {lo, hi};
}

// Tests the keystroke mostly through its own bitmap, without painting a frame. The sound tests
// need KeySound() before the keystroke is asked for its reader or player, since both depend on the
// file in CursorFolder.
class KeystrokeTest : public TSceneKindsTest {
protected:
  // The project owns the keystroke, so the pointer is good only until the object leaves Objects;
  // the loops below take it out with pop_back() at the end of each case.
  TKKeystroke* AddKeystroke(TKProject& AProject, TKHotkey AKeys, const QString& AStyle) {
    auto* k = dynamic_cast<TKKeystroke*>(AddObject(AProject, otKeystroke, {0, 0}, {370, 120}));
    auto* keys = FirstProp<TKPropKeystroke>(k, ptKeystroke);
    keys->SetKeys(AKeys);
    keys->SetStyle(AStyle);
    NoShadow(k);
    return k;
  }
  // Makes the bitmap anew on each call, so changes to the properties just before it are in the
  // picture.
  static QImage Bitmap(TKObject* AObject) {
    AObject->UpdateBitmap();
    return Pixels(AObject->Bitmap());
  }
  // A sound of ASeconds in the cursor folder as "keystroke.wav": 44,100 Hz stereo, a steady value.
  void KeySound(double ASeconds) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    // TearDown() knows the folder by the "orl-keystroke-" in its name, so the two must change
    // together.
    CursorFolder = QDir::tempPath() + QStringLiteral("/orl-keystroke-") +
                   QString::number(QCoreApplication::applicationPid()) + QLatin1Char('/');
    QDir().mkpath(CursorFolder);
    // A frame is two channels of 16 bits, 4 bytes: 1.0 s gives 44,100 frames and 176,400 bytes of
    // data.
    const uint32_t frames = uint32_t(44100 * ASeconds), data = frames * 4;
    QByteArray wav("RIFF");
    // WAV numbers are little-endian, so the value is converted before its raw bytes are appended.
    auto u32 = [&wav](uint32_t v) {
      v = qToLittleEndian(v);
      wav.append(reinterpret_cast<const char*>(&v), 4);
    };
    auto u16 = [&wav](uint16_t v) {
      v = qToLittleEndian(v);
      wav.append(reinterpret_cast<const char*>(&v), 2);
    };
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
    // data chunk's header make 36, then the samples.
    u32(36 + data);
    wav.append("WAVEfmt ");
    // In order: chunk length 16, PCM, two channels, frames per second, bytes per second, bytes per
    // frame, bits per sample. The comma operator keeps the calls in this order.
    u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
    wav.append("data");
    u32(data);
    // Samples alternate between the channels, so even ones are the left at 8000 and odd ones the
    // right at -8000.
    for (uint32_t i = 0; i < frames * 2; ++i) u16(uint16_t(int16_t(i % 2 ? -8000 : 8000)));
    QFile f(CursorFolder + QStringLiteral("keystroke.wav"));
    // ASSERT_TRUE leaves by a plain return, so this method has to return void.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is closed, and so fully written, when f goes out of scope at the end of the method.
    f.write(wav);
  }
  void TearDown() override {
    // Only a folder made by KeySound() is deleted. A test may point CursorFolder at a shared
    // folder such as TempRootFolder, which must stay.
    if (CursorFolder.contains(QStringLiteral("orl-keystroke-"))) QDir(CursorFolder).removeRecursively();
    // CursorFolder outlives the test, so it is emptied lest the next test find this one's sound.
    CursorFolder.clear();
    TSceneKindsTest::TearDown();
  }
};

// Modifiers, plus signs and the key add up: Ctrl + K is 1.5 + 1 + 1 = 3.5. A key without a row
// adds neither itself nor a plus, so Ctrl + Escape stays at 1.5, and an empty hotkey still counts
// as 1.
TEST_F(KeystrokeTest, KeyUnitsCountModifiersKeysAndPlusSigns) {
  struct TCase {
    const char* Name;
    TKHotkey Keys;
    float Units;
  };
  const TCase cases[] = {
      {"Ctrl + K", {MOD_CONTROL, 'K'}, 3.5f},
      {"Ctrl + Shift + F5", {MOD_CONTROL | MOD_SHIFT, VK_F5}, 7},
      {"Ctrl + Escape (no row)", {MOD_CONTROL, VK_ESCAPE}, 1.5f},
      {"Alt + Page Up", {MOD_ALT, VK_PRIOR}, 4.5f},
      {"Ctrl + Shift + Alt + 7", {MOD_CONTROL | MOD_SHIFT | MOD_ALT, '7'}, 9},
      {"Escape alone", {0, VK_ESCAPE}, 1},
      {"nothing", {0, 0}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FLOAT_EQ(KeyUnits(c.Keys), c.Units);
  }
}

TEST_F(KeystrokeTest, TheRowIsCentredWithKeysOfTheirWidth) {
  auto project = NewProject(640, 480);
  struct TCase {
    const char* Name;
    TKHotkey Keys;
    std::vector<int> Edges;  // x of the key outlines' left and right edges, in pairs
    int Empty;               // an x where no key stands
  };
  // A unit is 100 pixels here. Ctrl + K takes 350 of the 370, so it starts at (370 - 350) / 2 =
  // 10: Ctrl to 160, the plus to 260, K to 360. Ctrl alone takes 150 and starts at (370 - 150) / 2
  // = 110.
  const TCase cases[] = {
      {"Ctrl + K", {MOD_CONTROL, 'K'}, {10, 160, 260, 360}, 210},
      {"Ctrl + Escape", {MOD_CONTROL, VK_ESCAPE}, {110, 260}, 300},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKKeystroke* k = AddKeystroke(*project, c.Keys, "Outline");
    const QImage px = Bitmap(k);
    ASSERT_EQ(px.size(), QSize(370, 120));
    for (const int x : c.Edges) {
      SCOPED_TRACE(x);
      // white outlines, 3 wide, from y 10 to 110
      EXPECT_TRUE(ColorNear(px.pixel(x, 60), qRgb(255, 255, 255), 30));
      EXPECT_TRUE(ColorNear(px.pixel(x, 12), qRgb(255, 255, 255), 30));
      // Above the key's top edge only the panel may show, whose alpha is about 64.
      EXPECT_LT(qAlpha(px.pixel(x, 5)), 80);
    }
    // the panel: black at a quarter
    EXPECT_NEAR(qAlpha(px.pixel(c.Empty, 30)), 64, 2);
    EXPECT_NEAR(qAlpha(px.pixel(3, 3)), 64, 2);
    project->Objects.pop_back();
  }
}

TEST_F(KeystrokeTest, LabelColoursFollowTheFillOrTheStyle) {
  auto project = NewProject(640, 480);
  struct TCase {
    const char* Style;
    TColor Fill;  // 0xFFFFFFFF: the default
    bool BlackLabels;
  };
  // With "Outline" the label turns from white to black between the greys 0x7D (125) and 0x7E
  // (126). "Classic" keeps black labels on a black fill and "Dark" keeps white ones on a light
  // fill, so there the style decides.
  const TCase cases[] = {
      {"Outline", 0xFFFFFFFF, false}, {"Outline", 0xF0F0F0, true}, {"Outline", 0x7D7D7D, false},
      {"Outline", 0x7E7E7E, true},    {"Classic", 0x000000, true}, {"Dark", 0xF0F0F0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Style << " " << std::hex << c.Fill);
    TKKeystroke* k = AddKeystroke(*project, {MOD_CONTROL, 'K'}, c.Style);
    if (c.Fill != 0xFFFFFFFF) SolidFill(FirstProp<TKPropBackgroundFill>(k, ptBackgroundFill), c.Fill);
    // inside the "K" key, away from its outline
    const auto [lo, hi] = LumaRange(Bitmap(k), QRect(272, 22, 76, 70));
    // Only one end of the range is checked, because the key's fill may set the other.
    if (c.BlackLabels)
      EXPECT_LT(lo, 40);
    else
      EXPECT_GT(hi, 215);
    project->Objects.pop_back();
  }
}

TEST_F(KeystrokeTest, TheThreeStylesAndTheCaplessOne) {
  auto project = NewProject(640, 480);
  // The keys differ between rows so that the one sheet also covers several modifiers and a named
  // key.
  const std::pair<const char*, TKHotkey> rows[] = {{"Outline", {MOD_CONTROL, 'K'}},
                                                   {"Classic", {MOD_CONTROL | MOD_SHIFT, VK_F5}},
                                                   {"Dark", {MOD_ALT, VK_PRIOR}},
                                                   {"Transparent", {MOD_CONTROL, 'K'}}};
  QList<QList<QImage>> sheet;
  for (const auto& [style, keys] : rows) {
    TKKeystroke* k = AddKeystroke(*project, keys, style);
    SolidFill(FirstProp<TKPropBackgroundFill>(k, ptBackgroundFill), 0x604020);
    // The picture is taken before pop_back() destroys the keystroke.
    sheet << QList<QImage>{Bitmap(k)};
    project->Objects.pop_back();
  }
  EXPECT_TRUE(MatchesGolden(Sheet(sheet), "keystroke-styles"));
}

TEST_F(KeystrokeTest, TheMixdownTakesTheSoundFromTheEndOfTheInTransitionToTheObjectsEnd) {
  LoadMediaFoundation();
  KeySound(1.0);
  auto project = NewProject(640, 480);
  TKKeystroke* k = AddKeystroke(*project, {MOD_CONTROL, 'K'}, "Outline");
  ASSERT_TRUE(k->AudioReaderK());
  k->SetTimeStartField(1000);
  // TrIn() gives a more general type; the cast is needed to reach SetDuration().
  auto* in = dynamic_cast<TKPropTransition*>(k->TrIn());
  in->SetChecked(true);
  in->SetDuration(300);
  struct TCase {
    const char* Name;
    int32_t End;
    bool Sound;
    uint32_t Begin, Last;
  };
  // The sound ends at the earlier of the object's end and its own: with an end of 5000 the 1 s
  // sound stops at 2300, frame 69, and with 1500 it is cut at frame 45.
  const TCase cases[] = {
      {"cut at the end", 1500, true, 39, 45},   // (1000 + 300) × 30 div 1000 .. 1500 × 30 div 1000
      {"the whole sound", 5000, true, 39, 69},  // .. (1300 + 1000) × 30 div 1000
      {"no sound effect", 5000, false, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    k->SetTimeEnd(c.End);
    FirstProp<TKPropKeystroke>(k, ptKeystroke)->SetSoundEffect(c.Sound);
    // A new exporter for each case, so that the groups of the one before are not counted.
    TKAudioExporter exporter;
    exporter.SetTempPath(TempRootFolder);
    project->AddAudioToVideoExporter(&exporter);
    ASSERT_TRUE(exporter.Save());
    ASSERT_EQ(exporter.Groups().size(), c.Sound ? 1u : 0u);
    if (!c.Sound) continue;
    const TKAudioExporterItem& item = exporter.Groups()[0].Items.at(0);
    EXPECT_EQ(item.FrameBegin, c.Begin);
    EXPECT_EQ(item.FrameEnd, c.Last);
    EXPECT_EQ(item.FrameFIn, c.Begin);
    EXPECT_EQ(item.FrameFOut, c.Last);
  }
}

TEST_F(KeystrokeTest, TheKeySoundStartsAfterTheInTransitionOnceAndStopsPastTheEnd) {
  ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
  LoadMediaFoundation();
  // Three seconds outlast the audible span of 1500 to 3000 ms, so the sound should not run out by
  // itself between the checks.
  KeySound(3.0);
  auto project = NewProject(640, 480);
  TKKeystroke* k = AddKeystroke(*project, {MOD_CONTROL, 'K'}, "Outline");
  TAudioPlayer* player = k->AudioPlayerK();
  ASSERT_TRUE(player && player->IsValid());
  k->SetTimeStartField(1000);
  k->SetTimeEnd(3000);
  auto* in = dynamic_cast<TKPropTransition*>(k->TrIn());
  in->SetChecked(true);
  in->SetDuration(500);
  // Acts as one frame of playback: the time is set first because PlayAudio() takes no position of
  // its own.
  auto play = [&](int32_t APosition) {
    project->SetTimePosition(APosition);
    project->PlayAudio();
  };
  // silent unless asked for
  play(1600);
  EXPECT_FALSE(player->Running());
  FirstProp<TKPropKeystroke>(k, ptKeystroke)->SetSoundEffect(true);
  play(900);
  EXPECT_FALSE(player->Running());
  play(1200);  // inside the in transition
  EXPECT_FALSE(player->Running());
  // 1000 + 500: the first position at which the in transition is over.
  play(1500);
  EXPECT_TRUE(player->Running());
  // once it has played a while, a later frame does not start it again
  ASSERT_TRUE(pulse::WaitFor([&] { return player->Position() > 0; }));
  play(2000);
  EXPECT_TRUE(player->Running());
  // A restart would have put the position back to 0.
  EXPECT_GT(player->Position(), 0);
  // The end itself still belongs to the object: 3000 plays and 3001 stops.
  play(3000);
  EXPECT_TRUE(player->Running());
  play(3001);
  EXPECT_FALSE(player->Running());
  // Going back into the span after a stop starts the sound again.
  play(2500);
  EXPECT_TRUE(player->Running());
  k->StopAudio();
  EXPECT_FALSE(player->Running());
}

TEST_F(KeystrokeTest, ANewKeystrokeIsA370By120PanelOfTwoSecondsAndSilentWithoutTheSoundFile) {
  // Set before the keystroke is made, so that it finds no sound file from the start.
  CursorFolder = TempRootFolder;
  auto project = NewProject(640, 480);
  auto* k = dynamic_cast<TKKeystroke*>(project->AddKeystroke());
  ASSERT_TRUE(k);
  EXPECT_EQ(k->TimeEnd() - k->TimeStart(), 2000);
  EXPECT_EQ(k->ObjectName(), QStringLiteral("Keystroke ") + QString::number(k->ObjectId()));
  EXPECT_FALSE(k->TrIn()->GetChecked());
  const QImage px = Bitmap(k);
  EXPECT_EQ(px.size(), QSize(370, 120));
  EXPECT_TRUE(ColorNear(px.pixel(3, 3), qRgba(0, 0, 0, 64), 2));
  EXPECT_FALSE(k->AudioPlayerK());
  EXPECT_FALSE(k->AudioReaderK());
  // With the effect on but no player or reader, playing and exporting must both pass quietly, and
  // Save() must succeed with no groups.
  FirstProp<TKPropKeystroke>(k, ptKeystroke)->SetSoundEffect(true);
  project->SetTimePosition(500);
  project->PlayAudio();
  TKAudioExporter exporter;
  exporter.SetTempPath(TempRootFolder);
  project->AddAudioToVideoExporter(&exporter);
  ASSERT_TRUE(exporter.Save());
  EXPECT_TRUE(exporter.Groups().empty());
}

// Captions are checked in the project's whole frame, since their look is a property of the project
// and only their text and time belong to the object. Bands are found by their alpha.
class CaptionTest : public TSceneKindsTest {
protected:
  TKObject* AddCaption(TKProject& AProject, const QString& AText) {
    // The size stays empty: the tests expect the place and width to follow from the canvas and the
    // text.
    TKObject* c = AddObject(AProject, otCaption, {0, 0}, {0, 0});
    FirstProp<TKPropCaption>(c, ptCaption)->SetCaption(AText);
    return c;
  }
  static TKPropClosedCaptioning* Look(TKProject& AProject) {
    auto* look = AProject.GetPropertyAs<TKPropClosedCaptioning>(ptClosedCaptioning, true);
    look->SetChecked(true);
    return look;
  }
  // Rows that hold any of the black band (alpha about 0.75 of black over nothing).
  static std::vector<int> BandRows(const QImage& AFrame, int X) {
    // The band's alpha is about 191 and text on it is higher, so 150 takes in both and leaves out
    // the empty canvas. Column X must cross every band; the centre does so for centred text.
    std::vector<int> rows;
    for (int y = 0; y < AFrame.height(); ++y)
      if (qAlpha(AFrame.pixel(X, y)) > 150) rows.push_back(y);
    return rows;
  }
  // Left and right columns of the band in row Y (alpha of the band, whatever the text on it).
  static std::pair<int, int> BandSpan(const QImage& AFrame, int Y) {
    // Gives {-1, -1} for a row without a band. Otherwise r is the last match, so gaps between the
    // ends do not matter.
    int l = -1, r = -1;
    for (int x = 0; x < AFrame.width(); ++x)
      if (qAlpha(AFrame.pixel(x, Y)) > 150) {
        if (l < 0) l = x;
        r = x;
      }
    return {l, r};
  }
};

TEST_F(CaptionTest, TheDefaultStyleGivesEachLineItsBandAboveTheBottom) {
  auto project = NewProject(640, 360);
  Look(*project);
  AddCaption(*project, QStringLiteral("Hello\r\nA longer second line"));
  const QImage frame = Frame(*project);
  // the block ends 10 pixels above the canvas bottom
  const std::vector<int> rows = BandRows(frame, 320);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), 360 - 10 - 1);
  // two bands: the short first line's band is narrower and centred
  const auto [l2, r2] = BandSpan(frame, 360 - 20);
  // Three rows in from the top, clear of the band's edge but still within the first line.
  const int firstRow = rows.front() + 3;
  const auto [l1, r1] = BandSpan(frame, firstRow);
  EXPECT_GT(l1, l2 + 20);
  EXPECT_LT(r1, r2 - 20);
  EXPECT_NEAR((l1 + r1) / 2.0, 320, 2);
  EXPECT_NEAR((l2 + r2) / 2.0, 320, 2);
  // the bands' colour: black at 75 %, the text white
  EXPECT_NEAR(qAlpha(frame.pixel(l2 + 2, 360 - 20)), 191, 2);
  EXPECT_EQ(qRed(frame.pixel(l2 + 2, 360 - 20)), 0);
  EXPECT_GT(LumaRange(frame, QRect(l2, rows.front(), r2 - l2, rows.back() - rows.front())).second, 200);
}

TEST_F(CaptionTest, LongCaptionsWrapWithinSeventyPercentAndGrowUpwards) {
  auto project = NewProject(640, 360);
  Look(*project);
  TKObject* c = AddCaption(*project, QStringLiteral("One"));
  // One line in the same look is the measure for the wrapped caption's height.
  const int oneLine = int(BandRows(Frame(*project), 320).size());
  FirstProp<TKPropCaption>(c, ptCaption)
      ->SetCaption(QStringLiteral("A caption far too long to stand on one line of the canvas"));
  const QImage frame = Frame(*project);
  const std::vector<int> rows = BandRows(frame, 320);
  EXPECT_EQ(rows.back(), 360 - 10 - 1);
  EXPECT_GT(int(rows.size()), oneLine + 20);
  for (const int y : {rows.front() + 3, rows.back() - 3}) {
    const auto [l, r] = BandSpan(frame, y);
    // The text box runs from 96 to 544. The band reaches 10 pixels further on each side and 1 is
    // allowed for rounding, so it must lie within 85 and 555.
    EXPECT_GE(l, 640 * 0.15 - 10 - 1);
    EXPECT_LE(r, 640 * 0.85 + 10 + 1);
  }
  // one word longer than the line breaks inside the word and still stays within the box
  FirstProp<TKPropCaption>(c, ptCaption)->SetCaption(QString(60, QLatin1Char('W')));
  const QImage word = Frame(*project);
  const auto [l, r] = BandSpan(word, 360 - 20);
  EXPECT_GE(l, 640 * 0.15 - 10 - 1);
  EXPECT_LE(r, 640 * 0.85 + 10 + 1);
}

TEST_F(CaptionTest, ATallCaptionLaysOutOnlyTheLinesTheCanvasShows) {
  // A caption of a hundred thousand lines grows upwards far past the canvas: the frame is the one
  // of its last lines, and so is the memory (the whole layout took hundreds of megabytes and
  // seconds for every frame).
  QStringList lines;
  for (int i = 0; i < 100000; ++i) lines << QStringLiteral("Line %1").arg(i);
  auto project = NewProject(640, 360);
  Look(*project);
  // The last twelve lines alone must already reach past the top of the canvas, or the full caption
  // would show more lines and the frames would differ.
  TKObject* c = AddCaption(*project, lines.mid(lines.size() - 12).join(QStringLiteral("\r\n")));
  const QImage expected = Frame(*project);
  FirstProp<TKPropCaption>(c, ptCaption)->SetCaption(lines.join(QStringLiteral("\r\n")));
  QImage frame;
  // Only the painting is measured; the long text was built and set before.
  const long peakKB = PeakGrowthKB([&] { frame = Frame(*project); });
  EXPECT_TRUE(frame == expected);
  // A sanitizer needs memory of its own, hence the higher limit.
  EXPECT_LT(peakKB, (UnderSanitizer ? 120 : 40) * 1024) << peakKB << " kB";
}

TEST_F(CaptionTest, LeadingAlignmentStartsAtFifteenPercent) {
  auto project = NewProject(640, 360);
  Look(*project)->SetAlignmentH(0);
  AddCaption(*project, QStringLiteral("Left"));
  const auto [l, r] = BandSpan(Frame(*project), 360 - 20);
  EXPECT_NEAR(l, 640 * 0.15 - 10, 1);
  EXPECT_LT(r, 320);
}

TEST_F(CaptionTest, NothingWhenCaptionsAreOffTheTextIsEmptyOrOutsideTheSpanOrTheFontIsMissing) {
  auto project = NewProject(320, 200);
  TKPropClosedCaptioning* look = Look(*project);
  TKObject* c = AddCaption(*project, QStringLiteral("Text"));
  c->SetTimeStartField(1000);
  c->SetTimeEnd(2000);
  // Looks for a single pixel that is not fully transparent anywhere on the canvas, so a false
  // result means a wholly empty frame.
  auto drawn = [&](int32_t APosition) {
    const QImage f = Frame(*project, APosition);
    for (int y = 0; y < f.height(); ++y)
      for (int x = 0; x < f.width(); ++x)
        if (qAlpha(f.pixel(x, y))) return true;
    return false;
  };
  EXPECT_TRUE(drawn(1500));
  EXPECT_FALSE(drawn(999));
  EXPECT_FALSE(drawn(2001));
  look->SetChecked(false);
  EXPECT_FALSE(drawn(1500));
  // Switched on again so that the next check fails to draw because of the empty text alone.
  look->SetChecked(true);
  FirstProp<TKPropCaption>(c, ptCaption)->SetCaption(QString());
  EXPECT_FALSE(drawn(1500));
  // a font that is not installed falls back to one that is
  FirstProp<TKPropCaption>(c, ptCaption)->SetCaption(QStringLiteral("Text"));
  look->SetFontName(QStringLiteral("No Such Font Family"));
  EXPECT_TRUE(drawn(1500));
}

TEST_F(CaptionTest, AVideoActionSpans400MsHasNoPictureAndMarksItsBarOnlyWithAnAction) {
  auto project = NewProject(320, 200);
  project->SetTimePosition(1000);
  TKObject* a = project->AddVideoAction();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->TimeEnd() - a->TimeStart(), 400);
  EXPECT_TRUE(a->Marker());
  EXPECT_FALSE(a->CanResizeTimeline());
  a->UpdateBitmap();
  EXPECT_FALSE(a->Bitmap());
  EXPECT_EQ(a->GetVideoAction(), 0);
  // the bar: drawn with the timeline's brushes
  TKTimelineView timeline;
  // At 1000 pixels a second and a StartX of 1000, a bar of 400 ms that starts at 1000 ms covers x
  // 0 to 400, and x 200 is its middle.
  timeline.PixelPS = 1000;
  // Each brush has a colour of its own, so the colour of a pixel tells which one painted the bar.
  timeline.m_brush_object = D2DContext->CreateSolidColorBrush({0, 0, 1, 1});
  timeline.m_brush_stop = D2DContext->CreateSolidColorBrush({1, 0, 0, 1});
  timeline.m_brush_back = D2DContext->CreateSolidColorBrush({0, 0, 0, 1});
  timeline.m_brush_front = timeline.m_brush_back;
  timeline.StartX = 1000;
  EditorView.Timeline = &timeline;
  for (const int action : {0, 1, 3}) {
    SCOPED_TRACE(action);
    FirstProp<TKPropVideoAction>(a, ptVideoAction)->SetAction(action);
    EXPECT_EQ(a->GetVideoAction(), action);
    QImage bar = Draw(500, 60, 1, [&] {
      // Without a transform, the timeline's coordinates are the picture's pixels.
      D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
      a->PaintOnTimeline(false);
    });
    // Each track takes its height and a space, after one space at the top; half a track height
    // further down is the middle of the bar.
    const float y = float(a->Track()) * (timeline.TrackHeight + timeline.TrackSpace) + timeline.TrackSpace;
    const QRgb mid = bar.pixel(200, int(y + timeline.TrackHeight / 2));
    // Action 0 leaves the bar in the object's blue; any other action tested gives the red of the
    // stop brush.
    EXPECT_TRUE(ColorNear(mid, action ? qRgb(255, 0, 0) : qRgb(0, 0, 255), 8));
    // nothing on the scene
    EXPECT_EQ(qAlpha(Frame(*project, 1200).pixel(160, 100)), 0);
  }
}

}  // namespace
