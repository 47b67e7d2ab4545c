// The road a new user takes through the program, on the test display and sound server: the real
// program as its entry composes it, its own dialogs and Qt's file dialog answered as a user answers
// them, no stand-in services. After every step the model shows what the step did; the saved file
// opens again with the same objects; a frame of each export matches the canvas at that time.

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "ExportChecks.h"
#include "ProgramRun.h"
#include "editor/UEditor.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKMessageBox.h"
#include "editor/UKNewBlankProject.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "editor/UKStartPage.h"
#include "editor/UKTimeline.h"
#include "export/UKEncoderTest.h"
#include "export/UKExport.h"
#include "export/UKExportSummary.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "panel/UKFramePropPlacement.h"
#include "properties/UKPropPlacement.h"
#include "tests/media/AudioFixtures.h"
#include "tests/platform/media/MediaFixtures.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKPageViewer.h"
#include "uikit/UKWidgets.h"

namespace {

constexpr int kDeadlineMs = 120000;

// ---- media made for the road ---------------------------------------------------------------------

// A picture of four coloured quarters.
QString MakePicture(const QString& AFile) {
  QImage p(200, 120, QImage::Format_RGB32);
  const QRgb colours[4] = {qRgb(220, 40, 40), qRgb(40, 200, 60), qRgb(40, 80, 220), qRgb(230, 220, 40)};
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) p.setPixel(x, y, colours[(y >= 60) * 2 + (x >= 100)]);
  return p.save(AFile) ? AFile : QString();
}

// Two seconds of video whose frames show their index, with a tone as its sound.
QString MakeVideoWithSound(const QString& AFile) {
  const bool made = fixtures::MakeVideo(
      AFile, 160, 90, QStringLiteral("30"), 60,
      {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
       QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")},
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("sine=frequency=440:sample_rate=44100:duration=2")});
  return made ? AFile : QString();
}

QString MakeSound(const QString& AFile) {
  return audio::WriteWav(AFile, 44100, 2, false, 44100 * 3 / 2, audio::Tone(660, 44100, 8000)) ? AFile : QString();
}

// ---- the program as a user drives it -------------------------------------------------------------

// Where a canvas point shows in the scene.
QPoint OnScene(D2D1_POINT_2F ACanvas) {
  const D2D1_POINT_2F p = Editor->Scene->mtransform.TransformPoint(ACanvas);
  return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
}

// A drag with the left button from A to B in steps.
void Drag(QWidget* AWidget, QPoint A, QPoint B) {
  QTest::mousePress(AWidget, Qt::LeftButton, {}, A);
  for (int i = 1; i <= 8; ++i) {
    const QPoint at = A + (B - A) * i / 8;
    QMouseEvent move(QEvent::MouseMove, QPointF(at), AWidget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(AWidget, &move);
  }
  QTest::mouseRelease(AWidget, Qt::LeftButton, {}, B);
}

}  // namespace

using namespace exportcheck;

class RoadTest : public TTempHomeTest {};

TEST_F(RoadTest, ANewUserMakesSavesReopensAndExportsAProject) {
  const QString picture = MakePicture(Home->File(QStringLiteral("picture.png")));
  const QString video = MakeVideoWithSound(Home->File(QStringLiteral("clip.mp4")));
  const QString sound = MakeSound(Home->File(QStringLiteral("tone.wav")));
  ASSERT_FALSE(picture.isEmpty());
  ASSERT_FALSE(video.isEmpty());
  ASSERT_FALSE(sound.isEmpty());
  // the program's own message boxes, Qt's own file dialog
  SetMessageBoxes(nullptr);
  SetNonNativeFileDialogs(true);
  TKDialogAnswers answers;
  QString savedAs;

  const int code = RunProgramWith([&] {
    ASSERT_TRUE(Editor->isVisible());

    // New Blank from the start page, a small canvas typed into the dialog
    answers.Next<Tnewblankproject>([](Tnewblankproject* D) {
      D->edWidth->setValue(320);
      D->edHeight->setValue(180);
      D->btnCreate->click();
    });
    QTest::mouseClick(Editor->panelIntro->btnNewProject, Qt::LeftButton);
    ASSERT_NE(Active(), nullptr);
    int32_t w = 0, h = 0;
    Active()->GetProjectSize(w, h);
    EXPECT_EQ(QSize(w, h), QSize(320, 180));
    EXPECT_TRUE(Active()->Objects.empty());

    // the first save: Ctrl+S, Enter, in the projects folder under the proposed name
    const QString projects = GetProjectsFolder(Settings);
    answers.Next<QFileDialog>([&](QFileDialog* D) {
      auto* edit = D->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      EXPECT_EQ(QDir(D->directory()).absolutePath(), QDir(projects).absolutePath());
      EXPECT_EQ(edit ? edit->text() : QString(), QStringLiteral("Untitled Project"));
      if (edit) QTest::keyClick(edit, Qt::Key_Return);
    });
    // a shortcut reaches the window that has the keyboard
    Editor->activateWindow();
    ASSERT_TRUE(WaitFor([] { return QApplication::activeWindow() == Editor; }, kDeadlineMs));
    QTest::keyClick(Editor, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(answers.AllAnswered()) << "Ctrl+S showed no save dialog";
    EXPECT_TRUE(QFileInfo::exists(JoinPath(projects, QStringLiteral("Untitled Project.orq"))));
    EXPECT_FALSE(Active()->Modified());

    // a picture and a video with sound through the Insert menu, a sound file through its button
    answers.Next<QFileDialog>([&](QFileDialog* D) { TypeFileName(D, picture); });
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(2, "actAddImage"));
    ASSERT_EQ(ObjectsOf(otImage).size(), 1u);
    answers.Next<QFileDialog>([&](QFileDialog* D) { TypeFileName(D, video); });
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(2, "actAddVideo"));
    ASSERT_EQ(ObjectsOf(otVideo).size(), 1u);
    TKObject* clip = ObjectsOf(otVideo).front();
    EXPECT_TRUE(clip->HasAudio());
    EXPECT_EQ(Active()->SelectedObject, clip);
    answers.Next<QFileDialog>([&](QFileDialog* D) { TypeFileName(D, sound); });
    QTest::mouseClick(Editor->panelObjects->btnAudio, Qt::LeftButton);
    ASSERT_EQ(ObjectsOf(otAudio).size(), 1u);
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(answers.Unexpected.isEmpty()) << answers.Unexpected.join(", ").toStdString();

    // the video's opacity typed into the panel
    Editor->SetSelectedObject(clip, true);
    TFramePropPlacement* frame = ShownOnItsTab<TFramePropPlacement>(ptPlacement);
    ASSERT_NE(frame, nullptr);
    TKSpinEdit* opacity = frame->edOpacity->KEdit();
    opacity->setFocus();
    opacity->selectAll();
    QTest::keyClicks(opacity, QStringLiteral("50"));
    QTest::keyClick(opacity, Qt::Key_Return);
    TKPropPlacement* placement = ObjectPlacement(clip);
    ASSERT_NE(placement, nullptr);
    EXPECT_FLOAT_EQ(placement->Opacity(), 0.5f);

    // moved and made larger with the mouse on the canvas
    Editor->Scene->RenderToImage();
    const D2D1_POINT_2F before = placement->Position();
    Drag(Editor->Scene, OnScene(before), OnScene({before.x + 40, before.y + 20}));
    EXPECT_NEAR(placement->Position().x, before.x + 40, 10);
    EXPECT_NEAR(placement->Position().y, before.y + 20, 10);
    Editor->Scene->RenderToImage();
    const D2D1_SIZE_F size = placement->GetScaledSize();
    const D2D1_POINT_2F at = placement->Position();
    // the right side's handle: a clip keeps its aspect, so it offers the sides and no corners
    const TKHandle* side = Editor->Scene->SelectionTool->Handle(3);
    ASSERT_TRUE(side && side->FVisible);
    const D2D1_POINT_2F corner{at.x + side->FPropPlacement->Position().x, at.y + side->FPropPlacement->Position().y};
    Drag(Editor->Scene, OnScene(corner), OnScene({corner.x + 32, corner.y}));
    EXPECT_GT(placement->GetScaledSize().width, size.width + 20);
    EXPECT_NEAR(placement->GetScaledSize().height / placement->GetScaledSize().width, size.height / size.width, 0.01);
    EXPECT_FLOAT_EQ(placement->Opacity(), 0.5f);

    // split at one second, undone and done again from the Edit menu
    Editor->Timeline->RenderToImage();
    const QPoint ruler(int(std::lround(Editor->Timeline->TimeToX(1000))), Editor->Timeline->TopSpace / 2);
    QTest::mouseClick(Editor->Timeline, Qt::LeftButton, {}, ruler);
    EXPECT_EQ(Editor->GetPlayHead(), 1000);
    Editor->SetSelectedObject(clip, true);
    answers.Next<TKMessageBox>([](TKMessageBox* D) { Click(D, QStringLiteral("Yes")); });
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "ActSplit"));
    EXPECT_TRUE(answers.AllAnswered()) << "no question before the split";
    EXPECT_EQ(ObjectsOf(otVideo).size(), 2u);
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "actUndo"));
    EXPECT_EQ(ObjectsOf(otVideo).size(), 1u);
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "actRedo"));
    ASSERT_EQ(ObjectsOf(otVideo).size(), 2u);

    // Save As a name with a blank and a letter beyond ASCII
    const QString name = QStringLiteral("Straßen café");
    answers.Next<QFileDialog>([&](QFileDialog* D) { TypeFileName(D, name); });
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(0, "actSaveAs"));
    savedAs = JoinPath(projects, name + QStringLiteral(".orq"));
    ASSERT_TRUE(QFileInfo::exists(savedAs)) << savedAs.toStdString();
    EXPECT_EQ(Active()->ObjectName(), name);
    EXPECT_FALSE(Active()->Modified());
    EXPECT_TRUE(Editor->windowTitle().contains(name));
    EXPECT_EQ(Settings.RecentProjects[1].Get(), savedAs);
    // what the file holds, read by a project of its own
    auto seen = [](const TKProject& P) {
      QStringList out;
      for (const auto& o : P.Objects)
        out << QStringLiteral("%1 %2-%3").arg(int(o->ObjectType())).arg(o->TimeStart()).arg(o->TimeEnd());
      return out;
    };
    const QStringList made = seen(*Active());
    {
      TKProject copy;
      ASSERT_EQ(copy.OpenFromFile(savedAs), QString());
      EXPECT_EQ(seen(copy), made);
    }

    // closed, then opened again from the start page's first tile
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(0, "actClose"));
    ASSERT_EQ(Active(), nullptr);
    ASSERT_TRUE(Editor->panelIntro->isVisible());
    QTest::mouseClick(Editor->panelIntro->btnrecent[1], Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return Active() != nullptr; }, kDeadlineMs));
    EXPECT_EQ(seen(*Active()), made);
    ASSERT_EQ(ObjectsOf(otVideo).size(), 2u);
    TKPropPlacement* reopened = ObjectPlacement(ObjectsOf(otVideo).front());
    ASSERT_NE(reopened, nullptr);
    EXPECT_FLOAT_EQ(reopened->Opacity(), 0.5f);

    // MP4 and GIF exports, each frame at half a second against the canvas then
    const std::pair<int, QString> formats[] = {{efMP4H264Software, QStringLiteral(".mp4")},
                                               {efGIF, QStringLiteral(".gif")}};
    for (const auto& [format, extension] : formats) {
      SCOPED_TRACE(extension.toStdString());
      Editor->SetPlayHead(500);
      const QImage shown = Editor->Scene->RenderToImage();
      const QString canvas = Home->File(QStringLiteral("canvas") + extension + QStringLiteral(".png"));
      ASSERT_TRUE(Active()->ExportFrame(canvas, false));
      QString written;
      ASSERT_NO_FATAL_FAILURE(ExportFromMenu(answers, format, written));
      EXPECT_TRUE(written.endsWith(name + extension)) << written.toStdString();
      ASSERT_TRUE(QFileInfo(written).size() > 0);
      EXPECT_EQ(StreamKinds(written),
                extension == QLatin1String(".mp4") ? QStringLiteral("video\naudio") : QStringLiteral("video"));
      const QImage frameAt = FrameAt(written, 500, Home->File(QStringLiteral("frame") + extension + ".png"));
      const QImage wanted = QImage(canvas).convertToFormat(QImage::Format_RGB32);
      EXPECT_LE(WorstTileDifference(frameAt, wanted), 12) << written.toStdString();
      // the canvas shows what it showed before the export
      EXPECT_EQ(Editor->Scene->RenderToImage(), shown);
    }
    EXPECT_TRUE(answers.Unexpected.isEmpty()) << answers.Unexpected.join(", ").toStdString();
    Editor->grab().save(TestOutputFolder() + QStringLiteral("/road-end.png"));

    // Exit from the File menu ends the run; the export's choices are kept when the user wants
    if (Active()->Modified())
      answers.Next<TKMessageBox>([](TKMessageBox* D) { Click(D, QStringLiteral("No")); });
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(0, "actExit"));
    EXPECT_TRUE(answers.AllAnswered());
  });
  EXPECT_EQ(code, 0);
  SetNonNativeFileDialogs(false);
  SetMessageBoxes(&ScriptedBoxes());
}
