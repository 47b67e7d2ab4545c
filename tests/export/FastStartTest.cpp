// The fast-start rewrite: an MP4 of the program's encoder comes out with its index first and every
// packet where the index says; every file it cannot shift exactly stays byte for byte as it was, and
// a failing write never loses the video.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <functional>
#include <sys/stat.h>

#include "../platform/media/MediaFixtures.h"
#include "../platform/media/MediaReadBack.h"
#include "ExportFixture.h"
#include "export/UKEncoderTest.h"
#include "export/UKFastStart.h"
#include "platform/SafeFile.h"
#include "tests/platform/HeapProbe.h"

namespace {

QByteArray Be32(uint32_t AValue) {
  char b[4];
  qToBigEndian<quint32>(AValue, b);
  return QByteArray(b, 4);
}

QByteArray Box(const char* AType, const QByteArray& APayload) {
  return Be32(uint32_t(8 + APayload.size())) + QByteArray(AType, 4) + APayload;
}

QByteArray Stco(const std::vector<uint32_t>& AEntries, int64_t ACount = -1) {
  QByteArray p = Be32(0) + Be32(uint32_t(ACount >= 0 ? ACount : int64_t(AEntries.size())));
  for (uint32_t e : AEntries) p += Be32(e);
  return Box("stco", p);
}

QByteArray Moov(const QByteArray& AStbl) {
  return Box("moov", Box("mvhd", QByteArray(100, '\0')) +
                         Box("trak", Box("tkhd", QByteArray(84, '\0')) +
                                         Box("mdia", Box("minf", Box("stbl", Box("stsd", QByteArray(8, '\0')) + AStbl)))));
}

const QByteArray kFtyp = Box("ftyp", QByteArray("isom\0\0\0\0isom", 12));
const QByteArray kFree = Box("free", {});
const QByteArray kData = QByteArray("0123456789abcdefghijklmnopqrstuvABCDEFGHIJKLMNOPQRSTUV");
// Where the data lies in ftyp, free, mdat: its first byte and one in the middle.
const uint32_t kChunk1 = uint32_t(kFtyp.size() + kFree.size() + 8);
const uint32_t kChunk2 = kChunk1 + 20;

QByteArray Plain(const QByteArray& AStbl) { return kFtyp + kFree + Box("mdat", kData) + Moov(AStbl); }

struct TTopBox {
  QByteArray Type;
  int64_t Start = 0, Size = 0;
};

std::vector<TTopBox> TopBoxes(const QByteArray& AFile) {
  std::vector<TTopBox> boxes;
  int64_t pos = 0;
  while (pos + 8 <= AFile.size()) {
    const int64_t size = qFromBigEndian<quint32>(AFile.constData() + pos);
    if (size < 8) break;
    boxes.push_back({AFile.mid(pos + 4, 4), pos, size});
    pos += size;
  }
  return boxes;
}

QByteArray TypesOf(const QByteArray& AFile) {
  QByteArray t;
  for (const TTopBox& b : TopBoxes(AFile)) t += (t.isEmpty() ? "" : ",") + b.Type;
  return t;
}

// Every chunk offset of every "stco" under moov/trak/mdia/minf/stbl, in file order.
std::vector<uint32_t> ChunkOffsets(const QByteArray& AFile) {
  std::vector<uint32_t> offsets;
  std::function<void(int64_t, int64_t)> walk = [&](int64_t AFrom, int64_t ATo) {
    for (int64_t pos = AFrom; pos + 8 <= ATo;) {
      const int64_t size = qFromBigEndian<quint32>(AFile.constData() + pos);
      const QByteArray type = AFile.mid(pos + 4, 4);
      if (size < 8) return;
      if (type == "trak" || type == "mdia" || type == "minf" || type == "stbl") walk(pos + 8, pos + size);
      if (type == "stco") {
        const uint32_t n = qFromBigEndian<quint32>(AFile.constData() + pos + 12);
        for (uint32_t i = 0; i < n; ++i) offsets.push_back(qFromBigEndian<quint32>(AFile.constData() + pos + 16 + i * 4));
      }
      pos += size;
    }
  };
  for (const TTopBox& b : TopBoxes(AFile))
    if (b.Type == "moov") walk(b.Start + 8, b.Start + b.Size);
  return offsets;
}

struct TPacket {
  int Stream = 0;
  int64_t Pts = 0, Dts = 0;
  int Flags = 0;
  QByteArray Data;
  friend bool operator==(const TPacket&, const TPacket&) = default;
};

std::vector<TPacket> Packets(const QString& AFileName) {
  std::vector<TPacket> packets;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, AFileName.toUtf8().constData(), nullptr, nullptr) < 0) return packets;
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(fmt, pkt) >= 0) {
    packets.push_back({pkt->stream_index, pkt->pts, pkt->dts, pkt->flags,
                       QByteArray(reinterpret_cast<const char*>(pkt->data), pkt->size)});
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return packets;
}

// The descriptors of this process open on files under AFolder, deleted ones included.
QStringList OpenFilesUnder(const QString& AFolder) {
  QStringList open;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
    const QString target = QFile::symLinkTarget(fds.filePath(fd));
    if (target.startsWith(QDir(AFolder).absolutePath())) open << target;
  }
  return open;
}

class FastStartTest : public TExportTest {
protected:
  QString Folder() const { return Home->File(QStringLiteral("work/")); }
  QString Clip() const { return Folder() + QStringLiteral("clip.mp4"); }
  void SetUp() override {
    TExportTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(Folder()));
  }
  // Only the file itself (and a stale "tmp.mp4" where the test put one) is left in the folder.
  QStringList FolderFiles() const { return QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

  // Two seconds of video and sound from the program's H.264 encoder.
  void EncodeClip() {
    std::unique_ptr<TMFEncoder> encoder = CreateExportEncoder(efMP4H264Software);
    ASSERT_NE(encoder, nullptr);
    encoder->SetParams(160, 120, 30, 80, true, 44100, 16000, Folder() + QStringLiteral("clip"));
    ASSERT_EQ(encoder->StartEncode(), S_OK);
    const std::vector<int16_t> tone = Tone(44100 * 2, 44100, 440);
    for (int i = 0; i < 60; ++i) {
      const std::vector<uint8_t> frame = fixtures::IndexPicture(160, 120, i);
      ASSERT_EQ(encoder->AddVideoFrame(frame.data()), S_OK);
      std::vector<int16_t> stereo;
      for (int s = i * 1470; s < (i + 1) * 1470; ++s) stereo.insert(stereo.end(), {tone[size_t(s)], tone[size_t(s)]});
      ASSERT_EQ(encoder->AddAudioSamples(reinterpret_cast<const uint8_t*>(stereo.data()), 1470), S_OK);
    }
    ASSERT_EQ(encoder->StopEncode(), S_OK);
  }
};

}  // namespace

TEST_F(FastStartTest, TheEncodersMp4GetsItsIndexFirstWithEveryPacketWhereItSays) {
  ASSERT_NO_FATAL_FAILURE(EncodeClip());
  const QByteArray before = ReadBytes(Clip());
  ASSERT_EQ(TypesOf(before), "ftyp,free,mdat,moov");
  const std::vector<TPacket> packets = Packets(Clip());
  ASSERT_EQ(ProbeMedia(Clip()).Streams.size(), 2u);
  ASSERT_GT(packets.size(), 60u);
  // A stale temporary file of an earlier run is neither used nor lost.
  ASSERT_TRUE(WriteBytes(Folder() + QStringLiteral("tmp.mp4"), "stale"));

  EXPECT_EQ(MakeFastStartMp4(Folder(), QStringLiteral("clip.mp4")), QString());

  const QByteArray after = ReadBytes(Clip());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(TypesOf(after), "ftyp,moov,free,mdat");
  const std::vector<TTopBox> old = TopBoxes(before);
  const int64_t moovSize = old[3].Size;
  const std::vector<uint32_t> was = ChunkOffsets(before), is = ChunkOffsets(after);
  ASSERT_EQ(is.size(), was.size());
  ASSERT_GE(was.size(), 2u);  // both tracks
  for (size_t i = 0; i < was.size(); ++i) EXPECT_EQ(is[i], was[i] + moovSize) << i;
  EXPECT_EQ(Packets(Clip()), packets);
  EXPECT_EQ(FolderFiles(), (QStringList{QStringLiteral("clip.mp4"), QStringLiteral("tmp.mp4")}));
  EXPECT_EQ(ReadBytes(Folder() + QStringLiteral("tmp.mp4")), "stale");

  // Once first, the index stays where it is.
  EXPECT_EQ(MakeFastStartMp4(Folder(), QStringLiteral("clip.mp4")), QString());
  EXPECT_EQ(ReadBytes(Clip()), after);
  // A missing file is no error.
  EXPECT_EQ(MakeFastStartMp4(Folder(), QStringLiteral("missing.mp4")), QString());
}

TEST_F(FastStartTest, AFileWithoutFtypMovesItsIndexToTheFront) {
  const QByteArray file = Box("mdat", kData) + Moov(Stco({8, 28}));
  ASSERT_TRUE(WriteBytes(Clip(), file));
  EXPECT_EQ(MakeFastStartMp4(Folder(), QStringLiteral("clip.mp4")), QString());
  const QByteArray after = ReadBytes(Clip());
  EXPECT_EQ(TypesOf(after), "moov,mdat");
  const uint32_t moov = uint32_t(file.size() - 8 - kData.size());
  EXPECT_EQ(ChunkOffsets(after), (std::vector<uint32_t>{8 + moov, 28 + moov}));
  EXPECT_EQ(after.mid(8 + moov, 4), "0123");
  EXPECT_EQ(after.mid(28 + moov, 4), "klmn");
}

TEST_F(FastStartTest, FilesItCannotShiftExactlyStayByteForByte) {
  const QByteArray good = Stco({kChunk1, kChunk2});
  QByteArray sizeZero = Plain(good);
  sizeZero.replace(kFtyp.size() + kFree.size(), 4, Be32(0));  // mdat to the end of the file
  QByteArray largeSize = kFtyp + kFree + Be32(1) + "mdat" + QByteArray(4, '\0') + Be32(16 + kData.size()) + kData +
                         Moov(Stco({kChunk1 + 8}));
  QByteArray childPastParent = Plain(good);
  const int stbl = childPastParent.indexOf("stbl") - 4;
  childPastParent.replace(stbl + 8, 4, Be32(4000));  // "stsd" claims more than its parent holds
  QByteArray childSizeZero = Plain(good);
  childSizeZero.replace(stbl + 8, 4, Be32(0));
  const QByteArray plain = Plain(good);
  const struct {
    const char* Name;
    QByteArray File;
  } cases[] = {
      {"empty file", QByteArray()},
      {"no moov", kFtyp + kFree + Box("mdat", kData)},
      {"moov already first", kFtyp + Moov(Stco({kChunk1})) + kFree + Box("mdat", kData)},
      {"a box of size 0", sizeZero},
      {"a box of size 1 (64-bit size)", largeSize},
      {"a box shorter than its header", kFtyp + Be32(4) + "free" + Box("mdat", kData) + Moov(good)},
      {"a box past the end of the file", plain.left(plain.size() - 10)},
      {"stray bytes after the last box", plain + "abc"},
      {"a child past its parent", childPastParent},
      {"a child of size 0", childSizeZero},
      {"stco count past its box", Plain(Stco({kChunk1, kChunk2}, 3))},
      {"stco count far past its box", Plain(Stco({kChunk1}, 0xFFFFFFFFll))},
      {"64-bit chunk offsets", Plain(Box("co64", Be32(0) + Be32(1) + Be32(0) + Be32(kChunk1)))},
      {"offset past 4 GiB after the shift", Plain(Stco({kChunk1, 0xFFFFFFF0u}))},
      {"offset into a box after moov", Plain(Stco({kChunk1, uint32_t(plain.size()) + 8})) + Box("free", "tail")},
      {"offset into ftyp", Plain(Stco({4}))},
      {"two moov boxes", Plain(good) + Moov(good)},
      {"ftyp not first", kFree + kFtyp + Box("mdat", kData) + Moov(good)},
      {"two ftyp boxes", kFtyp + kFtyp + Box("mdat", kData) + Moov(good)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(WriteBytes(Clip(), c.File));
    EXPECT_EQ(MakeFastStartMp4(Folder(), QStringLiteral("clip.mp4")), QString());
    EXPECT_EQ(ReadBytes(Clip()), c.File);
    EXPECT_EQ(FolderFiles(), QStringList{QStringLiteral("clip.mp4")});
  }
  // The plain file itself is rewritten: the table's files differ from it only in their fault.
  ASSERT_TRUE(WriteBytes(Clip(), plain));
  EXPECT_EQ(MakeFastStartMp4(Folder(), QStringLiteral("clip.mp4")), QString());
  EXPECT_EQ(TypesOf(ReadBytes(Clip())), "ftyp,moov,free,mdat");
}

TEST_F(FastStartTest, AFailingWriteKeepsTheVideoAsItWas) {
  ASSERT_NO_FATAL_FAILURE(EncodeClip());
  const QByteArray before = ReadBytes(Clip());
  SetSafeFileFaultForTests(QStringLiteral("clip.mp4"), before.size() / 2);
  const QString error = MakeFastStartMp4(Folder(), QStringLiteral("clip.mp4"));
  SetSafeFileFaultForTests(QString(), 0);
  EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot prepare clip.mp4 for fast start: "))) << error.toStdString();
  EXPECT_EQ(ReadBytes(Clip()), before);
  EXPECT_EQ(FolderFiles(), QStringList{QStringLiteral("clip.mp4")});
  // Neither the video nor the new file stays open.
  WaitForFastStartCloses();
  EXPECT_EQ(OpenFilesUnder(Folder()), QStringList());
}

// A file of several copy steps, with a box after the index: every byte comes out where the old
// layout puts it (ftyp, the index with its offsets shifted, then the rest in order), and once the
// call's closes are done no descriptor holds the old file, whose space is then given back. A write
// that fails half way leaves the file as it was and nothing open.
TEST_F(FastStartTest, ALargeFileComesOutByteForByteInTheNewOrder) {
  const qsizetype dataSize = (qsizetype(33) << 20) + 12345;  // past two steps of the copy, not a multiple
  QByteArray data(dataSize, Qt::Uninitialized);
  uint32_t x = 2463534242u;  // each byte its own, so that a piece out of place shows
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  const uint32_t first = kChunk1, last = uint32_t(kChunk1 + dataSize - 1);
  const std::vector<uint32_t> chunks{first, first + (16u << 20), first + (32u << 20) + 7, last};
  std::vector<uint32_t> shifted;
  const QByteArray moov = Moov(Stco(chunks));
  for (uint32_t c : chunks) shifted.push_back(c + uint32_t(moov.size()));
  const QByteArray tail = Box("udta", QByteArray(5000, 'u'));
  const QByteArray mdat = Be32(uint32_t(8 + dataSize)) + "mdat" + data;
  const QByteArray before = kFtyp + kFree + mdat + moov + tail;
  ASSERT_TRUE(WriteBytes(Clip(), before));

  // A disk that fills up half way stops the copy while the disk is being sent what came before.
  SetSafeFileFaultForTests(QStringLiteral("clip.mp4"), dataSize / 2);
  EXPECT_NE(MakeFastStartMp4(Folder(), QStringLiteral("clip.mp4")), QString());
  SetSafeFileFaultForTests(QString(), 0);
  EXPECT_TRUE(ReadBytes(Clip()) == before);
  EXPECT_EQ(FolderFiles(), QStringList{QStringLiteral("clip.mp4")});
  EXPECT_EQ(OpenFilesUnder(Folder()), QStringList());

  EXPECT_EQ(MakeFastStartMp4(Folder(), QStringLiteral("clip.mp4")), QString());

  const QByteArray after = ReadBytes(Clip());
  const QByteArray expected = kFtyp + Moov(Stco(shifted)) + kFree + mdat + tail;
  ASSERT_EQ(after.size(), expected.size());
  // Compared in pieces, so that a failure names where.
  constexpr qsizetype kPiece = 1 << 20;
  for (qsizetype at = 0; at < expected.size(); at += kPiece)
    ASSERT_TRUE(after.mid(at, kPiece) == expected.mid(at, kPiece)) << "differs in the MiB at " << at;
  EXPECT_EQ(FolderFiles(), QStringList{QStringLiteral("clip.mp4")});
  WaitForFastStartCloses();
  EXPECT_EQ(OpenFilesUnder(Folder()), QStringList());
}

TEST_F(FastStartTest, FilesBeyond4GiBAreLeftAsTheyAre) {
  // Sparse files: only the box headers and the index are written.
  const auto sparse = [&](const QList<QPair<qint64, QByteArray>>& AParts, qint64 ASize) {
    QFile f(Clip());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(ASize)) return false;
    for (const auto& [at, bytes] : AParts)
      if (!f.seek(at) || f.write(bytes) != bytes.size()) return false;
    return true;
  };
  const qint64 big = qint64(5) << 30;
  const qint64 mdat1 = 0xFFFFFF00;  // a 32-bit mdat of almost 4 GiB, then a second one past 4 GiB
  const qint64 mdat2 = big - kFtyp.size() - mdat1;
  // The last chunk lies 16 bytes short of 4 GiB: shifted by the index it would pass it.
  const QByteArray index = Moov(Stco({kChunk1, 0xFFFFFFF0u}));
  const struct {
    const char* Name;
    QList<QPair<qint64, QByteArray>> Parts;
    qint64 Size;
  } cases[] = {
      {"offsets past 4 GiB after the shift",
       {{0, kFtyp},
        {kFtyp.size(), QByteArray(Be32(uint32_t(mdat1)) + "mdat")},
        {kFtyp.size() + mdat1, QByteArray(Be32(uint32_t(mdat2)) + "mdat")},
        {big, index}},
       big + index.size()},
      {"a 64-bit mdat",
       {{0, kFtyp},
        {kFtyp.size(), QByteArray(Be32(1) + "mdat" + Be32(1) + Be32(uint32_t(big - kFtyp.size() - (qint64(1) << 32))))},
        {big, index}},
       big + index.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(sparse(c.Parts, c.Size));
    struct stat was {};
    ASSERT_EQ(stat(QFile::encodeName(Clip()).constData(), &was), 0);
    EXPECT_EQ(MakeFastStartMp4(Folder(), QStringLiteral("clip.mp4")), QString());
    struct stat is {};
    ASSERT_EQ(stat(QFile::encodeName(Clip()).constData(), &is), 0);
    // The same file, untouched: same inode, size and modification time, and its index where it was.
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(is.st_size, c.Size);
    EXPECT_EQ(is.st_mtim.tv_sec, was.st_mtim.tv_sec);
    EXPECT_EQ(is.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    QFile f(Clip());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly) && f.seek(big));
    EXPECT_EQ(f.read(index.size()), index);
    EXPECT_EQ(FolderFiles(), QStringList{QStringLiteral("clip.mp4")});
  }
}

// A file of a few kilobytes that claims an index of 1 GiB, or whose media data is a hole of 1 GiB,
// is no file of the encoder's: the index is not read into memory, the holes are not filled on the
// disk, and the file stays as it is.
TEST_F(FastStartTest, HugeIndexesAndFilesWithHolesAreLeftAsTheyAre) {
  const qint64 gib = qint64(1) << 30;
  const qint64 mdatAt = kFtyp.size(), chunk = mdatAt + 8;
  const QByteArray moov = Moov(Stco({uint32_t(chunk)}));
  const struct {
    const char* Name;
    QList<QPair<qint64, QByteArray>> Parts;
    qint64 Size;
  } cases[] = {
      {"an index of 1 GiB",
       {{0, kFtyp}, {mdatAt, Box("mdat", kData)}, {mdatAt + 8 + kData.size(), Be32(uint32_t(gib)) + "moov"}},
       mdatAt + 8 + kData.size() + gib},
      {"media data that is a hole of 1 GiB",
       {{0, kFtyp}, {mdatAt, Be32(uint32_t(8 + gib)) + "mdat" + kData}, {mdatAt + 8 + gib, moov}},
       mdatAt + 8 + gib + moov.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      QFile f(Clip());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(c.Size));
      for (const auto& [at, bytes] : c.Parts) ASSERT_TRUE(f.seek(at) && f.write(bytes) == bytes.size());
    }
    struct stat was {};
    ASSERT_EQ(stat(QFile::encodeName(Clip()).constData(), &was), 0);
    ASSERT_LT(was.st_blocks * 512, 1 << 20);  // a sparse file of a few kilobytes
    const int64_t peak = PeakResident();
    EXPECT_EQ(MakeFastStartMp4(Folder(), QStringLiteral("clip.mp4")), QString());
    EXPECT_LT(PeakResident() - peak, int64_t(64) << 20);
    struct stat is {};
    ASSERT_EQ(stat(QFile::encodeName(Clip()).constData(), &is), 0);
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(is.st_size, c.Size);
    EXPECT_EQ(is.st_blocks, was.st_blocks);
    EXPECT_EQ(is.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    EXPECT_EQ(FolderFiles(), QStringList{QStringLiteral("clip.mp4")});
  }
  // The same media data written out whole is rewritten.
  const QByteArray whole = kFtyp + Box("mdat", kData) + moov;
  ASSERT_TRUE(WriteBytes(Clip(), whole));
  EXPECT_EQ(MakeFastStartMp4(Folder(), QStringLiteral("clip.mp4")), QString());
  EXPECT_EQ(TypesOf(ReadBytes(Clip())), "ftyp,moov,mdat");
}
