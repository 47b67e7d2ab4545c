// The mixdown: its cases byte for byte with real readers and click clips, a long mix against the whole-
// group mixing it stands for, the header, gains from project files, and the events it processes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include "TestSupport.h"
#include "foundation/UKFolders.h"
#include "media/UAudioReader.h"
#include "media/UKAudioExporter.h"
#include "tests/media/AudioFixtures.h"

namespace {

// 44100 / 30 = 1470 stereo pairs, times two channels. A sound of 1470 pairs therefore fills
// exactly one frame of the grid, and 5880 bytes in the file.
constexpr int kFrame = 2940;  // values in a 1/30 s frame

// One clip of a test mix: its place, fades and volume, and its sound (interleaved stereo values).
struct TClip {
  // Frame numbers on the grid of the whole mix, not relative to the clip. End is inclusive. The
  // fade in reaches full volume at FIn and the fade out starts after FOut, so FIn == Begin and
  // FOut == End mean no fades.
  uint32_t Begin, End, FIn, FOut;
  float Volume;
  // A click brings no sound of its own: Sound is ignored and the exporter receives only Begin and
  // Volume.
  bool Click = false;
  std::vector<int16_t> Sound;
};

// AFrames counts stereo pairs, not frames of the 1/30 s grid.
std::vector<int16_t> Constant(size_t AFrames, int16_t AValue) { return std::vector<int16_t>(AFrames * 2, AValue); }

// The mixdown as one block per group: what the program mixed before it mixed in pieces.
std::vector<int16_t> WholeGroupMix(std::vector<TClip> AList, const std::vector<int16_t>& AClick, uint32_t AFrameEnd) {
  struct TGroup {
    uint32_t Begin, End;
    std::vector<TClip> Items;
  };
  // A click lasts as long as its sound, whatever the test wrote.
  for (TClip& c : AList)
    if (c.Click) c.End = c.FOut = c.Begin + uint32_t(AClick.size() / kFrame);
  std::vector<TGroup> groups;
  while (!AList.empty()) {
    TGroup g{AList.front().Begin, AList.front().End, {AList.front()}};
    AList.erase(AList.begin());
    for (size_t i = 0; i < AList.size();) {
      // Both ends are inclusive, so clips join when they share at least one frame. [30, 90] and
      // [91, 100] only lie side by side and stay apart.
      if (AList[i].Begin <= g.End && AList[i].End >= g.Begin) {
        g.Begin = std::min(g.Begin, AList[i].Begin);
        g.End = std::max(g.End, AList[i].End);
        g.Items.push_back(AList[i]);
        AList.erase(AList.begin() + ptrdiff_t(i));
        // The group has grown and may now reach a clip that was passed over. With [0, 10], [30,
        // 40], [5, 35], the second is skipped first, the third widens the group to [0, 35], and
        // only the restart picks up [30, 40].
        i = 0;
      } else {
        ++i;
      }
    }
    groups.push_back(g);
  }
  for (size_t i = 0; i < groups.size(); ++i)  // adjacent swaps
    for (size_t j = 0; j + 1 < groups.size() - i; ++j)
      if (groups[j + 1].Begin < groups[j].Begin) std::swap(groups[j], groups[j + 1]);
  // Only strictly smaller ends swap, so clips with equal ends keep their order. The order matters
  // because every addition is clamped: 32000 + 32000 - 32000 gives 700, but 32000 - 32000 + 32000
  // gives 32000.
  for (TGroup& g : groups)
    for (size_t i = 0; i < g.Items.size(); ++i)
      for (size_t j = 0; j + 1 < g.Items.size() - i; ++j)
        if (g.Items[j + 1].End < g.Items[j].End) std::swap(g.Items[j], g.Items[j + 1]);
  const auto clamp = [](double v) { return int16_t(std::max(-32700.0, std::min(32700.0, v))); };
  std::vector<int16_t> out;
  uint32_t last = 0;
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    const TGroup& g = groups[gi];
    // The first group needs its own case because last is still 0 without any frame written. A
    // group at frame 10 needs frames 0 to 9, ten in all, while the gap formula below would give
    // nine.
    if (gi == 0)
      out.insert(out.end(), size_t(g.Begin) * kFrame, 0);
    else if (last < g.Begin)
      out.insert(out.end(), size_t(g.Begin - last - 1) * kFrame, 0);
    std::vector<int16_t> block(size_t(g.End - g.Begin + 1) * kFrame, 0);
    for (const TClip& c : g.Items) {
      const size_t at = size_t(c.Begin - g.Begin) * kFrame;
      // A click is added whole, without fades. It fits the block because its end was derived from
      // its length: 5996 values / 2940 = 2, so it covers three frames, or 8820 values. Here the
      // sum is truncated, not the product: 1.5 added to -2 gives 0, where a clip would give -1.
      if (c.Click) {
        for (size_t i = 0; i < AClick.size(); ++i)
          block[at + i] = clamp(std::trunc(double(AClick[i]) * (c.Volume > 0 ? c.Volume : 0) + block[at + i]));
        continue;
      }
      for (uint32_t k = c.Begin; k <= c.End; ++k) {
        // The gain is constant within a frame. For clip [0, 29] with FIn 10, frame 5 gets 5/10 of
        // the volume and frame 0 is silent; with FOut 19, frame 24 gets 5/10 and frame 29 is
        // silent. The fade in is tested first and wins where both would apply.
        double gain = c.Volume;
        if (k < c.FIn && c.Begin < c.FIn)
          gain = double(c.Volume) * (k - c.Begin) / (c.FIn - c.Begin);
        else if (k > c.FOut && c.FOut < c.End)
          gain = double(c.Volume) * (c.End - k) / (c.End - c.FOut);
        // The comparison is false for NaN as well as for negative gains, so both become silence.
        const float g32 = float(gain) > 0 ? float(gain) : 0.0f;
        for (int i = 0; i < kFrame; ++i) {
          const size_t src = size_t(k - c.Begin) * kFrame + size_t(i);
          // A sound shorter than its clip is continued with silence.
          const int16_t v = src < c.Sound.size() ? c.Sound[src] : 0;
          const size_t p = at + size_t(k - c.Begin) * kFrame + size_t(i);
          // Bounds huge products without changing the result: the block holds at most 32700 either
          // way, so 70000 saturates from any value it can have.
          const double product = std::max(-70000.0, std::min(70000.0, double(v) * g32));
          block[p] = clamp(double(block[p]) + std::trunc(product));
        }
      }
    }
    out.insert(out.end(), block.begin(), block.end());
    last = g.End;
  }
  // Fills up to and including AFrameEnd. After a clip ending at 19, an end of 30 adds 11 frames,
  // 31 in all. With no group last is still 0, so 300 gives 300 frames, not 301.
  if (last < AFrameEnd) out.insert(out.end(), size_t(AFrameEnd - last) * kFrame, 0);
  return out;
}

class AudioExporterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // CursorFolder is global, so it is saved here and put back in TearDown; otherwise later tests
    // would look for their click in a deleted temporary folder.
    FOldCursorFolder = CursorFolder;
    CursorFolder = FDir.path() + QStringLiteral("/cursor/");
    QDir().mkpath(CursorFolder);
  }
  void TearDown() override { CursorFolder = FOldCursorFolder; }

  void WriteClick(const std::vector<int16_t>& ASound) {
    ASSERT_TRUE(audio::WriteWav(CursorFolder + QStringLiteral("click.wav"), 44100, 2, false, int64_t(ASound.size() / 2),
                                [&](int64_t i, int c) { return ASound[size_t(i * 2 + c)]; }));
  }

  // Queues the clips (readers on WAV files of their sounds), saves, and returns the file's samples.
  std::vector<int16_t> Mix(const std::vector<TClip>& AClips, uint32_t AFrameEnd, TKAudioExporter* AExporter = nullptr) {
    // A caller passes its own exporter when it wants to look at the groups or save again
    // afterwards.
    std::unique_ptr<TKAudioExporter> own;
    if (!AExporter) {
      own = std::make_unique<TKAudioExporter>();
      AExporter = own.get();
    }
    AExporter->SetTempPath(FDir.path() + QLatin1Char('/'));
    AExporter->SetFrameEnd(AFrameEnd);
    // The exporter gets plain pointers, so the readers are owned here and outlive Save, until the
    // next Mix. Clearing them first also lets the file names start again at clip0.wav.
    FReaders.clear();
    for (const TClip& c : AClips) {
      if (c.Click) {
        AExporter->AddMouseClickSound(c.Begin, c.Volume);
        continue;
      }
      const QString file = FDir.filePath(QStringLiteral("clip%1.wav").arg(FReaders.size()));
      EXPECT_TRUE(audio::WriteWav(file, 44100, 2, false, int64_t(c.Sound.size() / 2),
                                  [&](int64_t i, int ch) { return c.Sound[size_t(i * 2 + ch)]; }));
      auto r = std::make_unique<TAudioReader>();
      EXPECT_TRUE(r->OpenFile(file, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
      EXPECT_TRUE(r->SetFormat(44100, 2, 16));
      AExporter->AddSound(r.get(), c.Begin, c.End, c.FIn, c.FOut, c.Volume);
      FReaders.push_back(std::move(r));
    }
    EXPECT_TRUE(AExporter->Save());
    return ReadMix();
  }

  // The samples of "ktmp.wav", after checking its header.
  std::vector<int16_t> ReadMix() {
    QFile f(FDir.filePath(QStringLiteral("ktmp.wav")));
    if (!f.open(QIODevice::ReadOnly)) {
      ADD_FAILURE() << "no ktmp.wav";
      return {};
    }
    const QByteArray all = f.readAll();
    EXPECT_GE(all.size(), 46);
    const auto u32 = [&](int at) { return qFromLittleEndian<uint32_t>(all.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<uint16_t>(all.constData() + at); };
    EXPECT_EQ(all.left(4), "RIFF");
    // The RIFF size leaves out the 8 bytes of its own tag and size field.
    EXPECT_EQ(u32(4), uint32_t(all.size() - 8));
    EXPECT_EQ(all.mid(8, 8), "WAVEfmt ");
    // The format block has 18 bytes, the usual 16 plus a zero extension size at offset 36. That
    // puts the data tag at 38 and the first sample at 46.
    EXPECT_EQ(u32(16), 18u);
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), 2u);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u32(28), 176400u);
    EXPECT_EQ(u16(32), 4u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(u16(36), 0u);
    EXPECT_EQ(all.mid(38, 4), "data");
    EXPECT_EQ(u32(42), uint32_t(all.size() - 46));
    std::vector<int16_t> samples(size_t(all.size() - 46) / 2);
    std::memcpy(samples.data(), all.constData() + 46, samples.size() * 2);
    return samples;
  }

  QTemporaryDir FDir;
  QString FOldCursorFolder;
  std::vector<std::unique_ptr<TAudioReader>> FReaders;
};

// Frame f of a mix, both channels' values, all equal to AValue?
::testing::AssertionResult FrameIs(const std::vector<int16_t>& AMix, size_t AFrame, int16_t AValue) {
  // Checked before any value is read, so a mix that is too short is reported and not read past its
  // end.
  if ((AFrame + 1) * kFrame > AMix.size()) return ::testing::AssertionFailure() << "no frame " << AFrame;
  for (int i = 0; i < kFrame; ++i)
    if (AMix[AFrame * kFrame + size_t(i)] != AValue)
      return ::testing::AssertionFailure() << "frame " << AFrame << " value " << i << " is "
                                           << AMix[AFrame * kFrame + size_t(i)] << ", not " << AValue;
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(AudioExporterTest, PlacesClipsOnTheFrameGridWithSilenceAround) {
  struct TCase {
    const char* Name;
    std::vector<TClip> Clips;
    uint32_t FrameEnd;
    size_t Frames;
    std::vector<std::pair<std::pair<size_t, size_t>, int16_t>> Runs;  // frames [a, b] hold a value
  };
  // The values follow the field order of TClip: Begin, End, FIn, FOut, Volume, Click, Sound. In
  // "full scale held" the sum is held at 32700, short of the 16-bit limit. In the last case 0.5 x
  // -3 = -1.5 is cut towards zero to -1.
  const std::vector<TCase> cases = {
      {"silence only", {}, 300, 300, {{{0, 299}, 0}}},
      {"clip [10, 19]", {{10, 19, 10, 19, 1.0f, false, Constant(14700, 1000)}}, 30, 31,
       {{{0, 9}, 0}, {{10, 19}, 1000}, {{20, 30}, 0}}},
      {"clip [0, 9]", {{0, 9, 0, 9, 1.0f, false, Constant(14700, 1000)}}, 30, 31, {{{0, 9}, 1000}, {{10, 30}, 0}}},
      {"two groups", {{10, 40, 10, 40, 1.0f, false, Constant(31 * 1470, 100)},
                      {30, 90, 30, 90, 1.0f, false, Constant(61 * 1470, 1000)},
                      {91, 100, 91, 100, 1.0f, false, Constant(10 * 1470, 7)}},
       120, 121, {{{0, 9}, 0}, {{10, 29}, 100}, {{30, 40}, 1100}, {{41, 90}, 1000}, {{91, 100}, 7}, {{101, 120}, 0}}},
      {"fade in", {{0, 29, 10, 29, 1.0f, false, Constant(30 * 1470, 10000)}}, 29, 30,
       {{{0, 0}, 0}, {{5, 5}, 5000}, {{10, 29}, 10000}}},
      {"fade out", {{0, 29, 0, 19, 1.0f, false, Constant(30 * 1470, 10000)}}, 29, 30,
       {{{0, 19}, 10000}, {{24, 24}, 5000}, {{29, 29}, 0}}},
      {"full scale held", {{0, 9, 0, 9, 1.0f, false, Constant(10 * 1470, 32767)},
                           {0, 9, 0, 9, 1.0f, false, Constant(10 * 1470, 32767)},
                           {10, 19, 10, 19, 1.0f, false, Constant(10 * 1470, -32768)},
                           {10, 19, 10, 19, 1.0f, false, Constant(10 * 1470, -32768)}},
       19, 20, {{{0, 9}, 32700}, {{10, 19}, -32700}}},
      {"reader ends early", {{0, 29, 0, 29, 1.0f, false, Constant(10 * 1470, 500)}}, 29, 30,
       {{{0, 9}, 500}, {{10, 29}, 0}}},
      {"gains from a project file", {{0, 0, 0, 0, 1e30f, false, Constant(1470, 3)},
                                     {1, 1, 1, 1, -2.0f, false, Constant(1470, 3000)},
                                     {2, 2, 2, 2, std::nanf(""), false, Constant(1470, 3000)},
                                     {3, 3, 3, 3, 0.5f, false, Constant(1470, -3)}},
       3, 4, {{{0, 0}, 32700}, {{1, 2}, 0}, {{3, 3}, -1}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<int16_t> mix = Mix(c.Clips, c.FrameEnd);
    EXPECT_EQ(mix.size(), c.Frames * kFrame);
    // These values are worked out by hand, so they would catch a mistake that the exporter and
    // WholeGroupMix have in common.
    for (const auto& run : c.Runs)
      for (size_t f = run.first.first; f <= run.first.second; ++f) ASSERT_TRUE(FrameIs(mix, f, run.second));
    EXPECT_EQ(mix, WholeGroupMix(c.Clips, {}, c.FrameEnd));
  }
}

TEST_F(AudioExporterTest, GroupsClipsThatTouchOrOverlap) {
  TKAudioExporter e;
  Mix({{10, 40, 10, 40, 1.0f, false, Constant(100, 1)},
       {91, 100, 91, 100, 1.0f, false, Constant(100, 1)},
       {30, 90, 30, 90, 1.0f, false, Constant(100, 1)},
       {0, 5, 0, 5, 1.0f, false, Constant(100, 1)}},
      0, &e);
  // [10, 40] and [30, 90] become one group although another clip was queued between them. [91,
  // 100] starts one frame after 90 and stays separate. The groups come sorted by their first
  // frame, not in the order of adding.
  ASSERT_EQ(e.Groups().size(), 3u);
  const std::pair<uint32_t, uint32_t> ranges[] = {{0, 5}, {10, 90}, {91, 100}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(e.Groups()[i].FrameBegin, ranges[i].first);
    EXPECT_EQ(e.Groups()[i].FrameEnd, ranges[i].second);
  }
  // Inside a group the clips are mixed in the order of their ends.
  ASSERT_EQ(e.Groups()[1].Items.size(), 2u);
  EXPECT_EQ(e.Groups()[1].Items[0].FrameEnd, 40u);
  EXPECT_EQ(e.Groups()[1].Items[1].FrameEnd, 90u);
  // A second Save has nothing left to mix.
  EXPECT_FALSE(e.Save());
}

TEST_F(AudioExporterTest, MixesClicksFromTheCursorFolder) {
  // A click of 3000 frames: it lasts from its frame to two frames later.
  const std::vector<int16_t> click = Constant(3000, 1000);
  WriteClick(click);
  TKAudioExporter e;
  // The file lasts 68.03 ms; 68 ms at 44.1 kHz are 2998 frames.
  ASSERT_EQ(e.ClickSoundData().size(), 2u * 2998);
  // The first click really ends at 5 + 5996 / 2940 = 7. The end of 20 in the last entry is not
  // used: the exporter is not given it and WholeGroupMix replaces it.
  const std::vector<TClip> clips = {{5, 7, 5, 7, 0.5f, true, {}},
                                    {6, 6, 6, 6, 1.0f, false, Constant(1470, 32000)},
                                    {20, 20, 20, 20, 1.0f, true, {}}};
  const std::vector<int16_t> mix = Mix(clips, 25, &e);
  EXPECT_EQ(e.Groups().size(), 2u);
  EXPECT_EQ(mix, WholeGroupMix(clips, e.ClickSoundData(), 25));
  EXPECT_TRUE(FrameIs(mix, 5, 500));
  // 32000 from the clip plus 1000 x 0.5 from the click, still below the limit of 32700.
  EXPECT_TRUE(FrameIs(mix, 6, 32500));
  EXPECT_EQ(mix[20 * kFrame], 1000);
  // Without the file clicks are silent.
  ASSERT_TRUE(QFile::remove(CursorFolder + QStringLiteral("click.wav")));
  TKAudioExporter silent;
  EXPECT_TRUE(silent.ClickSoundData().empty());
  const std::vector<int16_t> quiet = Mix({{5, 5, 5, 5, 1.0f, true, {}}}, 10, &silent);
  // Eleven frames, not the ten of a mix without clips: a click with no sound still takes its place
  // in the mix.
  EXPECT_EQ(quiet, std::vector<int16_t>(11 * kFrame, 0));
}

TEST_F(AudioExporterTest, MixesLongGroupsInPiecesWithTheSameBytes) {
  // Three loud overlapping clips over several pieces, with fades, volumes, saturation and clicks.
  const auto sine = [](size_t AFrames, double AFrequency, double AAmplitude) {
    // The right channel is the left one inverted and divided by three, so swapped or merged
    // channels would show.
    std::vector<int16_t> s(AFrames * 2);
    for (size_t i = 0; i < AFrames; ++i) {
      s[2 * i] = int16_t(std::lround(AAmplitude * std::sin(2 * M_PI * AFrequency * double(i) / 44100)));
      s[2 * i + 1] = int16_t(-s[2 * i] / 3);
    }
    return s;
  };
  std::vector<int16_t> click(2 * 2000);
  // Repeatable noise from -30000 to 29999. The subtraction wraps in unsigned arithmetic and the
  // narrowing brings the negative value back: i = 0 gives -30000.
  for (size_t i = 0; i < click.size(); ++i) click[i] = int16_t((i * 7919) % 60000 - 30000);
  WriteClick(click);
  // All but the last clip chain into one group from 3 to 200, which the pieces have to cut
  // through; [230, 231] stands alone. At volume 1.7 a peak of 25000 becomes 42500 and saturates.
  const std::vector<TClip> clips = {
      {3, 140, 40, 100, 0.8f, false, sine(138 * 1470, 440, 30000)},
      {50, 95, 60, 80, 1.7f, false, sine(46 * 1470, 1234, 25000)},
      {31, 61, 31, 61, 1.0f, true, {}},
      {90, 200, 95, 199, 1.0f, false, sine(90 * 1470, 97, 32767)},  // ends early
      {61, 62, 61, 62, 1.0f, true, {}},
      {230, 231, 230, 230, 2.0f, false, sine(2 * 1470, 5000, 20000)},
  };
  TKAudioExporter e;
  const std::vector<int16_t> mix = Mix(clips, 240, &e);
  // Takes the click as the exporter holds it, since reading the file can drop the last few samples
  // of what was written.
  const std::vector<int16_t> whole = WholeGroupMix(clips, e.ClickSoundData(), 240);
  // Equal sizes make the index below valid for both, and the loop then names the first differing
  // value and its frame.
  ASSERT_EQ(mix.size(), whole.size());
  for (size_t i = 0; i < mix.size(); ++i) ASSERT_EQ(mix[i], whole[i]) << "value " << i << ", frame " << i / kFrame;
}

TEST_F(AudioExporterTest, EventsRunWhileMixingAndCannotStartASecondMix) {
  const std::vector<TClip> clips = {{0, 200, 0, 200, 1.0f, false, Constant(201 * 1470, 1234)}};
  TKAudioExporter e;
  // secondSave starts as true, so only a Save that really ran and was refused can make it false.
  bool ran = false, secondSave = true;
  // Queued now, so it can only run while Save processes events.
  QTimer::singleShot(0, [&] {
    ran = true;
    secondSave = e.Save();
  });
  const std::vector<int16_t> mix = Mix(clips, 200, &e);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(secondSave);
  // The refused inner call must also leave the running mix untouched.
  EXPECT_EQ(mix, WholeGroupMix(clips, {}, 200));
}

TEST_F(AudioExporterTest, AFileErrorLeavesNoFile) {
  TKAudioExporter e;
  e.SetTempPath(FDir.filePath(QStringLiteral("missing-folder/")));
  e.SetFrameEnd(10);
  // The folder does not exist, so the file cannot be created and Save has to report it.
  EXPECT_FALSE(e.Save());
  EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("missing-folder/ktmp.wav"))));
  // An old mixdown is replaced, not kept.
  TKAudioExporter f;
  // Much longer than the new mixdown, so leftover old bytes would show in the size.
  ASSERT_TRUE(WriteBytes(FDir.filePath(QStringLiteral("ktmp.wav")), QByteArray(100000, 'x')));
  Mix({}, 1, &f);
  // The header of 46 bytes and one silent frame of 2940 values, two bytes each.
  EXPECT_EQ(QFileInfo(FDir.filePath(QStringLiteral("ktmp.wav"))).size(), 46 + 5880);
}
