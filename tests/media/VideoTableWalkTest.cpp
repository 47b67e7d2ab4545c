// The video readers' own table walks on small hand-built files: ISO boxes, the RIFF "idx1" index,
// ASF objects and WebP chunks, with the variants files really have and the damage crafted files
// carry.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <vector>

#include "TestSupport.h"
#include "tests/platform/HeapProbe.h"

#include "media/UMediaBytes.h"
#include "media/UVideoReader.h"
#include "media/UVideoReaderAVI.h"
#include "media/UVideoReaderMP4.h"
#include "media/UVideoReaderWEBP.h"
#include "media/UVideoReaderWMV.h"

namespace {

// Shifting before the narrowing cast puts the most significant byte first, the order ISO boxes
// use: 25000 is 0x61A8 and comes out as 00 00 61 A8.
QByteArray BE32(uint32_t V) {
  const char b[4] = {char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
  return QByteArray(b, 4);
}
QByteArray BE64(uint64_t V) { return BE32(uint32_t(V >> 32)) + BE32(uint32_t(V)); }
// Lowest byte first, the order of RIFF, ASF and WebP. ABytes sets the field's width and higher
// bits are dropped silently, so the value must fit: LE(399, 3) gives 8F 01 00. ABytes may be 8 at
// most, since a longer shift is undefined.
QByteArray LE(uint64_t V, int ABytes) {
  QByteArray b;
  for (int i = 0; i < ABytes; ++i) b += char(V >> (8 * i));
  return b;
}

// ---- ISO boxes ----

QByteArray Box(const char* AType, const QByteArray& APayload) {
  // The size field counts its own four bytes and the four of the type, so Box("ftyp", "isom")
  // announces 12. AType must be four characters long, or the size no longer matches the bytes.
  return BE32(uint32_t(8 + APayload.size())) + AType + APayload;
}
// A 32-bit size of 1 tells a reader that the real size follows the type as 64 bits. The header
// then takes 16 bytes, so a payload of 40 announces 56.
QByteArray Box64(const char* AType, const QByteArray& APayload) {
  return BE32(1) + AType + BE64(uint64_t(16 + APayload.size())) + APayload;
}
// Full boxes put a version byte and three bytes of flags before their fields. The version decides
// how wide the time fields after it are, so it has to agree with the payload.
QByteArray Full(int AVersion, const QByteArray& APayload) { return char(AVersion) + QByteArray(3, '\0') + APayload; }

// Version 1 widens both times and the duration from 4 to 8 bytes, which moves the track id from
// offset 8 to 16 after the version and flags. A reader that ignores the version would take its id
// and picture size from the wrong place.
QByteArray Tkhd(int AVersion, uint32_t AId, uint32_t AWidth, uint32_t AHeight) {
  const QByteArray times = AVersion == 1 ? QByteArray(16, '\0') + BE32(AId) + QByteArray(4, '\0') + QByteArray(8, '\0')
                                         : QByteArray(8, '\0') + BE32(AId) + QByteArray(4, '\0') + QByteArray(4, '\0');
  // Width and height are 16.16 fixed-point numbers, so 64 pixels are stored as 0x00400000. The 36
  // bytes before them stand where the matrix goes and are mere filler.
  return Box("tkhd", Full(AVersion, times + QByteArray(16, '\0') + QByteArray(36, '\1') + BE32(AWidth << 16) +
                                        BE32(AHeight << 16)));
}
// As in Tkhd, the version moves the field that matters: the time scale follows two times of 4 or 8
// bytes each. The duration stays zero, so frame times can come from the sample tables alone.
QByteArray Mdhd(int AVersion, uint32_t ATimeScale) {
  const QByteArray payload = AVersion == 1 ? QByteArray(16, '\0') + BE32(ATimeScale) + QByteArray(8, '\0')
                                           : QByteArray(8, '\0') + BE32(ATimeScale) + QByteArray(4, '\0');
  return Box("mdhd", Full(AVersion, payload + QByteArray(4, '\0')));
}
// "stts" and "ctts" share this layout: a count, then pairs of a run length and a value for the
// samples in that run. ACount overrides the stored count without adding any pairs, which is how
// the tests make a table that claims more than it holds. A negative ACount means the true count.
QByteArray Runs(const char* AType, const std::vector<std::pair<uint32_t, int32_t>>& ARuns, int ACount = -1) {
  QByteArray p = BE32(ACount >= 0 ? uint32_t(ACount) : uint32_t(ARuns.size()));
  for (const auto& r : ARuns) p += BE32(r.first) + BE32(uint32_t(r.second));
  return Box(AType, Full(0, p));
}
// Sample numbers here are 1-based, like the frame table's own indexes. ACount lets the stored
// number of entries lie, as it does in Runs.
QByteArray Stss(const std::vector<uint32_t>& AFrames, int ACount = -1) {
  QByteArray p = BE32(ACount >= 0 ? uint32_t(ACount) : uint32_t(AFrames.size()));
  for (uint32_t f : AFrames) p += BE32(f);
  return Box("stss", Full(0, p));
}
QByteArray Stsz(uint32_t ACount) {
  // A common sample size of 0 means that a table with one size per sample follows. The sizes
  // themselves are filler; what counts for these tests is how many there are.
  return Box("stsz", Full(0, BE32(0) + BE32(ACount) + QByteArray(int(ACount) * 4, '\1')));
}

// The "hdlr" payload is all zeros, so nothing in it names a video or sound track. What tells the
// tracks apart here is the picture size in "tkhd", which is 0 x 0 for the ones without pictures.
QByteArray Trak(const QByteArray& ATkhd, const QByteArray& AMdhd, const QByteArray& AStbl) {
  return Box("trak",
             ATkhd + Box("mdia", AMdhd + Box("hdlr", Full(0, QByteArray(20, '\0'))) + Box("minf", Box("stbl", AStbl))));
}

// Five samples in decode order I P B B P with composition offsets, time scale 25000 (1000 = 40 ms):
// shown in the order 1, 3, 4, 2, 5 at 40, 80, 120, 160 and 200 ms; only the first is a key frame.
QByteArray BFrameStbl(bool AWithStss = true) {
  // Decode times are 0, 1000, 2000, 3000 and 4000. Adding the offsets 1000, 3000, 0, 0 and 1000
  // gives 1000, 4000, 2000, 3000 and 5000, so the second sample is shown fourth. The table has to
  // be sorted after the offsets are added, with the key flag moving along with its sample.
  return Runs("stts", {{5, 1000}}) + Runs("ctts", {{1, 1000}, {1, 3000}, {2, 0}, {1, 1000}}) +
         (AWithStss ? Stss({1}) : QByteArray()) + Stsz(5);
}

// ATrack 0 leaves the choice of track to the reader; another value asks for the track with that
// id. The byte source is built on AFile's own memory and is used up before this returns.
bool Walk(const QByteArray& AFile, uint32_t ATrack, TMP4FrameTable& ATable) {
  TMemoryBytes bytes(reinterpret_cast<const uint8_t*>(AFile.constData()), size_t(AFile.size()));
  return ReadMP4FrameTable(bytes, ATrack, ATable);
}

// ---- RIFF ----

QByteArray Chunk(const char* AId, const QByteArray& APayload) {
  // The size field leaves out the pad byte: "odd" is stored with size 3 but takes up 12 bytes with
  // its header. A walk that steps by the size alone lands one byte short of the next chunk.
  QByteArray c = AId + LE(uint64_t(APayload.size()), 4) + APayload;
  if (APayload.size() & 1) c += '\0';
  return c;
}

// Entries are 16 bytes: id, flags, offset and size. Offset and size are the same throughout, so
// the expected result can follow only from the id, the order and flag 0x10, which marks a key
// frame.
QByteArray Idx1Entry(const char* AId, uint32_t AFlags) { return AId + LE(AFlags, 4) + LE(4, 4) + LE(16, 4); }

// ---- ASF ----

const QByteArray kAsfHeader = QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C");
const QByteArray kAsfFileProperties = QByteArray::fromHex("A1DCAB8C47A9CF118EE400C00C205365");
const QByteArray kAsfSimpleIndex = QByteArray::fromHex("90080033B1E5CF1189F400A0C90349CB");
const QByteArray kAsfData = QByteArray::fromHex("3626B2758E66CF11A6D900AA0062CE6C");

QByteArray AsfObject(const QByteArray& AGuid, const QByteArray& APayload) {
  // An object's size includes the 16 bytes of its identifier and the 8 of the size field itself,
  // hence 24. No well-formed object is smaller, and the walk can rely on that to move forward.
  return AGuid + LE(uint64_t(24 + APayload.size()), 8) + APayload;
}
QByteArray AsfHeader(uint64_t APrerollMs) {
  // The preroll sits 56 bytes into the payload, after fields that are left zero. It is given in
  // milliseconds, unlike the index interval, which counts units of 100 ns.
  const QByteArray props =
      AsfObject(kAsfFileProperties, QByteArray(56, '\0') + LE(APrerollMs, 8) + QByteArray(20, '\0'));
  // An object of an unknown kind comes before the file properties, so the reader has to step over
  // it by its size to find the preroll. The header's object count of 2 includes it.
  const QByteArray other = AsfObject(QByteArray(16, '\x55'), QByteArray(10, '\0'));
  return AsfObject(kAsfHeader, LE(2, 4) + QByteArray(2, '\0') + other + props);
}
// AInterval is in units of 100 ns, so 10000000 is one second. The entries take 6 bytes each, a
// packet number and a packet count, and ACount can announce more of them than follow.
QByteArray AsfIndex(uint64_t AInterval, const std::vector<uint32_t>& APackets, int ACount = -1) {
  QByteArray p =
      QByteArray(16, '\0') + LE(AInterval, 8) + LE(1, 4) + LE(uint64_t(ACount >= 0 ? ACount : int(APackets.size())), 4);
  for (uint32_t packet : APackets) p += LE(packet, 4) + LE(1, 2);
  return AsfObject(kAsfSimpleIndex, p);
}

// Frame tables are 1-based and element 0 is a placeholder, so it is left out: result[0] belongs to
// frame 1.
std::vector<bool> Keys(const std::vector<TFrameMF>& AFrames) {
  std::vector<bool> k;
  for (size_t j = 1; j < AFrames.size(); ++j) k.push_back(AFrames[j].Keyframe);
  return k;
}

// ---- WebP ----

QByteArray WebPFile(const QByteArray& AChunks) {
  // The RIFF size covers the "WEBP" tag and the chunks but not the 8 bytes before them, hence the
  // 4.
  return "RIFF" + LE(uint64_t(4 + AChunks.size()), 4) + "WEBP" + AChunks;
}
// Canvas sides are stored less one in 24 bits, so 400 is written as 399 and a side of 0 cannot be
// expressed. Among the flags, 0x02 is animation, 0x10 alpha and 0x20 an ICC profile.
QByteArray Vp8x(uint8_t AFlags, int AWidth, int AHeight) {
  return Chunk("VP8X", char(AFlags) + QByteArray(3, '\0') + LE(uint64_t(AWidth - 1), 3) + LE(uint64_t(AHeight - 1), 3));
}
QByteArray Anim() { return Chunk("ANIM", LE(0xFF336699u, 4) + LE(3, 2)); }
// A frame at (X, Y) of W x H whose image is a lossless header with or without alpha.
QByteArray Anmf(int X, int Y, int W, int H, int ADuration, uint8_t AFlags, bool AAlpha) {
  // After the signature byte, the lossless header packs width less one into 14 bits, height less
  // one into the next 14 and the alpha flag into bit 28. No pixel data follows, so the table must
  // come from headers alone. The 5-byte payload gets a pad byte from Chunk.
  const QByteArray image =
      Chunk("VP8L", char(0x2f) + LE((AAlpha ? 1u << 28 : 0u) | uint32_t(W - 1) | uint32_t(H - 1) << 14, 4));
  // Offsets are stored halved, so X and Y must be even to come back unchanged: 10 and 20 are
  // written as 5 and 10. In AFlags, 0x01 clears the frame's area afterwards and 0x02 turns
  // blending off.
  return Chunk("ANMF", LE(uint64_t(X / 2), 3) + LE(uint64_t(Y / 2), 3) + LE(uint64_t(W - 1), 3) +
                           LE(uint64_t(H - 1), 3) + LE(uint64_t(ADuration), 3) + char(AFlags) + image);
}

// ---- GIF ----

// A GIF89a with one 1 x 1 frame of 100 ms on a screen of AWidth x AHeight.
QByteArray TinyGif(int AWidth, int AHeight) {
  // The declared screen takes two bytes a side and nothing else depends on it. The file stays at
  // 43 bytes whether it asks for 8 or for 19000 pixels.
  return "GIF89a" + LE(uint64_t(AWidth), 2) + LE(uint64_t(AHeight), 2) + QByteArray::fromHex("800000000000ffffff") +
         QByteArray::fromHex("21f904000a000000") + QByteArray::fromHex("2c000000000100010000") +
         QByteArray::fromHex("02024401003b");
}

bool WalkWebP(const QByteArray& AFile, TWebPFrameTable& ATable) {
  return ReadWebPFrameTable(reinterpret_cast<const uint8_t*>(AFile.constData()), size_t(AFile.size()), ATable);
}

}  // namespace

// Where the "moov" box is, the header versions, and which track carries the pictures: the table
// comes out the same, in presentation order with the key-frame flag on its own sample.
TEST(VideoTableWalk, IsoBoxesAcrossTheirVariants) {
  const QByteArray video0 = Trak(Tkhd(0, 1, 64, 48), Mdhd(0, 25000), BFrameStbl());
  const QByteArray mdat = Box("mdat", QByteArray(40, '\7'));
  // A size of 0 x 0 marks this track as having no picture. Its time scale and sample count differ
  // from the video's, so taking it by mistake would show in the checks below.
  const QByteArray sound = Trak(Tkhd(0, 1, 0, 0), Mdhd(0, 44100), Runs("stts", {{3, 1024}}) + Stsz(3));
  // A box size of 0 means "to the end of the file", so in that row "mdat" comes last. In the row
  // that asks for id 9, both tracks have a picture size; picking the first would give time scale
  // 1000 and two frames.
  struct TCase {
    const char* Name;
    QByteArray File;
    uint32_t Track;
  } cases[] = {
      {"moov first", Box("ftyp", "isom") + Box("moov", video0) + mdat, 0},
      {"moov after mdat", Box("ftyp", "isom") + mdat + Box("moov", video0), 0},
      {"64-bit mdat", Box64("mdat", QByteArray(40, '\7')) + Box("moov", video0), 0},
      {"mdat to the end", Box("moov", video0) + BE32(0) + "mdat" + QByteArray(20, '\7'), 0},
      {"headers of version 1", Box("moov", Trak(Tkhd(1, 1, 64, 48), Mdhd(1, 25000), BFrameStbl())), 0},
      {"video as third track",
       Box("moov", Box("mvhd", Full(0, QByteArray(96, '\0'))) + sound +
                       Trak(Tkhd(0, 2, 0, 0), Mdhd(0, 1000), Runs("stts", {{2, 500}}) + Stsz(2)) +
                       Trak(Tkhd(0, 3, 64, 48), Mdhd(0, 25000), BFrameStbl())),
       0},
      {"video by its track id",
       Box("moov", Trak(Tkhd(0, 7, 64, 48), Mdhd(0, 1000), Runs("stts", {{2, 500}}) + Stsz(2)) +
                       Trak(Tkhd(0, 9, 64, 48), Mdhd(0, 25000), BFrameStbl())),
       9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMP4FrameTable t;
    ASSERT_TRUE(Walk(c.File, c.Track, t));
    EXPECT_EQ(t.TimeScale, 25000u);
    // Five samples and the placeholder at index 0.
    ASSERT_EQ(t.Frames.size(), 6u);
    std::vector<int> begin, end, keyId;
    for (size_t j = 1; j < t.Frames.size(); ++j) {
      begin.push_back(t.Frames[j].BeginTimeMs);
      end.push_back(t.Frames[j].EndTimeMs);
      keyId.push_back(t.Frames[j].KeyFrameId);
    }
    EXPECT_EQ(begin, std::vector<int>({40, 80, 120, 160, 200}));
    // A frame ends one millisecond before the next begins: 80 - 1 = 79. The last has no successor
    // and ends where it begins, at 200.
    EXPECT_EQ(end, std::vector<int>({79, 119, 159, 199, 200}));
    EXPECT_EQ(Keys(t.Frames), std::vector<bool>({true, false, false, false, false}));
    // KeyFrameId is the number of the frame from which decoding has to start. With one key frame,
    // that is frame 1 for all five.
    EXPECT_EQ(keyId, std::vector<int>({1, 1, 1, 1, 1}));
    EXPECT_EQ(t.Frames[0].BeginTimeMs, -1);
  }
  // Without "stss" every frame is a key frame and starts its own group.
  TMP4FrameTable t;
  ASSERT_TRUE(Walk(Box("moov", Trak(Tkhd(0, 1, 64, 48), Mdhd(0, 25000), BFrameStbl(false))), 0, t));
  for (size_t j = 1; j < t.Frames.size(); ++j) {
    EXPECT_TRUE(t.Frames[j].Keyframe);
    EXPECT_EQ(t.Frames[j].KeyFrameId, int(j));
  }
}

// Counts and sizes are taken only as far as the bytes there bear them out.
TEST(VideoTableWalk, IsoBoxesThatDoNotFitAreRefused) {
  // Wraps a sample table in an otherwise sound file, so a refusal can be put down to the table or
  // the time scale under test.
  auto file = [](const QByteArray& AStbl, uint32_t ATimeScale = 25000) {
    return Box("moov", Trak(Tkhd(0, 1, 64, 48), Mdhd(0, ATimeScale), AStbl));
  };
  const QByteArray stts = Runs("stts", {{5, 1000}});
  // Counts have to be checked without overflow: 0x40000000 entries of 4 bytes make 2^32, which a
  // 32-bit product would wrap to 0 and let through. The run of 0xFFFFFFFF samples is cut to the
  // five that "stsz" lists. A "free" box of size 4 is smaller than its own header, so nothing
  // after it can be reached.
  struct TCase {
    const char* Name;
    QByteArray File;
    int Frames;  // -1: no table
  } cases[] = {
      {"stts count past its box", file(Runs("stts", {{5, 1000}}, 1000) + Stsz(5)), -1},
      {"ctts count past its box", file(stts + Runs("ctts", {{5, 0}}, 70000) + Stsz(5)), -1},
      {"stss count past its box", file(stts + Stss({1}, 0x40000000) + Stsz(5)), -1},
      {"stsz count past its box", file(stts + Box("stsz", Full(0, BE32(0) + BE32(1000) + BE32(1)))), -1},
      {"time scale 0", file(stts + Stsz(5), 0), -1},
      {"a box shorter than its header hides the rest", file(BE32(4) + "free" + stts + Stsz(5)), -1},
      {"a box running past its parent", Box("moov", BE32(4000) + "trak" + Tkhd(0, 1, 64, 48) + Mdhd(0, 25000) + stts),
       -1},
      {"moov running past the file", BE32(5000) + "moov" + Trak(Tkhd(0, 1, 64, 48), Mdhd(0, 1), stts), -1},
      {"a huge run bounded by the sample sizes", file(Runs("stts", {{0xFFFFFFFFu, 10}}) + Stsz(5)), 5},
      {"key frame numbers outside the table are passed over", file(stts + Stss({0, 3, 99}) + Stsz(5)), 5},
      {"no picture track", Box("moov", Trak(Tkhd(0, 1, 0, 0), Mdhd(0, 25000), stts + Stsz(5))), -1},
      {"no moov", Box("ftyp", "isom") + Box("mdat", QByteArray(30, '\0')), -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMP4FrameTable t;
    const bool ok = Walk(c.File, 0, t);
    EXPECT_EQ(ok, c.Frames >= 0);
    if (ok) {
      EXPECT_EQ(int(t.Frames.size()) - 1, c.Frames);
    } else {
      // A refusal must leave no half-built table behind.
      EXPECT_TRUE(t.Frames.empty());
    }
  }
  // Without sample sizes, a run is bounded by the file: every sample takes at least a byte.
  TMP4FrameTable t;
  const QByteArray huge = file(Runs("stts", {{0xFFFFFFFFu, 10}}));
  ASSERT_TRUE(Walk(huge, 0, t));
  // The file is 220 bytes long, so the run of over four billion samples is cut to 220 frames.
  // Without that bound the count alone would decide how much memory the table takes.
  EXPECT_EQ(int(t.Frames.size()) - 1, huge.size());
  // Key frame 3 of the table above starts the second group.
  ASSERT_TRUE(Walk(file(stts + Stss({0, 3, 99}) + Stsz(5)), 0, t));
  EXPECT_EQ(Keys(t.Frames), std::vector<bool>({false, false, true, false, false}));
  EXPECT_EQ(t.Frames[5].KeyFrameId, 3);
  // Frame 2 comes before the first key frame and still needs a starting point, so it falls back to
  // frame 1 although that one is not flagged.
  EXPECT_EQ(t.Frames[2].KeyFrameId, 1);
}

// The n-th video entry of "idx1" (of types "db" and "dc") flags frame n; odd chunks keep their pad.
TEST(VideoTableWalk, AviIndex) {
  // The "01wb" entry is sound: it has the key flag but must not use up a frame number. The
  // remaining four give true, false, true, false.
  const QByteArray index = Idx1Entry("00dc", 0x10) + Idx1Entry("01wb", 0x10) + Idx1Entry("00dc", 0) +
                           Idx1Entry("00db", 0x10) + Idx1Entry("00dc", 0);
  // The three-byte "JUNK" chunk stands before the index, so a walk that forgets its pad byte reads
  // the later headers one byte off and finds no "idx1".
  const QByteArray body = "AVI " + Chunk("LIST", "hdrlavih") + Chunk("JUNK", "odd") + Chunk("LIST", "movi12345678");
  auto riff = [](const QByteArray& ABody) -> QByteArray { return "RIFF" + LE(uint64_t(ABody.size()), 4) + ABody; };
  // The cut index announces 80 bytes but has 40: the first video entry, the sound entry and half
  // of a third. Frame 1 is therefore flagged, while the entry that would flag frame 3 is lost. A
  // RIFF file without an index ends with no key frames, a file that is not RIFF with every frame
  // flagged.
  struct TCase {
    const char* Name;
    QByteArray File;
    size_t Frames;
    std::vector<bool> Keys;
  } cases[] = {
      {"index", riff(body + Chunk("idx1", index)), 4, {true, false, true, false}},
      {"more frames than entries", riff(body + Chunk("idx1", index)), 6, {true, false, true, false, false, false}},
      {"fewer frames than entries", riff(body + Chunk("idx1", index)), 2, {true, false}},
      {"index cut by the end of the file",
       riff(body + "idx1" + LE(80, 4) + index.left(40)),
       4,
       {true, false, false, false}},
      {"no index", riff(body), 3, {false, false, false}},
      {"not RIFF", "JUNK" + body, 3, {true, true, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TFrameMF> frames(c.Frames + 1);
    TMemoryBytes bytes(reinterpret_cast<const uint8_t*>(c.File.constData()), size_t(c.File.size()));
    ReadAVIKeyFrames(bytes, 25, frames);
    EXPECT_EQ(Keys(frames), c.Keys);
  }
}

// A 60-second file at 30 frames per second with a preroll of 3000 ms and a one-second index: an entry
// whose packet changes marks the first frame of its second counted from the preroll; entries before
// the preroll and repeated packets mark nothing.
TEST(VideoTableWalk, AsfSimpleIndex) {
  std::vector<uint32_t> packets;
  // Entries 0 to 2 change packet each time, so they would mark frames if the preroll were ignored.
  // Entry 10 repeats packet 36 of entry 9 and has to be passed over.
  for (uint32_t t = 0; t < 63; ++t) packets.push_back(t < 3 ? 7 + t : t == 10 ? 9 * 4 : t * 4);
  const QByteArray data = AsfObject(kAsfData, QByteArray(50, '\0'));
  std::vector<bool> want(1800, false);
  // With a preroll of 3 seconds, entry 3 marks index 0, which is frame 1, and entry 62 marks index
  // 59 * 30 = 1770, which is frame 1771.
  for (int t = 3; t < 63; ++t)
    if (t != 10) want[size_t((t - 3) * 30)] = true;
  // Without the header object the file is not taken for ASF and all frames stay seekable. An
  // object size of 8 could never lead past its own 24-byte header, so the walk has to stop there.
  // An index claiming 100000 entries is dropped as a whole, not read as far as it goes.
  struct TCase {
    const char* Name;
    QByteArray File;
    std::vector<bool> Keys;
  } cases[] = {
      {"index", AsfHeader(3000) + data + AsfIndex(10000000, packets), want},
      {"no header object", data + AsfIndex(10000000, packets), std::vector<bool>(1800, true)},
      {"an object under 24 bytes ends the walk", AsfHeader(3000) + kAsfData + LE(8, 8) + AsfIndex(10000000, packets),
       std::vector<bool>(1800, false)},
      {"entries past their object", AsfHeader(3000) + data + AsfIndex(10000000, packets, 100000),
       std::vector<bool>(1800, false)},
      {"no index", AsfHeader(3000) + data, std::vector<bool>(1800, false)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TFrameMF> frames(1801);
    TMemoryBytes bytes(reinterpret_cast<const uint8_t*>(c.File.constData()), size_t(c.File.size()));
    ReadASFKeyFrames(bytes, 30, frames);
    EXPECT_EQ(Keys(frames), c.Keys);
  }
  // Frames 1, 31, 61, ... and the last one never (f < N).
  std::vector<TFrameMF> frames(62);
  // The table now ends at frame 61, exactly where entry 5 points: (5 - 3) * 30 + 1. Entries 6 to
  // 62 point beyond it and must not be written.
  const QByteArray file = AsfHeader(3000) + data + AsfIndex(10000000, packets);
  TMemoryBytes bytes(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()));
  ReadASFKeyFrames(bytes, 30, frames);
  EXPECT_TRUE(frames[1].Keyframe);
  EXPECT_TRUE(frames[31].Keyframe);
  EXPECT_FALSE(frames[61].Keyframe);
}

// VP8X with animation and alpha, an ICC profile, ANIM, and frames whose offsets are stored halved.
TEST(VideoTableWalk, WebPChunks) {
  const QByteArray frames = Anmf(0, 0, 400, 300, 100, 0, true) + Anmf(10, 20, 50, 30, 100, 0x01, true) +
                            Anmf(0, 0, 400, 300, 100, 0x02, true);
  TWebPFrameTable t;
  // The profile's five bytes are padded to six, so reaching ANIM depends on the pad being skipped
  // here too.
  ASSERT_TRUE(WalkWebP(WebPFile(Vp8x(0x12 | 0x20, 400, 300) + Chunk("ICCP", "abcde") + Anim() + frames), t));
  EXPECT_EQ(t.Width, 400);
  EXPECT_EQ(t.Height, 300);
  EXPECT_EQ(t.BackColor, 0xFF336699u);
  EXPECT_EQ(t.LoopCount, 3);
  // The sum of three frames of 100 ms.
  EXPECT_EQ(t.DurationMs, 300);
  ASSERT_EQ(t.Frames.size(), 4u);
  const TFrameWEBP& f2 = t.Frames[2];
  EXPECT_EQ(f2.Left, 10);
  EXPECT_EQ(f2.Top, 20);
  EXPECT_EQ(f2.Width, 50);
  EXPECT_EQ(f2.Height, 30);
  EXPECT_EQ(f2.Disposal, 1);
  EXPECT_TRUE(f2.Blend);
  EXPECT_TRUE(f2.HasAlpha);
  EXPECT_FALSE(t.Frames[3].Blend);
  EXPECT_EQ(std::vector<int>({t.Frames[1].BeginTimeMs, t.Frames[2].BeginTimeMs, t.Frames[3].BeginTimeMs}),
            std::vector<int>({0, 100, 200}));
  // Here the end is begin plus duration, 200 + 100, even for the last frame.
  EXPECT_EQ(t.Frames[3].EndTimeMs, 300);
  // Frame 2 blends over frame 1; frame 3 covers the canvas without blending and needs nothing earlier.
  EXPECT_EQ(std::vector<int>({t.Frames[1].KeyFrameId, t.Frames[2].KeyFrameId, t.Frames[3].KeyFrameId}),
            std::vector<int>({1, 1, 3}));

  // The profile is allowed between VP8X and ANIM only when flagged, yet a flagged one may be
  // absent. Frames are read up to the first chunk that is not ANMF, so the one after "EXIF" is not
  // counted. The frame at 360 with width 50 would reach 410 on a canvas of 400. For the cut file,
  // the headers take 44 bytes and the frame 38, so 70 bytes end inside it.
  struct TCase {
    const char* Name;
    QByteArray File;
    int Frames;  // -1: not valid
  } cases[] = {
      {"without the ICC flag the profile is not skipped",
       WebPFile(Vp8x(0x12, 400, 300) + Chunk("ICCP", "ab") + Anim() + frames), -1},
      {"flagged profile that is not there", WebPFile(Vp8x(0x32, 400, 300) + Anim() + frames), 3},
      {"still picture", WebPFile(Vp8x(0x10, 400, 300) + Anim() + frames), -1},
      {"no ANIM", WebPFile(Vp8x(0x12, 400, 300) + frames), -1},
      {"not VP8X first", WebPFile(Chunk("VP8L", "xxxxx") + Anim() + frames), -1},
      {"a frame off the canvas", WebPFile(Vp8x(0x12, 400, 300) + Anim() + Anmf(360, 0, 50, 30, 100, 0, false)), -1},
      {"only ANMF chunks are frames",
       WebPFile(Vp8x(0x12, 400, 300) + Anim() + frames + Chunk("EXIF", "x") + Anmf(0, 0, 8, 8, 100, 0, false)), 3},
      {"a frame running past the file",
       WebPFile(Vp8x(0x12, 400, 300) + Anim() + Anmf(0, 0, 400, 300, 100, 0, false)).left(70), -1},
      {"canvas of 20000", WebPFile(Vp8x(0x12, 20000, 300) + Anim() + frames), -1},
      {"canvas of 19000 x 19000", WebPFile(Vp8x(0x12, 19000, 19000) + Anim() + frames), -1},
      {"a side beyond the largest picture", WebPFile(Vp8x(0x12, 16385, 300) + Anim() + frames), -1},
      {"the largest side", WebPFile(Vp8x(0x12, 16384, 300) + Anim() + frames), 3},
      {"more pixels than the largest picture", WebPFile(Vp8x(0x12, 8193, 8192) + Anim() + frames), -1},
      {"as many pixels as the largest picture", WebPFile(Vp8x(0x12, 16384, 4096) + Anim() + frames), 3},
      {"no frame", WebPFile(Vp8x(0x12, 400, 300) + Anim()), -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWebPFrameTable w;
    const bool ok = WalkWebP(c.File, w);
    EXPECT_EQ(ok, c.Frames >= 0);
    if (ok) {
      EXPECT_EQ(int(w.Frames.size()) - 1, c.Frames);
    }
  }
}

// Animations of a few bytes that declare a canvas beyond the largest picture are refused before the
// canvas exists; one the program takes is given one canvas and no more.
TEST(VideoTableWalk, AnimatedCanvasesAreCheckedBeforeTheyAreMade) {
  QTemporaryDir dir;
  // The frame is tiny on purpose: a large allocation can come from the declared canvas alone.
  const QByteArray frame = Anmf(0, 0, 8, 8, 100, 0, false);
  const struct {
    const char* Name;
    const char* File;
    QByteArray Bytes;
    bool Valid;
  } rows[] = {
      {"GIF of 19000 x 19000", "big.gif", TinyGif(19000, 19000), false},
      {"GIF wider than the largest picture", "wide.gif", TinyGif(16385, 8), false},
      {"GIF of more pixels than the largest picture", "many.gif", TinyGif(8193, 8192), false},
      {"GIF of 2048 x 2048", "fair.gif", TinyGif(2048, 2048), true},
      {"WebP of 19000 x 19000", "big.webp", WebPFile(Vp8x(0x12, 19000, 19000) + Anim() + frame), false},
      {"WebP of more pixels than the largest picture", "many.webp", WebPFile(Vp8x(0x12, 8193, 8192) + Anim() + frame),
       false},
      {"WebP of 2048 x 2048", "fair.webp", WebPFile(Vp8x(0x12, 2048, 2048) + Anim() + frame), true},
  };
  // Four bytes a pixel make 16,777,216 bytes. The cast comes first so that the product is worked
  // out in 64 bits.
  const int64_t canvas = int64_t(2048) * 2048 * 4;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_LT(row.Bytes.size(), 200);
    const QString file = dir.filePath(QString::fromLatin1(row.File));
    ASSERT_TRUE(WriteBytes(file, row.Bytes));
    // Taken just before the reader is built, and compared while it is alive, so the difference is
    // what the reader holds on to once constructed.
    const int64_t before = HeapInUse();
    TVideoReaderEx ex(file);
    const int64_t kept = HeapInUse() - before;
    // A refused file still gets a reader object; it reports itself invalid and has no width.
    ASSERT_TRUE(ex.Reader());
    EXPECT_EQ(ex.IsValid(), row.Valid);
    if (row.Valid) {
      EXPECT_GE(kept, canvas);
      EXPECT_LT(kept, canvas * 3 / 2);  // one canvas, not two
    } else {
      EXPECT_EQ(ex.Reader()->Width(), 0);
      // The bound equals one canvas of 2048 x 2048. A canvas of 19000 x 19000 would need
      // 1,444,000,000 bytes, so making one even before refusing the file and keeping it would show
      // here.
      EXPECT_LT(kept, int64_t(16) << 20);
    }
  }
}
