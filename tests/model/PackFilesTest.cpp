// The packed project file: exact bytes, round trips, and packs that are cut, crafted or hostile.

#include <QDir>
#include <QFile>
#include <QtEndian>

#include "TestSupport.h"
#include "foundation/UKLimits.h"
#include "foundation/UKSettings.h"
#include "model/UKProgressSink.h"
#include "model/UPackFiles.h"
#include "platform/SafeFile.h"

namespace {

// Checks packing, extraction, thumbnail reading and the file name rule against bytes put together
// by hand, so the writer and the reader are each held to the layout and not merely to each other.
// A pack is the five bytes ORQ01, a little-endian 32-bit total time, then records of 64-bit name
// length, name, 64-bit data size and data. Tests either queue files from src, pack them into out
// and compare, or write crafted bytes and extract those. The write fault and the progress sink
// outlive the pack object, so tests that set them clear them right after the call.
QByteArray I64(int64_t v) {
  QByteArray b(8, '\0');
  qToLittleEndian<qint64>(v, b.data());
  return b;
}
QByteArray I32(int32_t v) {
  QByteArray b(4, '\0');
  qToLittleEndian<qint32>(v, b.data());
  return b;
}
// Takes both lengths from the arguments, so a record built here is well formed: Record("ab", "x")
// is 8 + 2 + 8 + 1 = 19 bytes. Bad lengths are made by joining I64 values by hand or by chopping
// the result.
QByteArray Record(const QByteArray& AName, const QByteArray& AData) {
  return I64(AName.size()) + AName + I64(AData.size()) + AData;
}
QByteArray Head(int32_t ATime) { return QByteArray("ORQ01") + I32(ATime); }

class PackFilesTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    // Both folders must exist before a test runs, because PackTo does not create the folder it
    // writes into.
    QDir().mkpath(Home->File("src"));
    QDir().mkpath(Home->File("out"));
  }
  QString Src(const QString& n) { return Home->File("src/" + n); }
  // Without a name this gives the out folder itself, which serves as a target for Extract.
  QString Out(const QString& n = {}) { return Home->File("out/" + n); }
};

TEST_F(PackFilesTest, PacksQueueInOrderByteForByteAndExtractsIt) {
  ASSERT_TRUE(WriteBytes(Src("project_thumbnail.jpg"), "JPG"));
  ASSERT_TRUE(WriteBytes(Src("project.xml"), "<Project/>"));
  ASSERT_TRUE(WriteBytes(Src("Img1_77_Photo.png"), QByteArray()));
  TPackFiles pack;
  pack.SetTotalTimeMs(12345);
  pack.AddFile(Src("project_thumbnail.jpg"));
  // Spaces around a path are trimmed before it is queued; the record's name below has none.
  pack.AddFile("  " + Src("project.xml") + " ");
  pack.AddFile(Src("PROJECT.XML"));  // the same file in other letters: once
  pack.AddFile(Src("Img1_77_Photo.png"));
  // A missing file and an empty path are dropped without an error when they are added, so three
  // entries remain of the six.
  pack.AddFile(Src("missing.png"));
  pack.AddFile(QString());
  ASSERT_EQ(pack.Files().size(), 3);
  pack.ComputeFileSize();
  // Only file contents count, not the header or the record heads: 3 + 10 + 0 = 13.
  EXPECT_EQ(pack.FileTotalSize, 13);
  ASSERT_TRUE(pack.PackTo(Out("a.orq")));
  EXPECT_EQ(pack.LastError(), QString());

  // Records follow the queue's order and carry the bare file name, without the folder. The empty
  // file still gets its record, with data size 0.
  const QByteArray expected = Head(12345) + Record("project_thumbnail.jpg", "JPG") +
                              Record("project.xml", "<Project/>") + Record("Img1_77_Photo.png", "");
  EXPECT_EQ(ReadBytes(Out("a.orq")), expected);

  TPackFiles unpack;
  ASSERT_TRUE(unpack.Extract(Out("a.orq"), Home->File("x")));  // one level is created
  EXPECT_EQ(unpack.TotalTimeMs(), 12345);
  EXPECT_EQ(ReadBytes(Home->File("x/project.xml")), "<Project/>");
  EXPECT_EQ(ReadBytes(Home->File("x/project_thumbnail.jpg")), "JPG");
  EXPECT_TRUE(QFileInfo(Home->File("x/Img1_77_Photo.png")).isFile());
  EXPECT_EQ(QFileInfo(Home->File("x/Img1_77_Photo.png")).size(), 0);

  // Starts at a value the pack does not hold, so the check proves that the call filled it in.
  int32_t total = -1;
  EXPECT_TRUE(ReadProjectThumbnail(Out("a.orq"), Out("thumb.jpg"), total));
  EXPECT_EQ(total, 12345);
  EXPECT_EQ(ReadBytes(Out("thumb.jpg")), "JPG");
}

TEST_F(PackFilesTest, LargeFileRoundTripsThroughManyChunks) {
  // More than two of the parts a copy is made in, lying at an odd place of the pack.
  QByteArray big((int64_t(8) << 20) * 2 + 123, '\0');
  // i * 7 alone repeats every 256 bytes, which would make all 8 MiB parts equal. The i / 251 term
  // shifts each part by 140 or 141 against the one before it, so swapped or repeated parts show
  // up.
  for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 251);
  ASSERT_TRUE(WriteBytes(Src("small.txt"), "odd"));
  ASSERT_TRUE(WriteBytes(Src("big.bin"), big));
  TPackFiles pack;
  pack.AddFile(Src("small.txt"));
  // The record of small.txt takes 8 + 9 + 8 + 3 = 28 bytes after the 9 of the header, and the head
  // of this one 23, so its data starts at byte 60 of the pack.
  pack.AddFile(Src("big.bin"));
  pack.ComputeFileSize();
  ASSERT_TRUE(pack.PackTo(Out("b.orq")));
  TPackFiles unpack;
  ASSERT_TRUE(unpack.Extract(Out("b.orq"), Out()));
  EXPECT_EQ(ReadBytes(Out("small.txt")), "odd");
  EXPECT_EQ(ReadBytes(Out("big.bin")), big);
}

TEST_F(PackFilesTest, EmptyQueueWritesNineBytesAndExtractsNothing) {
  TPackFiles pack;
  ASSERT_TRUE(pack.PackTo(Out("e.orq")));
  EXPECT_EQ(ReadBytes(Out("e.orq")), Head(0));
  TPackFiles unpack;
  ASSERT_TRUE(unpack.Extract(Out("e.orq"), Home->File("y")));
  EXPECT_TRUE(QDir(Home->File("y")).isEmpty());
}

TEST_F(PackFilesTest, FullDiskKeepsThePreviousPackWhole) {
  ASSERT_TRUE(WriteBytes(Src("m.bin"), QByteArray(200000, 'm')));
  ASSERT_TRUE(WriteBytes(Out("p.orq"), "OLD"));
  TPackFiles pack;
  pack.AddFile(Src("m.bin"));
  pack.ComputeFileSize();
  // The limit of 1000 is far below the 200,000 bytes queued, so the write fails part way through.
  SetSafeFileFaultForTests(QStringLiteral("p.orq"), 1000);
  const bool ok = pack.PackTo(Out("p.orq"));
  // Cleared before anything else is written or checked, as the test goes on to use p.orq again.
  SetSafeFileFaultForTests(QString(), 0);
  EXPECT_FALSE(ok);
  // The fixed message comes first, then "\n\r" in just that order, then a detail that the test
  // leaves open.
  EXPECT_TRUE(pack.LastError().startsWith(sCannotPackFiles + "\n\r")) << pack.LastError().toStdString();
  EXPECT_EQ(ReadBytes(Out("p.orq")), "OLD");

  // A queued file that is gone by the time it is packed.
  ASSERT_TRUE(WriteBytes(Src("vanishing.bin"), "v"));
  TPackFiles gone;
  // Has to be queued before it is removed: AddFile would drop a file that is already missing, and
  // the pack would then succeed with an empty queue.
  gone.AddFile(Src("vanishing.bin"));
  ASSERT_TRUE(QFile::remove(Src("vanishing.bin")));
  EXPECT_FALSE(gone.PackTo(Out("p.orq")));
  EXPECT_TRUE(gone.LastError().startsWith(sCannotPackFiles + "\n\r"));
  EXPECT_EQ(ReadBytes(Out("p.orq")), "OLD");
  // A pack that cannot be created at all.
  TPackFiles nowhere;
  EXPECT_FALSE(nowhere.PackTo(Home->File("no/such/folder/p.orq")));
  // Here the message stands alone, with no detail after it.
  EXPECT_EQ(nowhere.LastError(), sCannotPackFiles);
}

TEST_F(PackFilesTest, BadPacksGiveTheirErrorAndWriteNothingOutside) {
  struct Case {
    const char* what;
    QByteArray bytes;
    // An empty error means that Extract must succeed.
    QString error;
    QStringList files;  // files that must exist in the target afterwards
  };
  const QByteArray good = Record("ok.txt", "fine");
  // Six bytes are enough to be accepted: a total time cut short is no error, while the signature
  // alone is. The name of 1000 bytes is there in full, so its length is what refuses it, not a
  // missing end. The NUL name is given its size of 3, since the literal would otherwise end at the
  // NUL.
  const std::vector<Case> cases = {
      {"five bytes", "ORQ01", sNotValidProject, {}},
      {"wrong signature", "ORQ02" + I32(0), sNotValidProject, {}},
      {"six bytes, no records", "ORQ01\x01", QString(), {}},
      // A bad record anywhere refuses the whole pack: the records before it are not written either.
      {"name length 0", Head(1) + good + I64(0), sCannotExtractFiles, {}},
      {"name length 1000", Head(1) + good + I64(1000) + QByteArray(1000, 'a') + I64(0), sCannotExtractFiles, {}},
      {"negative name length", Head(1) + I64(-5), sCannotExtractFiles, {}},
      {"name past the end", Head(1) + I64(50) + "abc", sCannotExtractFiles, {}},
      {"parent folder", Head(1) + Record("../escape.txt", "x"), sCannotExtractFiles, {}},
      {"dot dot alone", Head(1) + Record("..", "x"), sCannotExtractFiles, {}},
      {"absolute", Head(1) + Record("/tmp/escape.txt", "x"), sCannotExtractFiles, {}},
      {"subfolder", Head(1) + Record("sub/escape.txt", "x"), sCannotExtractFiles, {}},
      {"backslash", Head(1) + Record("..\\escape.txt", "x"), sCannotExtractFiles, {}},
      {"NUL", Head(1) + Record(QByteArray("a\0b", 3), "x"), sCannotExtractFiles, {}},
      {"negative data size", Head(1) + I64(2) + "ab" + I64(-1), sCannotExtractFiles, {}},
      {"data past the end", Head(1) + I64(2) + "ab" + I64(100) + "short", sCannotExtractFiles, {}},
      {"truncated size", Head(1) + I64(2) + "ab" + QByteArray(3, '\0'), sCannotExtractFiles, {}},
      {"truncated length", Head(1) + good + QByteArray(4, '\0'), sCannotExtractFiles, {}},
      {"a record past the end after good ones", Head(1) + good + good + Record("last", "x").chopped(1),
       sCannotExtractFiles, {}},
      {"invalid UTF-8", Head(1) + Record("\xff\xfe", "x"), sCannotExtractFiles, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own root with the pack and the target t side by side, so a record such as
    // ../escape.txt would land in root, where the listing below finds it.
    const QString root = Home->File(QString("bad/") + c.what);
    QDir().mkpath(root + "/t");
    ASSERT_TRUE(WriteBytes(root + "/p.orq", c.bytes));
    TPackFiles unpack;
    EXPECT_EQ(unpack.Extract(root + "/p.orq", root + "/t"), c.error.isEmpty());
    EXPECT_EQ(unpack.LastError(), c.error);
    // Hidden files are listed too, so a leftover whose name starts with a dot would also fail the
    // case.
    QStringList present = QDir(root + "/t").entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(present, c.files);
    // Nothing beside the target folder besides the pack itself.
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"p.orq", "t"}));
  }
  // The absolute name would miss every root, so it is looked for where it points.
  EXPECT_FALSE(QFile::exists("/tmp/escape.txt"));
  TPackFiles missing;
  EXPECT_FALSE(missing.Extract(Home->File("none.orq"), Out()));
  EXPECT_EQ(missing.LastError(), sFileDoesNotExist);
  ASSERT_TRUE(WriteBytes(Out("e.orq"), Head(0)));
  TPackFiles deep;
  // The pack itself is valid; only the target fails. Extract creates the last folder of the path
  // but not a chain of missing parents.
  EXPECT_FALSE(deep.Extract(Out("e.orq"), Home->File("no/such/chain")));
  EXPECT_EQ(deep.LastError(), sCannotCreateDirectory);
}

TEST_F(PackFilesTest, ThumbnailIsReadOnlyWhenItIsTheFirstRecord) {
  int32_t total = -1;
  ASSERT_TRUE(WriteBytes(Out("x.orq"), Head(700) + Record("project.xml", "<P/>")));
  // Still succeeds when the first record is another file: the total time is read and no thumbnail
  // is written.
  EXPECT_TRUE(ReadProjectThumbnail(Out("x.orq"), Out("t1.jpg"), total));
  EXPECT_EQ(total, 700);
  EXPECT_FALSE(QFile::exists(Out("t1.jpg")));

  // The thumbnail's name is matched without regard to case.
  ASSERT_TRUE(WriteBytes(Out("c.orq"), Head(5) + Record("PROJECT_THUMBNAIL.JPG", "T")));
  EXPECT_TRUE(ReadProjectThumbnail(Out("c.orq"), Out("t2.jpg"), total));
  EXPECT_EQ(ReadBytes(Out("t2.jpg")), "T");

  ASSERT_TRUE(WriteBytes(Out("bad.orq"), "ORQ0"));
  EXPECT_FALSE(ReadProjectThumbnail(Out("bad.orq"), Out("t3.jpg"), total));
  // A failed read sets the total to 0; it does not keep the 5 of the pack read before.
  EXPECT_EQ(total, 0);
  // The record promises four data bytes and two are left. The call still succeeds, but no half
  // thumbnail is left behind.
  ASSERT_TRUE(WriteBytes(Out("cut.orq"), Head(9) + Record("project_thumbnail.jpg", "TTTT").chopped(2)));
  EXPECT_TRUE(ReadProjectThumbnail(Out("cut.orq"), Out("t4.jpg"), total));
  EXPECT_FALSE(QFile::exists(Out("t4.jpg")));
}

TEST_F(PackFilesTest, BareNamesAreRefusedOnlyWhenTheyCouldLeaveTheFolder) {
  // Refused are the empty name, the two folder names "." and "..", and names holding a slash, a
  // backslash or NUL. Dots elsewhere, a colon and non-Latin letters are allowed, so a check that
  // merely searches for ".." would fail here.
  const struct {
    QString name;
    bool bare;
  } cases[] = {
      {"m1_5_..png", true},
      {"a..b", true},
      {"...", true},
      {".hidden", true},
      {"x.", true},
      {"家族.旅行.png", true},
      {"my photo.v2.png", true},
      {"c:x.png", true},
      {QString(), false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"/abs", false},
      {"../up", false},
      {"a\\b", false},
      {QString("a") + QChar(0) + "b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(IsBareFileName(c.name), c.bare);
  }
}

// Counts what the progress form would be told, and cancels once the value reaches CancelAt.
class TProgressLog : public IKProgressSink {
public:
  void InitSteps(const QString&, const QString&, const QString&) override {}
  void StartStep(int) override {}
  void EndStep(int) override {}
  void SetProgress(int AValue) override {
    // Stored before the comparison, so the value that triggers the cancel is the last one in the
    // list.
    Values.push_back(AValue);
    if (AValue >= CancelAt) Cancel = true;
  }
  bool Canceled() const override { return Cancel; }
  std::vector<int> Values;
  // Above the 80 at which extraction ends, so by default nothing is cancelled.
  int CancelAt = 1000;
  bool Cancel = false;
};

TEST_F(PackFilesTest, ManyEmptyRecordsMoveTheProgressAndCanBeCancelled) {
  // Exactly the limit, which must still be accepted; one more is refused in a later test.
  constexpr int Count = limits::kMaxPackFiles;
  QByteArray records;
  // The names differ so that the files can be counted afterwards. With no data in the records,
  // progress measured by file contents alone would stand still.
  for (int i = 0; i < Count; ++i) records += Record("e" + QByteArray::number(i), QByteArray());
  ASSERT_TRUE(WriteBytes(Out("many.orq"), Head(1) + records));

  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled at 40" : "to the end");
    const QString target = Home->File(cancel ? "cancelled" : "whole");
    TProgressLog log;
    if (cancel) log.CancelAt = 40;
    SetProgressSink(&log);
    TPackFiles unpack;
    const bool ok = unpack.Extract(Out("many.orq"), target);
    // The sink points at a local object. It is cleared before the ASSERT below, which can leave
    // the test early and would leave the pointer dangling.
    SetProgressSink(nullptr);
    EXPECT_TRUE(ok);  // cancelling is not an error
    ASSERT_FALSE(log.Values.empty());
    EXPECT_TRUE(std::is_sorted(log.Values.begin(), log.Values.end()));
    // The form is told often enough for Cancel to work, not once per record.
    EXPECT_GT(log.Values.size(), 50u);
    EXPECT_LT(log.Values.size(), 1000u);
    const qsizetype extracted = QDir(target).entryList(QDir::Files).size();
    if (cancel) {
      // Nothing is reported after the cancel.
      EXPECT_EQ(log.Values.back(), 40);
      // Files written before the cancel stay, unlike after an error. 40 of 80 is about half of the
      // records, so three quarters leaves room for reports that lag behind.
      EXPECT_GT(extracted, 0);
      EXPECT_LT(extracted, Count * 3 / 4);
    } else {
      EXPECT_EQ(log.Values.back(), 80);
      EXPECT_EQ(extracted, Count);
    }
  }
}

}  // namespace

namespace {

TEST_F(PackFilesTest, MoreFilesThanAProjectHoldsAreRefusedBeforeAnyIsWritten) {
  // A million empty records took a minute and left hundreds of thousands of files: the count is
  // known from the records' heads before the first file is made.
  QByteArray records;
  // The <= makes one record more than the limit.
  for (int i = 0; i <= limits::kMaxPackFiles; ++i) records += Record("e" + QByteArray::number(i), QByteArray());
  ASSERT_TRUE(WriteBytes(Out("many.orq"), Head(1) + records));
  const QString target = Home->File("many");
  TPackFiles unpack;
  // CPU time of the thread and not wall time, so a busy machine does not fail the test.
  const double start = ThreadCpuSeconds();
  EXPECT_FALSE(unpack.Extract(Out("many.orq"), target));
  EXPECT_LT(ThreadCpuSeconds() - start, UnderSanitizer ? 20 : 5);  // some 10 ms
  EXPECT_EQ(unpack.LastError(), "The project holds more than 10,000 files.");
  EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(PackFilesTest, AFileThatCannotBeWrittenTakesTheFilesWrittenBeforeItAway) {
  ASSERT_TRUE(WriteBytes(Out("p.orq"), Head(1) + Record("a.txt", "first") + Record("b.txt", "second") +
                                           Record("c.txt", "third")));
  const QString target = Home->File("blocked");
  // The record heads are all valid, so the pack passes the check made before writing, and the
  // failure comes only at the second file, when a.txt is already there.
  ASSERT_TRUE(QDir().mkpath(target + "/b.txt"));  // a folder where the second file goes
  TPackFiles unpack;
  EXPECT_FALSE(unpack.Extract(Out("p.orq"), target));
  EXPECT_EQ(unpack.LastError(), sCannotExtractFiles);
  // The b.txt folder is not listed, as only files are asked for. An empty list means a.txt was
  // removed again and c.txt was not left behind either.
  EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
