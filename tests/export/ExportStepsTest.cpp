// The steps after the encode as the program installs them: an MP4 export with its page goes through
// the engine, the fast-start rewrite, the page and the summary, and the files are read back; a
// missing page template or a failing rewrite ends the export with its text and loses no video.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPushButton>
#include <QtEndian>

#include "../platform/media/MediaReadBack.h"
#include "ExportFixture.h"
#include "export/UKEncoderTest.h"
#include "export/UKExportSteps.h"
#include "export/UKExportSummary.h"
#include "foundation/UKFolders.h"
#include "platform/SafeFile.h"
#include "properties/UKPropInteractivity.h"
#include "uikit/UKWidgets.h"

namespace {

class ExportStepsTest : public TExportTest {
protected:
  void SetUp() override {
    TExportTest::SetUp();
    FSavedTemplates = TemplatesFolder;
    TemplatesFolder = TestSourceDir() + QStringLiteral("/../../depot/Templates/");
    InstallExportSteps();
    Summary = std::make_unique<TKExportSummary>();
    KExportSummary = Summary.get();
    // The summary shows modally; it is closed as soon as its loop runs.
    const auto show = ExportHooks().ShowSummary;
    ExportHooks().ShowSummary = [this, show](const QString& ADestination) {
      Summaries.push_back(ADestination);
      QMetaObject::invokeMethod(Summary.get(), "reject", Qt::QueuedConnection);
      show(ADestination);
    };
  }
  void TearDown() override {
    KExportSummary = nullptr;
    Summary.reset();
    TemplatesFolder = FSavedTemplates;
    TExportTest::TearDown();
  }

  // Three seconds of a shape that is a click area, exported as H.264 MP4 with its page.
  std::unique_ptr<TKProject> PageProject() {
    auto project = NewProject(320, 240, 3000);
    TKObject* shape = project->AddShape();
    shape->SetTimeStart(0);
    shape->SetTimeEnd(3000);
    auto* area = shape->Transformations()[0].Properties->Get<TKPropInteractivity>(ptInteractivity);
    area->SetChecked(true);
    project->SetTimeEnd(3000);
    project->ExportOptions.Format = efMP4H264Software;
    project->ExportOptions.Html = true;
    return project;
  }

  std::unique_ptr<TKExportSummary> Summary;

private:
  QString FSavedTemplates;
};

QByteArray FirstBoxes(const QString& AFileName) {
  const QByteArray b = ReadBytes(AFileName);
  QByteArray types;
  for (qint64 pos = 0; pos + 8 <= b.size();) {
    const qint64 size = qFromBigEndian<quint32>(b.constData() + pos);
    if (size < 8) break;
    types += (types.isEmpty() ? "" : ",") + b.mid(pos + 4, 4);
    pos += size;
  }
  return types;
}

}  // namespace

TEST_F(ExportStepsTest, AnMp4WithItsPageIsFastStartedCopiedAndSummed) {
  auto project = PageProject();
  ExportProjectToFile(project.get(), Progress);
  ASSERT_FALSE(Progress.Error()) << ExportErrorText.toStdString();
  const QString page = Out() + QStringLiteral("/clip.html");
  const QString video = Out() + QStringLiteral("/clip.mp4");
  ASSERT_EQ(Summaries, std::vector<QString>{page});

  EXPECT_EQ(FirstBoxes(video), "ftyp,moov,free,mdat");
  const TProbe probe = ProbeMedia(video);
  ASSERT_TRUE(probe.Ok);
  ASSERT_NE(probe.Video(), nullptr);
  EXPECT_EQ(probe.Video()->Packets, 90);
  EXPECT_EQ(probe.Video()->Width, 320);
  ASSERT_NE(probe.Audio(), nullptr);
  EXPECT_EQ(DecodeVideo(video).size(), 90u);

  const QString html = QString::fromUtf8(ReadBytes(page));
  EXPECT_TRUE(html.contains(QStringLiteral(R"(<source src="clip.mp4" type="video/mp4">)")));
  EXPECT_TRUE(html.contains(QStringLiteral(
      R"({"controls":true, "atstart":{"action": 1}, "atend":{"action": 2}, "clickareas":[{"x1":)")));
  EXPECT_EQ(ReadBytes(page), ReadBytes(project->TempFolder + QStringLiteral("clip.html")));

  const QString text = Summary->lbtext->text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Folder: \n") + Out() + QStringLiteral("/\n\nFiles:\nclip.html ( Size: ")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nclip.mp4 ( Size: ") + FileSizeText(QFileInfo(video).size()) +
                            QStringLiteral(" )\n")));
  EXPECT_TRUE(Summary->btnView->isVisibleTo(Summary.get()));
  EXPECT_FALSE(Summary->isVisible());
}

TEST_F(ExportStepsTest, AMissingTemplateOrAFailingRewriteEndsTheExportWithItsText) {
  auto project = PageProject();
  const QString working = project->TempFolder;
  TemplatesFolder = Home->File(QStringLiteral("nowhere/"));
  ExportProjectToFile(project.get(), Progress);
  EXPECT_TRUE(Progress.Error());
  EXPECT_TRUE(ExportErrorText.contains(QStringLiteral("Cannot read the page template"))) << ExportErrorText.toStdString();
  EXPECT_TRUE(Summaries.empty());
  EXPECT_FALSE(QFile::exists(Out() + QStringLiteral("/clip.mp4")));
  // The video stays in the working folder, fast-started and whole.
  const QString kept = project->TempFolder + QStringLiteral("clip.mp4");
  EXPECT_EQ(FirstBoxes(kept), "ftyp,moov,free,mdat");
  EXPECT_EQ(ProbeMedia(kept).Video()->Packets, 90);

  // A rewrite that fails halfway leaves the encoder's file as it was.
  project->ExportOptions.Html = false;
  Progress = TScriptedProgress{};
  SetSafeFileFaultForTests(QStringLiteral("/clip.mp4"), 1000);
  ExportProjectToFile(project.get(), Progress);
  SetSafeFileFaultForTests(QString(), 0);
  EXPECT_TRUE(Progress.Error());
  EXPECT_TRUE(ExportErrorText.contains(QStringLiteral("Cannot prepare clip.mp4 for fast start"))) << ExportErrorText.toStdString();
  EXPECT_EQ(FirstBoxes(kept), "ftyp,free,mdat,moov");
  EXPECT_EQ(ProbeMedia(kept).Video()->Packets, 90);
  EXPECT_FALSE(QFile::exists(Out() + QStringLiteral("/clip.mp4")));
  EXPECT_EQ(QDir(working).entryList({QStringLiteral("clip.mp4*")}, QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("clip.mp4")});
}
