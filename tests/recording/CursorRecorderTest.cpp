// The cursor track without a display: records injected through a scripted pointer and a driven clock.

#include <QFileInfo>
#include <QTemporaryDir>
#include <condition_variable>
#include <thread>

#include "properties/UCursorReader.h"
#include "recording/UCursorRecorder.h"
#include "tests/support/DrivenClock.h"
#include "tests/support/TestSupport.h"

namespace {

// A pointer that the test places and shapes by hand; with Reports, it reports movements while
// they are watched, as a display does.
class TScriptedPointer final : public IPointerSource {
public:
  std::atomic<int> X{0}, Y{0};
  std::atomic<bool> Buttons{true}, Shapes{true}, Reports{false};

  void MoveTo(int AX, int AY) {
    X = AX;
    Y = AY;
    if (FWatched) {
      FMoved = true;
      Wake();
    }
  }
  bool WatchMotion(bool AOn) override {
    if (!Reports) return false;
    FWatched = AOn;
    return true;
  }
  bool TakeMotion() override { return FMoved.exchange(false); }

  void SetShape(const TPointerImage& AImage) {
    std::lock_guard<std::mutex> lock(FLock);
    FImage = AImage;
    FSerial.store(AImage.Serial);
  }
  bool Open() override { return true; }
  void Close() override {}
  bool QueryPointer(int& AX, int& AY) override {
    AX = X;
    AY = Y;
    return true;
  }
  uint64_t CursorSerial() override { return FSerial.load(); }
  bool CursorImage(TPointerImage& AImage) override {
    std::lock_guard<std::mutex> lock(FLock);
    if (FImage.Width <= 0) return false;
    AImage = FImage;
    return true;
  }
  bool WaitInput(int ATimeoutMs, std::vector<uint32_t>&) override {
    std::unique_lock<std::mutex> lock(FLock);
    FWoken.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [this] { return FWake; });
    FWake = false;
    return true;
  }
  void Wake() override {
    std::lock_guard<std::mutex> lock(FLock);
    FWake = true;
    FWoken.notify_all();
  }
  bool HasButtons() const override { return Buttons; }
  bool HasShapes() const override { return Shapes; }
  bool Lost() const override { return false; }

private:
  std::mutex FLock;
  std::condition_variable FWoken;
  bool FWake = false;
  TPointerImage FImage;
  std::atomic<uint64_t> FSerial{0};
  std::atomic<bool> FWatched{false}, FMoved{false};
};

TPointerImage SolidShape(uint64_t ASerial, int AW, int AH, int AHotX, int AHotY, uchar AValue) {
  TPointerImage image;
  image.Serial = ASerial;
  image.Width = AW;
  image.Height = AH;
  image.HotX = AHotX;
  image.HotY = AHotY;
  image.Pixels = QByteArray(qsizetype(AW) * AH * 4, char(AValue));
  return image;
}

TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX ColorShape(uint32_t AType, int AW, int AH, uchar AValue) {
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX s;
  s._Type = AType;
  s.Width = uint32_t(AW);
  s.Height = uint32_t(AH);
  s.Pitch = uint32_t(AW) * 4;
  s.HotSpot = {1, 2};
  s.PointerShapeBufferSize = uint32_t(AW * AH * 4);
  s.PointerShapeBuffer = QByteArray(AW * AH * 4, char(AValue));
  return s;
}

class CursorRecorderTest : public ::testing::Test {
protected:
  // A track whose thread never runs: records come from ReceiveCursorInput on the test's thread.
  std::unique_ptr<TCursorRecorderThread> Make(const QString& AName = QString(), TPoint AOrigin = {}) {
    auto pointer = std::make_unique<TScriptedPointer>();
    Pointer = pointer.get();
    auto track = std::make_unique<TCursorRecorderThread>(AOrigin, AName, 30, 0, std::move(pointer));
    track->SetStartTime(1000);
    track->StartRecording();
    return track;
  }
  // One record at recording time ATime (clock 1000 + ATime) at (AX, AY).
  void Add(TCursorRecorderThread& ATrack, int ATime, int AX, int AY, uint32_t AButtons = 0x40) {
    Clock.Set(1000 + ATime);
    Pointer->X = AX;
    Pointer->Y = AY;
    ATrack.ReceiveCursorInput(AButtons);
  }
  QString Path(const QString& AName) const { return Dir.path() + QLatin1Char('/') + AName; }

  TDrivenClock Clock{0};
  TScriptedPointer* Pointer = nullptr;
  QTemporaryDir Dir;
};

}  // namespace

TEST(CursorSamplingTest, IntervalIsTheFramePeriodLessFiveAndAtLeastOne) {
  const std::pair<int, int> cases[] = {{30, 28}, {25, 35}, {60, 11}, {0, 30}, {-5, 30}, {199, 1}, {200, 1}, {1000, 1}};
  for (const auto& [fps, interval] : cases) {
    SCOPED_TRACE(fps);
    EXPECT_EQ(CursorSamplingIntervalMs(fps), interval);
  }
}

TEST_F(CursorRecorderTest, GetCursorSearchesAndInterpolates) {
  auto track = Make();
  TCursorRecord cursor, lc, rc;
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX pointer;

  // Nothing with fewer than two records: hidden pointer, no clicks, the cursor untouched.
  for (int records = 0; records < 2; ++records) {
    SCOPED_TRACE(records);
    if (records == 1) Add(*track, 0, 0, 0);
    cursor.Time = 777;
    pointer.Width = 5;
    EXPECT_FALSE(track->GetCursor(0, cursor, pointer, lc, rc));
    EXPECT_EQ(cursor.Time, 777);
    EXPECT_EQ(pointer.Width, 0u);
    EXPECT_EQ(lc.Time, -1);
    EXPECT_EQ(rc.Time, -1);
  }
  Add(*track, 100, 100, 50, LeftClickButtons);
  Add(*track, 200, 300, 50);
  Add(*track, 300, 300, 250, RightClickButtons);
  Add(*track, 400, -10, 260);
  Add(*track, 500, 7, -21);
  ASSERT_EQ(track->NrCursors(), 6);

  // One call after another, as the compositing thread makes them: the search goes on from where the
  // last one stopped, interpolates once it has moved past the first record, and a time earlier than
  // the last one found gives the last record.
  struct TCase {
    int Time;
    int X, Y;
    int RecordTime;
  };
  const TCase calls[] = {
      {50, 0, 0, 0},         // first record, not interpolated yet
      {150, 100, 50, 100},   // found from the first record: taken as it is
      {150, 200, 50, 100},   // halfway to (300, 50)
      {250, 300, 150, 200},  //
      {333, 198, 253, 300},  // (300, 250) → (−10, 260): 300 + trunc(33 × −310 / 100)
      {480, 3, 36, 400},     // (−10, 260) → (7, −21): 260 + trunc(−224.8), towards zero
      {600, 7, -21, 500},    // after the last record
      {120, 7, -21, 500},    // earlier than the last found: the last record
      {130, 7, -21, 500},    // and the search now starts at the end
  };
  for (const TCase& c : calls) {
    SCOPED_TRACE(c.Time);
    ASSERT_TRUE(track->GetCursor(c.Time, cursor, pointer, lc, rc));
    EXPECT_EQ(cursor.Time, c.RecordTime);
    EXPECT_EQ(cursor.Position.X, c.X);
    EXPECT_EQ(cursor.Position.Y, c.Y);
    EXPECT_EQ(lc.Time, 100);
    EXPECT_EQ(lc.Position.X, 100);
    EXPECT_EQ(lc.Buttons, 0u);
    EXPECT_EQ(rc.Time, 300);
    EXPECT_EQ(rc.Position.Y, 250);
    EXPECT_EQ(pointer.Width, 0u);  // no shape known
    EXPECT_EQ(cursor.Pointer, -1);
  }
}

TEST_F(CursorRecorderTest, GetCursorBeforeAnyClickAndWithShapes) {
  auto track = Make();
  Add(*track, 0, 1, 1);
  Add(*track, 10, 2, 2);
  TCursorRecord cursor, lc, rc;
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX pointer;
  ASSERT_TRUE(track->GetCursor(5, cursor, pointer, lc, rc));
  EXPECT_EQ(lc.Time, -1000);
  EXPECT_EQ(rc.Time, -1000);
  // Records taken before any shape was known (−1) show the first shape once one exists.
  track->AddPointerWin8(ColorShape(2, 3, 3, 9));
  ASSERT_TRUE(track->GetCursor(5, cursor, pointer, lc, rc));
  EXPECT_EQ(cursor.Pointer, 0);
  EXPECT_EQ(pointer.Width, 3u);
  EXPECT_EQ(pointer._Type, 82u);
  Add(*track, 20, 3, 3);
  track->AddPointerWin8(ColorShape(2, 4, 4, 7));
  Add(*track, 30, 4, 4);
  ASSERT_TRUE(track->GetCursor(25, cursor, pointer, lc, rc));
  EXPECT_EQ(cursor.Pointer, 0);
  EXPECT_EQ(pointer.Width, 3u);
  ASSERT_TRUE(track->GetCursor(35, cursor, pointer, lc, rc));
  EXPECT_EQ(cursor.Pointer, 1);
  EXPECT_EQ(pointer.Width, 4u);
}

// The track answers at every length, also where the array is full or nearly so (999 and 1,000 records
// of a first capacity of 1,000), so the pointer and the clicks never drop out for a sample.
TEST_F(CursorRecorderTest, GetCursorAnswersAtEveryLengthAndTheArrayGrows) {
  auto track = Make();
  TCursorRecord cursor, lc, rc;
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX pointer;
  for (int i = 0; i < 2100; ++i) {
    Add(*track, i * 10, i, -i);
    if (i < 1) continue;
    ASSERT_TRUE(track->GetCursor(i * 10, cursor, pointer, lc, rc)) << i + 1 << " records";
    ASSERT_EQ(cursor.Position.X, i);
  }
  EXPECT_EQ(track->NrCursors(), 2100);
}

TEST_F(CursorRecorderTest, ButtonWordsAndWhatIsLogged) {
  auto track = Make(Path(QStringLiteral("buttons")), {100, 200});
  Pointer->X = 50;
  Pointer->Y = 20;
  Add(*track, 0, 50, 20, 0x1);
  Add(*track, 5, 50, 20, 0x2);
  Add(*track, 6, 50, 20, 0x0078 << 16);        // wheel data alone
  Add(*track, 7, 50, 20, 0x0078 << 16 | 0x4);  // a flag with wheel data: the whole word
  Add(*track, 8, 50, 20, 0x8 | 0x10);          // several flags at once
  Add(*track, 9, 50, 20, 0x400);               // no transition flag
  track->StopRecording();
  Add(*track, 10, 50, 20, 0x1);  // not recording
  track->StartRecording();
  track->TerminateAndWait();
  Add(*track, 11, 50, 20, 0x1);  // terminated

  // Logged: the two transitions, the flag with wheel data and the two flags at once.
  EXPECT_EQ(track->NrCursors(), 4);
  TCursorRecord cursor, lc, rc;
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX pointer;
  ASSERT_TRUE(track->GetCursor(8, cursor, pointer, lc, rc));
  EXPECT_EQ(cursor.Buttons, 0x18u);
  EXPECT_EQ(cursor.Position.X, -50);
  EXPECT_EQ(cursor.Position.Y, -180);
  EXPECT_EQ(lc.Time, 5);
  EXPECT_EQ(rc.Time, -1000);  // 0x18 is not exactly a right click
}

TEST_F(CursorRecorderTest, FilesOfTracksThatRanAndDidNot) {
  TCursorReader reader;
  {
    // No name: no file at all.
    auto track = Make(QString());
    track->Start();
    track->TerminateAndWait();
    EXPECT_EQ(track->Status(), 9);
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());
  }
  {
    // A named track that never recorded: shape count 0 and record count 0.
    auto track = Make(Path(QStringLiteral("idle")));
    track->StopRecording();
    track->Start();
    track->TerminateAndWait();
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("idle.qcf"))).size(), 8);
    EXPECT_TRUE(reader.OpenFile(Path(QStringLiteral("idle.qcf")), 0));
    EXPECT_EQ(reader.NrCursors(), 0);
    EXPECT_EQ(track->GetStatus(), QStringLiteral("11109"));
  }
  {
    // A display without raw button events or without shapes: the status says so.
    auto track = Make(QString());
    Pointer->Buttons = false;
    Pointer->Shapes = false;
    EXPECT_EQ(track->GetStatus(), QStringLiteral("00010"));
    track->Start();
    EXPECT_TRUE(WaitUntil([&] { return track->Status() >= 3; }));
    EXPECT_EQ(track->GetStatus(), QStringLiteral("10013 no XInput2 no XFixes"));
    track->TerminateAndWait();
  }
  {
    // Two shapes and three records: 4 + (28 + S1) + (28 + S2) + 4 + 3 × 20 bytes; a shape larger than
    // 128 × 128 is stored whole.
    auto track = Make(Path(QStringLiteral("shapes")), {10, 10});
    Pointer->SetShape(SolidShape(7, 200, 150, 100, 75, 0x80));
    Add(*track, 0, 0, 0);
    Pointer->SetShape(SolidShape(8, 16, 16, 1, 1, 0xFF));
    Add(*track, 10, 5, 5, LeftClickButtons);
    Pointer->SetShape(SolidShape(7, 200, 150, 100, 75, 0x80));
    Add(*track, 20, 9, 9);
    track->StopRecording();
    track->Start();
    track->TerminateAndWait();
    const QString file = Path(QStringLiteral("shapes.qcf"));
    const qint64 s1 = 200 * 150 * 4, s2 = 16 * 16 * 4;
    EXPECT_EQ(QFileInfo(file).size(), 4 + (28 + s1) + (28 + s2) + 4 + 3 * 20);
    ASSERT_TRUE(reader.OpenFile(file, 0)) << qPrintable(reader.ErrorText);
    ASSERT_EQ(reader.Pointers().size(), 2u);
    const auto& big = reader.Pointers()[0];
    EXPECT_EQ(big._Type, 82u);
    EXPECT_EQ(big.Width, 200u);
    EXPECT_EQ(big.Height, 150u);
    EXPECT_EQ(big.Pitch, 800u);
    EXPECT_EQ(big.HotSpot.X, 100);
    EXPECT_EQ(big.PointerShapeBufferSize, uint32_t(s1));
    EXPECT_EQ(big.PointerShapeBuffer, QByteArray(s1, char(0x80)));
    ASSERT_EQ(reader.NrCursors(), 3);
    const int pointers[] = {0, 1, 0};
    const int xs[] = {-10, -5, -1};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(reader.Cursors()[size_t(i)].Pointer, pointers[i]);
      EXPECT_EQ(reader.Cursors()[size_t(i)].Position.X, xs[i]);
      EXPECT_EQ(reader.Cursors()[size_t(i)].Time, i * 10);
    }
    EXPECT_EQ(reader.NrClicks(), 1);
    EXPECT_EQ(reader.DurationMs(), 20);
  }
}

TEST_F(CursorRecorderTest, DuplicationShapesAreConvertedAndStoredOnce) {
  // A monochrome 8 × 2 shape: AND mask rows then XOR mask rows, one bit per pixel from the top bit.
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX mono;
  mono._Type = 1;
  mono.Width = 4;
  mono.Height = 4;  // two rows of AND, two of XOR
  mono.Pitch = 2;   // padded rows
  mono.HotSpot = {2, 1};
  // Row 0: AND 0011…, XOR 0101…; row 1: AND 1111, XOR 0000.
  mono.PointerShapeBuffer = QByteArray::fromHex(
      "30ff"
      "f0ff"
      "50ff"
      "00ff");
  mono.PointerShapeBufferSize = 8;
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX shape;
  ASSERT_TRUE(ConvertDuplicationPointer(mono, shape));
  EXPECT_EQ(shape._Type, 81u);
  EXPECT_EQ(shape.Width, 4u);
  EXPECT_EQ(shape.Height, 2u);
  EXPECT_EQ(shape.Pitch, 16u);
  EXPECT_EQ(shape.PointerShapeBufferSize, 32u);
  EXPECT_EQ(shape.HotSpot.X, 2);
  // AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 0 transparent, AND 1 XOR 1 black; row 1 transparent.
  EXPECT_EQ(shape.PointerShapeBuffer.toHex(), QByteArray("000000ff"
                                                         "ffffffff"
                                                         "00000000"
                                                         "000000ff"
                                                         "00000000"
                                                         "00000000"
                                                         "00000000"
                                                         "00000000"));

  // Sizes that do not fit the bytes are refused.
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX bad = mono;
  bad.Pitch = 0;
  EXPECT_FALSE(ConvertDuplicationPointer(bad, shape));
  bad = ColorShape(2, 4, 4, 1);
  bad.PointerShapeBufferSize = 65;
  EXPECT_FALSE(ConvertDuplicationPointer(bad, shape));

  auto track = Make(Path(QStringLiteral("dup")));
  track->AddPointerWin8(ColorShape(2, 4, 4, 1));
  track->AddPointerWin8(ColorShape(4, 4, 4, 1));  // masked colour: another kind
  track->AddPointerWin8(ColorShape(2, 4, 4, 1));  // the first again
  track->AddPointerWin8(mono);
  track->AddPointerWin8(mono);
  EXPECT_EQ(track->NrPointers(), 3);
  Add(*track, 0, 0, 0);
  track->AddPointerWin8(ColorShape(4, 4, 4, 1));
  Add(*track, 10, 0, 0);
  track->StopRecording();
  track->Start();
  track->TerminateAndWait();
  TCursorReader reader;
  ASSERT_TRUE(reader.OpenFile(Path(QStringLiteral("dup.qcf")), 0));
  ASSERT_EQ(reader.Pointers().size(), 3u);
  EXPECT_EQ(reader.Pointers()[0]._Type, 82u);
  EXPECT_EQ(reader.Pointers()[1]._Type, 84u);
  EXPECT_EQ(reader.Pointers()[2]._Type, 81u);
  EXPECT_EQ(reader.Cursors()[0].Pointer, 2);
  EXPECT_EQ(reader.Cursors()[1].Pointer, 1);
}

// Samples, button events and shapes arrive from three threads while a fourth asks: every record and
// every shape is kept, in time order, and the array grows past its first thousand.
TEST_F(CursorRecorderTest, ThreeThreadsAddWhileAFourthAsks) {
  SetMonotonicClock(nullptr);  // the real clock: the thread samples every millisecond
  auto pointer = std::make_unique<TScriptedPointer>();
  Pointer = pointer.get();
  auto track =
      std::make_unique<TCursorRecorderThread>(TPoint{}, Path(QStringLiteral("busy")), 1000, 0, std::move(pointer));
  track->SetStartTime(MonotonicMs());
  track->StartRecording();
  track->Start();
  constexpr int kButtons = 1500, kShapes = 200;
  std::atomic<bool> done{false};
  std::thread buttons([&] {
    for (int i = 0; i < kButtons; ++i) track->ReceiveCursorInput(i % 2 ? 0x2 : 0x1);
  });
  std::thread shapes([&] {
    for (int i = 0; i < kShapes; ++i) {
      TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX s = ColorShape(2, 2, 2, 0);
      s.PointerShapeBuffer[0] = char(i);
      s.PointerShapeBuffer[1] = char(i >> 8);
      track->AddPointerWin8(s);
      track->AddPointerWin8(s);
    }
  });
  std::thread mover([&] {
    for (int i = 0; !done; ++i) {
      Pointer->X = i;
      std::this_thread::yield();
    }
  });
  std::atomic<int> answers{0};
  std::thread reader([&] {
    TCursorRecord cursor, lc, rc;
    TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX p;
    for (int t = 0; !done; ++t)
      if (track->GetCursor(t % 5000, cursor, p, lc, rc)) ++answers;
  });
  buttons.join();
  shapes.join();
  // And some samples after the last button.
  const int after = track->NrCursors() + 3;
  EXPECT_TRUE(WaitUntil([&] { return track->NrCursors() >= after; }));
  // The asking thread may only now have been given a core.
  EXPECT_TRUE(WaitUntil([&] { return answers.load() > 0; }));
  done = true;
  mover.join();
  reader.join();
  track->StopRecording();
  track->TerminateAndWait();
  TCursorReader file;
  ASSERT_TRUE(file.OpenFile(Path(QStringLiteral("busy.qcf")), 0)) << qPrintable(file.ErrorText);
  EXPECT_EQ(int(file.Pointers().size()), kShapes);
  int downs = 0, ups = 0, samples = 0;
  int32_t last = 0;
  for (const TCursorRecord& r : file.Cursors()) {
    downs += r.Buttons == 1;
    ups += r.Buttons == 2;
    samples += r.Buttons == 0;
    EXPECT_GE(r.Time, last);
    last = r.Time;
    EXPECT_LT(r.Pointer, kShapes);
  }
  EXPECT_EQ(downs, kButtons / 2);
  EXPECT_EQ(ups, kButtons / 2);
  EXPECT_GE(samples, 3);
  EXPECT_GT(file.NrCursors(), 1000);
  EXPECT_EQ(file.NrCursors(), downs + ups + samples);
}

TEST_F(CursorRecorderTest, FirstRecordIsTimeZeroWhateverTheStartTime) {
  auto track = Make();
  track->SetStartTime(400);
  track->SetTotalPause(100);
  Add(*track, 0, 1, 1);   // clock 1000
  Add(*track, 10, 2, 2);  // clock 1010: 1010 − 400 − 100
  TCursorRecord cursor, lc, rc;
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX pointer;
  ASSERT_TRUE(track->GetCursor(0, cursor, pointer, lc, rc));
  EXPECT_EQ(cursor.Time, 0);
  ASSERT_TRUE(track->GetCursor(600, cursor, pointer, lc, rc));
  EXPECT_EQ(cursor.Time, 510);
}

// The same script with a pointer that reports its movements and with one that does not: a still
// pointer, a click while it stands still, then moves between two samples. Where movements are
// reported the thread stops asking once two samples agree, and the samples of the still pointer are
// there as soon as the clock has passed them; the track, in memory and in the file, is the same.
TEST(CursorStillTest, AStillPointerIsCountedNotAskedAndTheTrackStaysTheSame) {
  QTemporaryDir dir;
  std::vector<std::vector<TCursorRecord>> tracks;
  for (const bool reports : {true, false}) {
    SCOPED_TRACE(reports ? "reports movements" : "reports nothing");
    TDrivenClock clock(1000);
    auto source = std::make_unique<TScriptedPointer>();
    TScriptedPointer& pointer = *source;
    pointer.Reports = reports;
    pointer.X = 10;
    pointer.Y = 10;
    const QString name = dir.filePath(reports ? QStringLiteral("reports") : QStringLiteral("plain"));
    TCursorRecorderThread track({0, 0}, name, 30, 0, std::move(source));
    track.SetStartTime(1000);
    track.StartRecording();
    track.Start();
    int records = 1;
    ASSERT_TRUE(WaitUntil([&] { return track.NrCursors() >= records; }));
    auto samples = [&](int ACount) {
      for (int i = 0; i < ACount; ++i) {
        clock.Advance(28);
        ++records;
        ASSERT_TRUE(WaitUntil([&] { return track.NrCursors() >= records; })) << records;
      }
    };
    ASSERT_NO_FATAL_FAILURE(samples(1));
    if (reports) {
      // Two samples agree: no more asking. Ten intervals later the ten samples are there at once.
      ASSERT_TRUE(WaitUntil([&] { return track.Still(); }));
      clock.Advance(280);
      records += 10;
      EXPECT_EQ(track.NrCursors(), records);
    } else {
      ASSERT_NO_FATAL_FAILURE(samples(10));
      EXPECT_FALSE(track.Still());
    }
    track.ReceiveCursorInput(1);
    track.ReceiveCursorInput(2);
    records += 2;
    ASSERT_NO_FATAL_FAILURE(samples(3));
    // A move between two samples shows at the next one.
    pointer.MoveTo(40, 20);
    ASSERT_TRUE(WaitUntil([&] { return !track.Still(); }));
    ASSERT_NO_FATAL_FAILURE(samples(1));
    pointer.MoveTo(50, 25);
    ASSERT_NO_FATAL_FAILURE(samples(1));
    track.StopRecording();
    track.TerminateAndWait();
    EXPECT_EQ(track.NrCursors(), records);

    TCursorReader reader;
    ASSERT_TRUE(reader.OpenFile(name + QStringLiteral(".qcf"), 0)) << qPrintable(reader.ErrorText);
    ASSERT_EQ(reader.NrCursors(), records);
    std::vector<TCursorRecord> t(reader.Cursors().begin(), reader.Cursors().begin() + records);
    int32_t sampled = -28;
    for (const TCursorRecord& r : t) {
      SCOPED_TRACE(r.Time);
      if (r.Buttons == 0) {
        EXPECT_EQ(r.Time, sampled + 28);
        sampled = r.Time;
      }
      // Samples 0 to 14 where it stood, the click after sample 11, the moves before 15 and 16.
      const bool moved = r.Time > 14 * 28;
      EXPECT_EQ(r.Position.X, moved ? (r.Time > 15 * 28 ? 50 : 40) : 10);
    }
    EXPECT_EQ(t[12].Buttons, 1u);
    EXPECT_EQ(t[13].Buttons, 2u);
    tracks.push_back(std::move(t));
  }
  ASSERT_EQ(tracks[0].size(), tracks[1].size());
  for (size_t i = 0; i < tracks[0].size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tracks[0][i].Time, tracks[1][i].Time);
    EXPECT_EQ(tracks[0][i].Position.X, tracks[1][i].Position.X);
    EXPECT_EQ(tracks[0][i].Position.Y, tracks[1][i].Position.Y);
    EXPECT_EQ(tracks[0][i].Buttons, tracks[1][i].Buttons);
    EXPECT_EQ(tracks[0][i].Pointer, tracks[1][i].Pointer);
  }
}
