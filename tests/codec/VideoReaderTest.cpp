// The video reader facade: the reader by extension, the validity rule, and the asynchronous
// requests of the reader interface.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "CodecTestUtil.h"
#include "TestSupport.h"
#include "codec/UVideoWriterQVC.h"
#include "media/UVideoReader.h"

namespace {

// A reader of made-up size that counts its frame requests.
class TFakeReader final : public TVideoReader {
public:
  static inline int Width = 640;
  static inline std::vector<int> Requests;
  void OpenFile(const QString&, int64_t, uint32_t) override {
    FWidth = Width;
    FHeight = 480;
    FDurationMs = 1000;
    FIsValid = true;
  }
  void GetFrame(uint32_t, int ATimeMs, uint8_t* PDst) override {
    Requests.push_back(ATimeMs);
    if (PDst) PDst[0] = uint8_t(ATimeMs);
  }
  using TVideoReader::GetFrame;
};

class VideoReaderFacade : public ::testing::Test {
protected:
  QTemporaryDir FDir;
  QString Touch(const QString& AName) {
    QFile f(FDir.filePath(AName));
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return f.fileName();
  }
  QString Record(const QString& AName) {
    TVideoWriterQVC w;
    EXPECT_TRUE(w.StartWrite(48, 32, 0, 1000, FDir.filePath(AName), true));
    TPicture p(48, 32, 0xFF808080u);
    for (int i = 0; i < 3; ++i) {
      p.Fill(i * 8, 0, 8, 8, 0xFFFFFFFFu);
      w.AddFrame(p.Data(), p.Stride(), i * 100);
    }
    EXPECT_TRUE(w.StopWrite(300));
    return FDir.filePath(AName + ".qvf");
  }
};

}  // namespace

TEST_F(VideoReaderFacade, PicksTheRecordedVideoReaderByExtension) {
  QString file = Record("rec");
  TVideoReaderEx ex(file);
  ASSERT_TRUE(ex.IsValid());
  EXPECT_EQ(ex.GetWidth(), 48);
  EXPECT_EQ(ex.GetHeight(), 32);
  EXPECT_EQ(ex.GetDurationMs(), 300);
  std::vector<uint8_t> pic(48 * 32 * 4, 0);
  ex.GetFrame(150, pic.data());
  EXPECT_EQ(pic[3], 255);
  ex.GetFrame(150, static_cast<uint8_t*>(nullptr));  // nothing happens
  // Capitals in the extension open the same reader; the path keeps its case.
  QFile::copy(file, FDir.filePath("Upper.QVF"));
  EXPECT_TRUE(TVideoReaderEx(FDir.filePath("Upper.QVF")).IsValid());
}

TEST_F(VideoReaderFacade, NoReaderForUnknownMissingOrDamagedFiles) {
  // A file of a known kind that is not one (clip.mkv) has a reader that is not valid.
  for (QString name : {QStringLiteral("a.mp4x"), QStringLiteral("noext"), QStringLiteral("clip.mkv")}) {
    TVideoReaderEx ex(Touch(name));
    EXPECT_FALSE(ex.IsValid()) << name.toStdString();
    EXPECT_EQ(ex.GetWidth(), 0);
    EXPECT_EQ(ex.GetDurationMs(), 0);
    uint8_t b = 7;
    ex.GetFrame(0, &b);
    EXPECT_EQ(b, 7);
  }
  EXPECT_EQ(TVideoReaderEx(FDir.filePath("missing.qvf")).Reader(), nullptr);
  // A damaged recording: a reader exists but is not valid.
  TVideoReaderEx bad(Touch("bad.qvf"));
  EXPECT_NE(bad.Reader(), nullptr);
  EXPECT_FALSE(bad.IsValid());
}

TEST_F(VideoReaderFacade, RegisteredReadersAndTheSizeRule) {
  RegisterVideoReader({QStringLiteral(".mkv")}, [] { return std::unique_ptr<TVideoReader>(new TFakeReader); });
  QString file = Touch("clip.MKV");
  TFakeReader::Width = 19999;
  EXPECT_TRUE(TVideoReaderEx(file).IsValid());
  TFakeReader::Width = 20000;
  EXPECT_FALSE(TVideoReaderEx(file).IsValid());
  RegisterVideoReader({QStringLiteral(".mkv")}, nullptr);
  EXPECT_EQ(TVideoReaderEx(file).Reader(), nullptr);
}

namespace {

// Runs the event loop until ACondition holds; the deadline only guards against a hang.
bool ProcessEventsUntil(const std::function<bool()>& ACondition) {
  QTimer heartbeat;  // wakes the wait below now and then to look at the deadline
  heartbeat.start(100);
  QElapsedTimer timer;
  timer.start();
  while (!ACondition()) {
    if (timer.elapsed() > 120000) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace

// Requests written before the worker looks are served once, with the last time only; asking again
// for the time just served fetches nothing.
TEST_F(VideoReaderFacade, AsynchronousRequestsServeTheLatestTime) {
  TFakeReader::Requests.clear();
  TFakeReader r;
  r.OpenFile(QString(), 0, 0);
  std::vector<int> callbacks;
  uint8_t dst = 0;
  bool askedAgain = false;
  r.SetASyncParams(
      [&](int t) {
        callbacks.push_back(t);
        // Written while the worker waits for this callback, so before it looks again.
        if (t == 20 && !askedAgain) {
          askedAgain = true;
          r.GetFrameASync(20);
        }
      },
      &dst, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
  r.GetFrameASync(10);
  r.GetFrameASync(20);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !callbacks.empty() && callbacks.back() == 20; }));
  r.GetFrameASync(30);
  ASSERT_TRUE(ProcessEventsUntil([&] { return callbacks.back() == 30; }));
  EXPECT_EQ(dst, 30);
  EXPECT_EQ(TFakeReader::Requests.back(), 30);
  EXPECT_LE(TFakeReader::Requests.size(), 3u);  // 10 may have been seen before 20 was written
  EXPECT_EQ(std::count(TFakeReader::Requests.begin(), TFakeReader::Requests.end(), 20), 1);
  EXPECT_EQ(std::count(callbacks.begin(), callbacks.end(), 20), 1);
}
