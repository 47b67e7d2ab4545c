// The export format table and the encoder test that fills it once per run.

#include <QCoreApplication>
#include <QDir>
#include <thread>

#include "ExportFixture.h"
#include "export/UKEncoderTest.h"
#include "foundation/UKFolders.h"

namespace {

class EncoderTableTest : public TExportTest {};

struct TRowCase {
  int Row;
  const char* Name;
  const char* Extension;
  bool ValidAtStart;
  bool ValidAfterTest;  // without a VA-API device
  const char* Filter;
};

const TRowCase Rows[] = {
    {1, "MP4 - H.264 Software Encoder", ".mp4", true, true, "Moving Pictures Experts Group (*.mp4)|*.mp4"},
    {2, "MP4 - H.264 Hardware Encoder", ".mp4", false, false, "Moving Pictures Experts Group (*.mp4)|*.mp4"},
    {3, "MP4 - HEVC Software Encoder", ".mp4", false, true, "Moving Pictures Experts Group (*.mp4)|*.mp4"},
    {4, "MP4 - HEVC Hardware Encoder", ".mp4", false, false, "Moving Pictures Experts Group (*.mp4)|*.mp4"},
    {5, "WMV - Windows Media Video", ".wmv", false, true, "Windows Media Video (*.wmv)|*.wmv"},
    {6, "GIF - Animated GIF", ".gif", false, true, "Animated GIF (*.gif)|*.gif"},
    {7, "M4A - Audio only", ".m4a", true, true, "MPEG-4 File (*.m4a)|*.m4a"},
    {8, "AVI - ", ".avi", false, false, "Audio Visual Interleave (*.avi)|*.avi"},
};

void ExpectRows(bool AAfterTest) {
  for (const TRowCase& c : Rows) {
    SCOPED_TRACE(c.Row);
    const TKExportFormatRow& row = ExportFormatTable[c.Row];
    EXPECT_EQ(row.Name, QString::fromLatin1(c.Name));
    EXPECT_EQ(row.Extension, QString::fromLatin1(c.Extension));
    EXPECT_EQ(row.Filter, QString::fromLatin1(c.Filter));
    EXPECT_EQ(row.Valid, AAfterTest ? c.ValidAfterTest : c.ValidAtStart);
    EXPECT_FALSE(row.CanInstall);
  }
}

}  // namespace

TEST_F(EncoderTableTest, TheSynchronousTestFillsTheTableOnceWithoutHardware) {
  ExpectRows(false);
  EXPECT_FALSE(EncodersTested);
  EXPECT_THROW(ExportFormatTable[0], std::out_of_range);
  EXPECT_THROW(ExportFormatTable[9], std::out_of_range);

  EXPECT_FALSE(IsHardwareH264Available());
  EXPECT_TRUE(EncodersTested);
  ExpectRows(true);
  // The test encodes leave nothing behind in the working-folder root.
  EXPECT_TRUE(QDir(TempRootFolder).entryList(QDir::Files).isEmpty()) << QDir(TempRootFolder).entryList().join(' ').toStdString();

  // Later callers read the table; the start-up task of the same run starts no second test.
  ExportFormatTable[efWMV].Valid = false;
  EXPECT_FALSE(IsHardwareH264Available());
  TestEncodersASync();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ExportFormatTable[efWMV].Valid);
}

TEST_F(EncoderTableTest, ASynchronousCallerWaitsForTheStartUpTest) {
  TestEncodersASync();
  // Whether the task has finished or not, the caller gets the task's results.
  EXPECT_FALSE(IsHardwareH264Available());
  ExpectRows(true);
  // The task's own write arrives on the main thread later and keeps the audio-only row valid.
  ExportFormatTable[efMP4H264Software].Valid = false;
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(ExportFormatTable[efMP4H264Software].Valid);
  ExpectRows(true);
}

TEST_F(EncoderTableTest, TestsUseScratchNamesOfTheirOwn) {
  // Two tests at once (two instances of the program, say) must not share a file.
  bool a[7], b[7];
  std::thread other([&] { TestEncoders(b[0], b[1], b[2], b[3], b[4], b[5], b[6]); });
  TestEncoders(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  other.join();
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i], b[i]);
  }
  EXPECT_TRUE(a[0] && !a[1] && a[2] && !a[3] && a[4] && a[5] && !a[6]);
}
