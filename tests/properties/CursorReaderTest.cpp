// The cursor track reader: the cursor, its pointer shape and the last clicks at a media time, and
// tracks that are cut off or claim more than they hold.

#include <QtEndian>
#include <limits>

#include "TestSupport.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "properties/UCursorReader.h"

namespace {

// Tracks are little-endian whatever machine runs the test; 82 becomes the bytes 52 00 00 00 in
// hex.
QByteArray U32(uint32_t AValue) {
  QByteArray b(4, '\0');
  qToLittleEndian<uint32_t>(AValue, b.data());
  return b;
}
// The cast keeps the two's complement bits, so -1 is written as FF FF FF FF and negative counts
// and coordinates can be put into a track.
QByteArray I32(int32_t AValue) { return U32(uint32_t(AValue)); }

// The defaults agree with each other: two pixels of four bytes make a pitch of 8, and one row of
// that is the 8 bytes in Pixels. A test that changes one field has to change the others too,
// unless the mismatch is what it checks.
struct TShape {
  uint32_t Type = 82, Width = 2, Height = 1, Pitch = 8;
  int32_t HotX = 0, HotY = 0;
  QByteArray Pixels = QByteArray(8, 'p');
};

// Seven fields of four bytes make a 28-byte header, then the pixels follow. The length field is
// taken from Pixels, so it is right even when width and height are not; rows that need a false
// length spell out their bytes by hand.
QByteArray ShapeBytes(const TShape& S) {
  return U32(S.Type) + U32(S.Width) + U32(S.Height) + U32(S.Pitch) + I32(S.HotX) + I32(S.HotY) +
         U32(uint32_t(S.Pixels.size())) + S.Pixels;
}
// Five fields of four bytes, so a sample takes 20 bytes. The cuts and counts in the damaged-track
// test rely on that size.
QByteArray RecordBytes(const TCursorRecord& R) {
  return I32(R.Time) + I32(R.Position.X) + I32(R.Position.Y) + U32(R.Buttons) + I32(R.Pointer);
}
// A track in the layout the recording engine writes.
QByteArray Track(const std::vector<TShape>& AShapes, const std::vector<TCursorRecord>& ARecords) {
  // Each list is preceded by its own count. A track with neither shapes nor samples is therefore 8
  // bytes, two zero counts, and not an empty file.
  QByteArray b = I32(int32_t(AShapes.size()));
  for (const TShape& s : AShapes) b += ShapeBytes(s);
  b += I32(int32_t(ARecords.size()));
  for (const TCursorRecord& r : ARecords) b += RecordBytes(r);
  return b;
}

// The defaults are a sample with no button flags that points to shape 0, so tests about positions
// need not mention either.
TCursorRecord Sample(int32_t ATime, int32_t AX, int32_t AY, uint32_t AButtons = 0, int32_t APointer = 0) {
  TCursorRecord r;
  r.Time = ATime;
  r.Position = {AX, AY};
  r.Buttons = AButtons;
  r.Pointer = APointer;
  return r;
}

class CursorReaderTest : public TTempHomeTest {
protected:
  // Writes the track into a file of the test's home and opens it.
  bool Open(TCursorReader& AReader, const QByteArray& ABytes, int64_t AOffset = 0) {
    // Every call uses the same file name, so a second Open in a test replaces the track on disk. A
    // failed write is reported here, while the return value is only what the reader says about the
    // track.
    const QString name = Home->File(QStringLiteral("screen.qcf"));
    EXPECT_TRUE(WriteBytes(name, ABytes));
    return AReader.OpenFile(name, AOffset);
  }

  // The click times start at 0, not at -1, so an expected -1 proves that the reader wrote "no
  // click" itself.
  struct TAnswer {
    bool Found = false;
    TCursorRecord Cursor;
    TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX Pointer;
    int LeftTime = 0, RightTime = 0;
    TCursorRecord Left, Right;
  };
  // Collects the many output arguments of GetCursor in a fresh answer, so nothing from an earlier
  // query can make a later check pass.
  static TAnswer At(const TCursorReader& AReader, int ATime) {
    TAnswer a;
    a.Found = AReader.GetCursor(ATime, a.Cursor, a.Pointer, a.LeftTime, a.Left, a.RightTime, a.Right);
    return a;
  }
};

TEST_F(CursorReaderTest, PositionsAreInterpolatedBetweenSamplesOfDifferentTimes) {
  TCursorReader reader;
  ASSERT_TRUE(Open(reader, Track({}, {})));
  // A track without samples opens without an error, but there is no cursor to find at any time.
  TAnswer a = At(reader, 0);
  EXPECT_FALSE(a.Found);
  EXPECT_EQ(a.LeftTime, -1);
  EXPECT_EQ(a.RightTime, -1);
  EXPECT_EQ(reader.DurationMs(), 0);

  ASSERT_TRUE(Open(reader, Track({TShape()}, {Sample(0, 100, 100), Sample(40, 140, 60)})));
  EXPECT_EQ(reader.NrCursors(), 2);
  EXPECT_EQ(reader.DurationMs(), 40);
  // 10 ms is a quarter of the way from 0 to 40, so X is 100 + 40 / 4 = 110 and Y is 100 - 40 / 4 =
  // 90.
  a = At(reader, 10);
  EXPECT_TRUE(a.Found);
  EXPECT_EQ(a.Cursor.Position.X, 110);
  EXPECT_EQ(a.Cursor.Position.Y, 90);
  EXPECT_EQ(a.Cursor.Time, 0);  // the other fields are the earlier sample's
  // From the last sample on there is no later one to move towards, so its position holds however
  // late the time is.
  for (const int t : {40, 41, 100000}) {
    a = At(reader, t);
    EXPECT_EQ(a.Cursor.Position.X, 140) << t;
    EXPECT_EQ(a.Cursor.Position.Y, 60) << t;
    EXPECT_EQ(a.LeftTime, -1) << t;
  }
  // Truncated towards zero, also going left and up.
  ASSERT_TRUE(Open(reader, Track({}, {Sample(0, 10, -10), Sample(3, 0, 0)})));
  // The exact values are 6.67 and -6.67. Rounding to nearest would give 7 and -7, and rounding
  // down would give -7 for Y, so this pair tells truncation from both.
  a = At(reader, 1);
  EXPECT_EQ(a.Cursor.Position.X, 6);   // 10 - 3.33
  EXPECT_EQ(a.Cursor.Position.Y, -6);  // -10 + 3.33

  // Equal times: the later sample holds, nothing lies between them.
  ASSERT_TRUE(Open(reader, Track({}, {Sample(0, 0, 0), Sample(40, 140, 60), Sample(40, 200, 0), Sample(80, 0, 0)})));
  // The two samples at 40 would make a time span of zero to divide by. The neighbours show which
  // one serves each side: 20 lies halfway from 0 to 140, and 60 halfway from 200 back to 0.
  a = At(reader, 40);
  EXPECT_EQ(a.Cursor.Position.X, 200);
  a = At(reader, 60);
  EXPECT_EQ(a.Cursor.Position.X, 100);
  a = At(reader, 20);
  EXPECT_EQ(a.Cursor.Position.X, 70);

  // Extreme coordinates and times do not overflow.
  constexpr int32_t Max = std::numeric_limits<int32_t>::max(), Min = std::numeric_limits<int32_t>::min();
  // Both the time span and the coordinate span are 2^32 - 1, which does not fit in 32 signed bits.
  // Time 0 is about the middle, so both coordinates come out near 0, and the tolerance leaves room
  // for rounding.
  ASSERT_TRUE(Open(reader, Track({}, {Sample(Min, Min, Max), Sample(Max, Max, Min)})));
  a = At(reader, 0);
  EXPECT_NEAR(double(a.Cursor.Position.X), 0, 2);
  EXPECT_NEAR(double(a.Cursor.Position.Y), 0, 2);
}

TEST_F(CursorReaderTest, AClickIsReportedForAboutASecondAndNeverFromTheFirstOrLastSample) {
  std::vector<TCursorRecord> samples = {Sample(0, 0, 0), Sample(500, 50, 60, LeftClickButtons)};
  // Samples every 40 ms up to 2980 give the walk back something to step over. Their X equals their
  // time, so the click's position of 50, 60 cannot be mistaken for one of theirs.
  for (int t = 540; t <= 3000; t += 40) samples.push_back(Sample(t, t, 0));
  TCursorReader reader;
  ASSERT_TRUE(Open(reader, Track({}, samples)));
  // The sample in force is the one at 1380, and the click at 500 lies 880 ms before it, still
  // within reach.
  TAnswer a = At(reader, 1400);
  EXPECT_EQ(a.LeftTime, 500);
  EXPECT_EQ(a.Left.Position.X, 50);
  EXPECT_EQ(a.Left.Position.Y, 60);
  EXPECT_EQ(a.RightTime, -1);
  // At 1,600 ms the walk back from the sample at 1,580 stops at 540, 1,040 ms back.
  EXPECT_EQ(At(reader, 1600).LeftTime, -1);
  // A click counts from its own time on, not a millisecond earlier.
  EXPECT_EQ(At(reader, 500).LeftTime, 500);
  EXPECT_EQ(At(reader, 499).LeftTime, -1);

  // A right click the same way; at or after the last sample nothing is reported.
  samples = {Sample(0, 0, 0), Sample(100, 5, 5, RightClickButtons), Sample(200, 0, 0), Sample(300, 0, 0)};
  ASSERT_TRUE(Open(reader, Track({}, samples)));
  // The sample in force is the one at 200, so the click is found one step back. At 300 the same
  // click would be only 200 ms old, yet the last sample ends the reporting.
  EXPECT_EQ(At(reader, 250).RightTime, 100);
  EXPECT_EQ(At(reader, 250).LeftTime, -1);
  EXPECT_EQ(At(reader, 300).RightTime, -1);

  // A click as the very first sample is never reported.
  ASSERT_TRUE(Open(reader, Track({}, {Sample(0, 0, 0, LeftClickButtons), Sample(40, 0, 0), Sample(80, 0, 0)})));
  // The list of clicks and the report at a time differ here: NrClicks counts this sample, but
  // GetCursor does not return it.
  EXPECT_EQ(At(reader, 0).LeftTime, -1);
  EXPECT_EQ(At(reader, 50).LeftTime, -1);
  EXPECT_EQ(reader.NrClicks(), 1);
}

TEST_F(CursorReaderTest, OnlyExactlyTwoAndEightAreClicks) {
  // The flags are compared as a whole value, so 10, which is 2 and 8 together, and 2 or 8 with
  // higher bits set are not clicks.
  const uint32_t buttons[] = {1, 2, 3, 4, 8, 10, 2 | 0x10000, 8 | 0x780000, 0x20, 0xFFFFFFFF};
  std::vector<TCursorRecord> samples = {Sample(0, 0, 0)};
  int t = 10;
  // The time is advanced before it is used, so the first value lands at 20, the 2 at 30 and the 8
  // at 60. After the loop t is 110, the time of the last value.
  for (const uint32_t b : buttons) samples.push_back(Sample(t += 10, 0, 0, b));
  // This closing sample at 120 keeps the query at 110 away from the last sample, where no click
  // would be reported.
  samples.push_back(Sample(t + 10, 0, 0));
  TCursorReader reader;
  ASSERT_TRUE(Open(reader, Track({}, samples)));
  ASSERT_EQ(reader.NrClicks(), 2);
  EXPECT_EQ(reader.Clicks()[0].Buttons, 2u);
  EXPECT_EQ(reader.Clicks()[1].Buttons, 8u);
  EXPECT_EQ(reader.Clicks()[0].Time, 30);
  EXPECT_EQ(reader.Clicks()[1].Time, 60);
  // The newest click of each kind, not a sample with more flags after it.
  const TAnswer a = At(reader, t);
  EXPECT_EQ(a.LeftTime, 30);
  EXPECT_EQ(a.RightTime, 60);
}

TEST_F(CursorReaderTest, HiddenUnknownAndMissingShapesDrawNoPointer) {
  TShape first, second;
  // The two shapes differ in size, hot spot and pixels, so a wrong index shows up in the checks
  // below.
  first.Pixels = QByteArray(8, 'a');
  second.Width = 3;
  second.Pitch = 12;
  second.HotX = 1;
  second.HotY = -2;
  second.Pixels = QByteArray(12, 'b');
  // Indexes past the stored shapes give no pointer, and neither do -1 and -2. From -3 down, the
  // expected result is shape 0, checked at -3 and at the smallest value.
  const struct {
    int32_t Pointer;
    int Shape;  // -1: none
  } rows[] = {{0, 0},
              {1, 1},
              {2, -1},
              {1000000, -1},
              {-1, -1},
              {-2, -1},
              {-3, 0},
              {std::numeric_limits<int32_t>::max(), -1},
              {std::numeric_limits<int32_t>::min(), 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Pointer);
    TCursorReader reader;
    ASSERT_TRUE(Open(reader, Track({first, second}, {Sample(100, 7, 8, 0, row.Pointer), Sample(200, 9, 9)})));
    // Before the first sample: its position, no click.
    for (const int t : {150, 0, -5}) {
      const TAnswer a = At(reader, t);
      ASSERT_TRUE(a.Found);
      // At 150 the position is already between the two samples, so the fixed position is only
      // checked before the first one.
      if (t < 100) {
        EXPECT_EQ(a.Cursor.Position.X, 7);
        EXPECT_EQ(a.Cursor.Position.Y, 8);
        EXPECT_EQ(a.LeftTime, -1);
      }
      if (row.Shape < 0) {
        EXPECT_EQ(a.Pointer.Width, 0u);
        EXPECT_EQ(a.Pointer.Height, 0u);
        EXPECT_TRUE(a.Pointer.PointerShapeBuffer.isEmpty());
      } else {
        const TShape& s = row.Shape == 0 ? first : second;
        EXPECT_EQ(a.Pointer.Width, s.Width);
        EXPECT_EQ(a.Pointer.Pitch, s.Pitch);
        EXPECT_EQ(a.Pointer.HotSpot.X, s.HotX);
        EXPECT_EQ(a.Pointer.HotSpot.Y, s.HotY);
        EXPECT_EQ(a.Pointer.PointerShapeBuffer, s.Pixels);
        EXPECT_EQ(a.Pointer._Type, 82u);
      }
    }
  }
  // Shape 0 of a track that stored none: no pointer either.
  TCursorReader reader;
  ASSERT_TRUE(Open(reader, Track({}, {Sample(0, 1, 1, 0, 0)})));
  EXPECT_EQ(At(reader, 0).Pointer.Width, 0u);
}

// A shape whose pixels do not back its size, or larger than any pointer, stays in its place as no
// pointer: the samples and clicks of the track remain, and nothing is made for the claimed size.
TEST_F(CursorReaderTest, AShapeItsPixelsDoNotBackDrawsNoPointer) {
  // The pitch is computed in 32 bits, so a width of 0x80000000 wraps to a pitch of 0.
  auto shape = [](uint32_t AWidth, uint32_t AHeight, qsizetype ABytes) {
    TShape s;
    s.Width = AWidth;
    s.Height = AHeight;
    s.Pitch = AWidth * 4;
    s.Pixels = QByteArray(ABytes, 'p');
    return s;
  };
  // A 3 x 2 shape needs 12 * 2 = 24 bytes, so 23 is one short. The shape 1025 wide has all of its
  // 4100 bytes and fails on width alone, and 2 x 2 needs 16, leaving 4 of its 20 bytes over.
  const struct {
    const char* Name;
    TShape Shape;
    bool Drawn;
  } rows[] = {
      {"16000 x 16000 in 8 bytes", shape(16000, 16000, 8), false},
      {"one byte short", shape(3, 2, 23), false},
      {"size overflowing 32 bits", shape(0x80000000u, 2, 16), false},
      {"no width", shape(0, 4, 16), false},
      {"wider than any pointer", shape(1025, 1, 4100), false},
      {"the largest pointer", shape(1024, 2, 8192), true},
      {"pixels to spare", shape(2, 2, 20), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    // The shape under test is the second one and the first sample points to it, while the later
    // samples use the whole shape 0.
    const QByteArray track =
        Track({TShape(), row.Shape}, {Sample(0, 5, 5, 0, 1), Sample(40, 6, 6, LeftClickButtons, 0), Sample(80, 7, 7)});
    EXPECT_LT(track.size(), 16 * 1024);
    TCursorReader reader;
    ASSERT_TRUE(Open(reader, track));
    EXPECT_EQ(reader.NrCursors(), 3);
    EXPECT_EQ(reader.NrClicks(), 1);
    // A refused shape still takes up its slot; if it were dropped, the indexes stored in the
    // samples would point to the wrong shapes.
    ASSERT_EQ(reader.Pointers().size(), 2u);
    const TAnswer a = At(reader, 10);
    EXPECT_EQ(a.Cursor.Position.X, 5);
    if (row.Drawn) {
      EXPECT_EQ(a.Pointer.Width, row.Shape.Width);
      EXPECT_EQ(a.Pointer.Height, row.Shape.Height);
      EXPECT_EQ(a.Pointer.PointerShapeBuffer, row.Shape.Pixels);
    } else {
      EXPECT_EQ(a.Pointer.Width, 0u);
      EXPECT_EQ(a.Pointer.Height, 0u);
      EXPECT_TRUE(a.Pointer.PointerShapeBuffer.isEmpty());
    }
    EXPECT_EQ(At(reader, 50).Pointer.Width, 2u);  // shape 0 is whole
  }
}

TEST_F(CursorReaderTest, ADamagedTrackIsAnErrorAndLeavesTheReaderEmpty) {
  const QByteArray good = Track({TShape(), TShape()}, {Sample(0, 1, 1), Sample(40, 2, 2, LeftClickButtons)});
  // The count takes 4 bytes and each of the two shapes 28 + 8, so the shapes end at 76. The sample
  // count and two samples of 20 bytes bring the whole track to 120.
  const int shapesEnd = 4 + 2 * (28 + 8);
  // The large counts aim at size arithmetic: 107374183 samples of 20 bytes are 2147483660 bytes,
  // just past what 32 signed bits hold. The length of 9 is followed by only 8 bytes, four of
  // pixels and four of sample count.
  const struct {
    const char* Name;
    QByteArray Bytes;
  } rows[] = {
      {"empty file", QByteArray()},
      {"cut inside the shape count", good.left(3)},
      {"cut inside a shape header", good.left(4 + 28 + 8 + 10)},
      {"cut inside a shape's pixels", good.left(4 + 28 + 4)},
      {"no sample count", good.left(shapesEnd)},
      {"cut inside a sample", good.left(good.size() - 1)},
      {"cut after the first sample", good.left(shapesEnd + 4 + 20)},
      {"negative shape count", I32(-1) + I32(0)},
      {"shape count near 2^31", I32(std::numeric_limits<int32_t>::max()) + good.mid(4)},
      {"shape count 2^31 - 28", I32(std::numeric_limits<int32_t>::max() - 28) + I32(0)},
      {"shape size near 2^32",
       I32(1) + U32(82) + U32(1) + U32(1) + U32(4) + I32(0) + I32(0) + U32(0xFFFFFFFF) + QByteArray(64, 'x')},
      {"shape size one more than there is",
       I32(1) + U32(82) + U32(1) + U32(1) + U32(4) + I32(0) + I32(0) + U32(9) + QByteArray(4, 'x') + I32(0)},
      {"negative sample count", I32(0) + I32(-5)},
      {"sample count near 2^31", I32(0) + I32(std::numeric_limits<int32_t>::max()) + RecordBytes(Sample(0, 0, 0))},
      {"sample count 2^31 / 20", I32(0) + I32(107374183) + RecordBytes(Sample(0, 0, 0))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TCursorReader reader;
    ASSERT_TRUE(Open(reader, good));  // a reader that held a track lets go of it
    EXPECT_FALSE(Open(reader, row.Bytes));
    EXPECT_FALSE(reader.ErrorText.isEmpty());
    EXPECT_EQ(reader.NrCursors(), 0);
    EXPECT_TRUE(reader.Cursors().empty());
    EXPECT_TRUE(reader.Pointers().empty());
    EXPECT_EQ(reader.NrClicks(), 0);
    EXPECT_EQ(reader.DurationMs(), 0);
    EXPECT_FALSE(At(reader, 10).Found);
  }

  TCursorReader reader;
  EXPECT_FALSE(reader.OpenFile(Home->File(QStringLiteral("missing.qcf")), 0));
  EXPECT_TRUE(reader.ErrorText.contains(QStringLiteral("missing.qcf")));
  EXPECT_FALSE(Open(reader, good, good.size() + 1));  // offset past the end
  EXPECT_FALSE(Open(reader, good, -1));
  // A track further into a file, with bytes after it.
  ASSERT_TRUE(Open(reader, QByteArray(100, 'z') + good + QByteArray(7, 'z'), 100));
  EXPECT_EQ(reader.NrCursors(), 2);
  EXPECT_EQ(reader.Pointers().size(), 2u);
  EXPECT_EQ(reader.NrClicks(), 1);
  EXPECT_EQ(reader.DurationMs(), 40);
}

TEST_F(CursorReaderTest, TheTimelineSeesTheClicksOfAScreenRecordingsTrack) {
  RegisterObjectKinds();
  // Asserted first, because every check below calls through it.
  ASSERT_TRUE(EditorView.CursorClicks);
  TCursorReader reader;
  // Out of order in a damaged file: the timeline still gets them sorted.
  ASSERT_TRUE(Open(reader, Track({}, {Sample(0, 0, 0), Sample(900, 0, 0, RightClickButtons), Sample(300, 0, 0, 1),
                                      Sample(400, 0, 0, LeftClickButtons), Sample(1000, 0, 0)})));
  TKProject project;
  std::unique_ptr<TKObject> recording = CreateObjectOfType(&project, otScreenRecorder);
  ASSERT_TRUE(recording);
  EXPECT_TRUE(EditorView.CursorClicks(recording.get()).empty());  // no reader yet
  recording->CursorReader = &reader;
  // The sample at 300 has button value 1 and is no click, and 400 comes before 900 although the
  // file holds them the other way round.
  EXPECT_EQ(EditorView.CursorClicks(recording.get()), (std::vector<int32_t>{400, 900}));
  EXPECT_TRUE(EditorView.CursorClicks(nullptr).empty());
  // The reader lives on the test's stack, so the recording lets go of it before it is destroyed
  // itself.
  recording->CursorReader = nullptr;
}

}  // namespace
