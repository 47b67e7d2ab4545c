// The recorder panel's size at the screen's scale, its placement beside the capture frame or the
// camera preview, its Settings button, size label and dots, and pictures of the panel and the
// frame at 96 and 144 DPI for a person to look at.

#include <gtest/gtest.h>

#include <QLabel>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>

#include "TestSupport.h"
#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "platform/DiskSpace.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"

namespace {

class TFixedDisk final : public IDiskSpace {
public:
  TVolumeSpace VolumeOf(const QString&) const override {
    TVolumeSpace v;
    v.Valid = Bytes >= 0;
    v.BytesAvailable = Bytes;
    return v;
  }
  int64_t Bytes = -1;
};

class RecorderPanelLayout : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    Settings.FullScreen = false;
    SetDiskSpace(&Disk);
  }
  void TearDown() override {
    KRecorder = nullptr;
    recordWindow = nullptr;
    previewCamera = nullptr;
    Panel.reset();
    Frame.reset();
    Camera.reset();
    SetDiskSpace(nullptr);
    SetScreenPPI(0);
    TTempHomeTest::TearDown();
  }
  // The panel and frame go with the globals that point at them, so that no new one reads a freed one.
  void Drop() {
    KRecorder = nullptr;
    recordWindow = nullptr;
    Panel.reset();
    Frame.reset();
  }
  void Make(int APPI) {
    Drop();
    SetScreenPPI(APPI);
    Panel = std::make_unique<TKRecorder>();
    KRecorder = Panel.get();
    Frame = std::make_unique<TrecordWindow>();
    recordWindow = Frame.get();
  }
  // The user's drag of the panel's title strip, its top-left corner ending at ATo.
  void DragTitle(const QPoint& ATo) {
    QWidget* strip = Panel->titleBar;
    const QPoint grip(ScalePPI(200), strip->height() / 2);
    const QPoint from = strip->mapToGlobal(grip);
    const QPoint to = from + (ATo - Panel->frameGeometry().topLeft());
    auto send = [strip](QEvent::Type AType, const QPoint& AGlobal, Qt::MouseButton AButton, Qt::MouseButtons AButtons) {
      QMouseEvent e(AType, QPointF(strip->mapFromGlobal(AGlobal)), QPointF(AGlobal), AButton, AButtons, Qt::NoModifier);
      QCoreApplication::sendEvent(strip, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  void Save(QWidget* AWidget, const QString& AName) {
    EXPECT_TRUE(AWidget->grab().save(TestOutputFolder() + QLatin1Char('/') + AName));
  }

  TFixedDisk Disk;
  std::unique_ptr<TKRecorder> Panel;
  std::unique_ptr<TrecordWindow> Frame;
  std::unique_ptr<TpreviewCamera> Camera;
};

TEST_F(RecorderPanelLayout, SizeAtTheScreensScale) {
  struct Case {
    int PPI, ClientW, ClientH, WindowH, RecordingW;
    QRect Rec;
  };
  const Case cases[] = {{96, 686, 62, 0, 526, QRect(622, 2, 58, 58)}, {144, 1028, 92, 149, 788, QRect(933, 3, 87, 87)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.PPI);
    Make(c.PPI);
    EXPECT_EQ(Panel->pageViewer->size(), QSize(c.ClientW, c.ClientH));
    if (c.WindowH > 0) {
      EXPECT_EQ(Panel->height(), c.WindowH);
    }
    EXPECT_EQ(Panel->height(), Panel->titleBar->height() + c.ClientH);
    EXPECT_EQ(Panel->btnRec->geometry(), c.Rec);
    Panel->btnScreen->setChecked(true);
    Panel->UpdateCaption();
    Panel->show();
    Frame->SetCaptureBoundsRect({100, 100, 740, 460});
    Frame->show();
    Save(Panel.get(), QStringLiteral("panel-%1.png").arg(c.PPI));
    Save(Frame.get(), QStringLiteral("frame-%1.png").arg(c.PPI));
    // the frame's minimum is the panel's right and bottom edge plus 16
    Frame->SetNewSize(10, 10);
    EXPECT_EQ(Frame->size(), QSize(ScalePPI(340) + 16, ScalePPI(51) + 16));

    Panel->pageViewer->setCurrentWidget(Panel->pageRecord);
    Panel->ApplyPanelSize(true);
    EXPECT_EQ(Panel->pageViewer->width(), c.RecordingW);
    EXPECT_FALSE(Panel->btnSettings->isVisibleTo(Panel.get()));
    Panel->pageViewer->setCurrentWidget(Panel->pageStart);
    EXPECT_TRUE(Panel->btnSettings->isVisibleTo(Panel.get()));
    Drop();
  }
}

// The title strip's Settings and Minimize buttons carry glyphs of the icon set, not empty faces, and
// the glyphs grow with the scale.
TEST_F(RecorderPanelLayout, TitleButtonsShowTheirGlyphs) {
  for (int ppi : {96, 144}) {
    Make(ppi);
    Panel->show();
    for (QPushButton* button : {Panel->btnSettings, Panel->btnMinimize}) {
      SCOPED_TRACE(button->objectName().toStdString() + " " + std::to_string(ppi));
      const QImage face = button->grab().toImage();
      const QColor back = face.pixelColor(1, 1);
      int ink = 0;
      for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x) {
          const QColor c = face.pixelColor(x, y);
          if (std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue()) >
              90)
            ++ink;
        }
      // the minimize bar is the smaller: about 10 × 1.5 pixels at 96 DPI
      EXPECT_GT(ink, 8 * ppi * ppi / (96 * 96));
    }
    Drop();
  }
}

TEST_F(RecorderPanelLayout, FollowsTheFrameUntilTheUserMovesItAway) {
  Make(96);
  Panel->btnScreen->setChecked(true);
  Panel->show();
  // the offscreen screen is 800 pixels wide: the panel (686) has room to follow between 0 and 114
  Frame->SetCaptureBoundsRect({100, 100, 500, 400});
  Frame->show();
  Panel->move(200, 200);
  Panel->TryRePosition();
  EXPECT_EQ(Panel->pos(), QPoint(100, 405));
  EXPECT_TRUE(Panel->reposition);
  // the frame moves: the panel follows
  Frame->SetCaptureBoundsRect({50, 120, 450, 420});
  EXPECT_EQ(Panel->pos(), QPoint(50, 425));
  // a move the program makes itself is not the user's: the panel goes on following
  Panel->move(40, 425);
  EXPECT_TRUE(Panel->reposition);
  Frame->SetCaptureBoundsRect({70, 120, 470, 420});
  EXPECT_EQ(Panel->pos(), QPoint(70, 425));
  // beside a frame that reaches past the screen's edge the panel stays on the screen
  Frame->SetCaptureBoundsRect({300, 120, 900, 420});
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(Panel->pos(), QPoint(work.right() + 1 - Panel->frameGeometry().width(), 425));
  Frame->SetCaptureBoundsRect({70, 120, 470, 420});
  EXPECT_EQ(Panel->pos(), QPoint(70, 425));
  // the user drags the panel away by its title strip; the frame moves without reaching it: the panel stays
  DragTitle(QPoint(400, 450));
  EXPECT_TRUE(WaitFor([&] { return !Panel->reposition; }));
  Frame->SetCaptureBoundsRect({60, 130, 460, 430});
  EXPECT_EQ(Panel->pos(), QPoint(400, 450));
  // the frame is moved under the panel: the panel goes to a free side again
  Frame->SetCaptureBoundsRect({100, 300, 500, 500});
  EXPECT_EQ(Panel->pos(), QPoint(100, 505));
  // the next session finds the panel beside the frame where the program put it: it follows at once
  Panel->StartPlacement();
  Frame->SetCaptureBoundsRect({100, 100, 500, 300});
  EXPECT_EQ(Panel->pos(), QPoint(100, 305));
  // one the user dragged away stays where the user put it in the next session too
  DragTitle(QPoint(600, 700));
  EXPECT_TRUE(WaitFor([&] { return !Panel->reposition; }));
  Panel->StartPlacement();
  Frame->SetCaptureBoundsRect({120, 100, 520, 300});
  EXPECT_EQ(Panel->pos(), QPoint(600, 700));
}

TEST_F(RecorderPanelLayout, CameraOnlyPlacesThePanelBesideThePreview) {
  Make(96);
  Camera = std::make_unique<TpreviewCamera>();
  previewCamera = Camera.get();
  Camera->setGeometry(100, 100, 320, 240);
  Frame->SetCaptureBoundsRect({400, 100, 800, 400});
  {
    // the source alone, without starting a camera
    const QSignalBlocker quiet(Panel->btnCamera);
    Panel->btnCamera->setChecked(true);
  }
  Panel->move(150, 150);
  Panel->TryRePosition();
  EXPECT_EQ(Panel->pos(), QPoint(100, 345));
}

TEST_F(RecorderPanelLayout, SizeLabelAndDots) {
  Make(96);
  Panel->pageViewer->setCurrentWidget(Panel->pageRecord);
  // the free space unknown: the written size alone
  Disk.Bytes = -1;
  Panel->UpdateSize();
  EXPECT_EQ(Panel->lsize->text(), QStringLiteral("0 KB"));
  Disk.Bytes = int64_t(87) * 1024 * 1024 * 1024;
  Panel->UpdateSize();
  EXPECT_EQ(Panel->lsize->text(), QStringLiteral("0 KB / 87 GB"));
  // right-aligned to the clock's right edge
  EXPECT_EQ(Panel->lsize->geometry().right() + 1, Panel->ltime->geometry().right() + 1);
  // the clock shows a whole time, at either scale, in the fonts of this desktop
  for (const int ppi : {96, 144}) {
    Make(ppi);
    Panel->SetRecordingTime(86399);
    const QFontMetrics metrics(Panel->ltime->font());
    EXPECT_LE(metrics.horizontalAdvance(Panel->ltime->text()), Panel->ltime->contentsRect().width())
        << ppi << " PPI: " << Panel->ltime->text().toStdString();
    EXPECT_GE(Panel->ltime->font().pixelSize(), ScalePPI(20)) << ppi << " PPI";
  }
  Make(96);

  // the camera dot hides while the preview is not shown
  Panel->pCameraRec->setVisible(true);
  Panel->UpdatepCameraRec();
  EXPECT_FALSE(Panel->pCameraRec->isVisibleTo(Panel.get()));
}

}  // namespace
