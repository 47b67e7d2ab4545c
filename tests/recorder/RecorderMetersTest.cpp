// The level meters drawn into pictures: the bar of a source button, the microphone's volume figure,
// the rising bar of a paint box, and the panel's meters as its engines report levels. The last test
// runs the program's microphone engine on a humming source of the test's own.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QSlider>

#include "../platform/audio/PulseFixtures.h"
#include "RecorderFixture.h"
#include "foundation/UKScreen.h"
#include "recorder/UKRecorderMeters.h"

namespace {

// The fill is needed because a new QImage holds uninitialised pixels, and Painted counts whatever
// has a nonzero alpha.
QImage Blank(int W, int H) {
  QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Even a faint, antialiased pixel counts as painted. X and Y must lie inside the image.
bool Painted(const QImage& AImage, int X, int Y) { return qAlpha(AImage.pixel(X, Y)) != 0; }

// The painted columns of row Y, and the painted rows of column X.
int PaintedInRow(const QImage& AImage, int Y) {
  int n = 0;
  for (int x = 0; x < AImage.width(); ++x) n += Painted(AImage, x, Y);
  return n;
}
int PaintedInColumn(const QImage& AImage, int X) {
  int n = 0;
  for (int y = 0; y < AImage.height(); ++y) n += Painted(AImage, X, y);
  return n;
}
bool AnyPainted(const QImage& AImage, const QRect& ARect) {
  // QRect's bottom() and right() are the last row and column inside it, hence the <=: QRect(10,
  // 33, 40, 6) covers columns 10 to 49 and rows 33 to 38.
  for (int y = ARect.top(); y <= ARect.bottom(); ++y)
    for (int x = ARect.left(); x <= ARect.right(); ++x)
      if (Painted(AImage, x, y)) return true;
  return false;
}
// White of the volume figure.
bool AnyWhite(const QImage& AImage, const QRect& ARect) {
  for (int y = ARect.top(); y <= ARect.bottom(); ++y)
    for (int x = ARect.left(); x <= ARect.right(); ++x) {
      const QRgb p = AImage.pixel(x, y);
      // All three colour channels must be high, so a strongly green or red bar pixel does not pass
      // for text. The alpha test drops faint edge pixels, whose colour alone could read as white.
      if (qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) return true;
    }
  return false;
}

// It spans columns 10 to 109. The width of 100 makes a level in percent equal the bar's width in
// pixels.
const QRect kContent(10, 5, 100, 40);  // bottom edge 45: the bar covers rows 33 to 38

}  // namespace

TEST(RecorderMeters, ButtonBarFillsItsShareOfTheContentWidth) {
  struct Case {
    int Level;
    int Width;
  };
  // Round halves to even: 7 × 50 / 100 = 3.5 gives 4, 5 × 50 / 100 = 2.5 gives 2
  const Case cases[] = {{100, 100}, {50, 50}, {1, 1}, {0, 0}, {-20, 0}};
  // Level -20 must paint nothing, just as 0 does.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Level);
    QImage image = Blank(120, 50);
    {
      QPainter p(&image);
      DrawButtonLevel(p, kContent, c.Level);
    }
    for (int y = 33; y <= 38; ++y) EXPECT_EQ(PaintedInRow(image, y), c.Width) << y;
    EXPECT_EQ(PaintedInRow(image, 32), 0);
    EXPECT_EQ(PaintedInRow(image, 39), 0);
    if (c.Width > 0) {
      EXPECT_TRUE(Painted(image, 10, 35));
      EXPECT_FALSE(Painted(image, 9, 35));
    }
    if (c.Level == 100) {
      // green at the content's top-left, red at its bottom-right
      const QRgb left = image.pixel(10, 35), right = image.pixel(109, 35);
      EXPECT_GT(qGreen(left), qRed(left));
      EXPECT_GT(qRed(right), qGreen(right));
    }
  }
  // These two widths pin the rounding down: cutting off the fraction would give 3 for width 7, and
  // rounding halves up would give 3 for width 5.
  for (const auto& [width, level, expected] : {std::tuple{7, 50, 4}, std::tuple{5, 50, 2}}) {
    QImage image = Blank(20, 50);
    {
      QPainter p(&image);
      DrawButtonLevel(p, QRect(0, 5, width, 40), level);
    }
    EXPECT_EQ(PaintedInRow(image, 35), expected) << width;
  }
}

TEST(RecorderMeters, VolumeFigureShowsOnlyBelowSeventy) {
  for (const int volume : {69, 70, 100, 0}) {
    SCOPED_TRACE(volume);
    QImage image = Blank(120, 80);
    // On this opaque black ground each pixel has full alpha, so the figure is looked for by its
    // whiteness and not with Painted.
    image.fill(Qt::black);
    {
      QPainter p(&image);
      DrawButtonVolume(p, kContent, volume, 1.0f);
    }
    // 69 and 70 sit on either side of the limit. Volume 0 still shows its figure.
    const bool shown = volume < 70;
    // right-aligned, from 15 pixels above the content's bottom edge
    EXPECT_EQ(AnyWhite(image, QRect(60, 30, 50, 30)), shown);
    EXPECT_FALSE(AnyWhite(image, QRect(0, 0, 60, 80)));
    EXPECT_FALSE(AnyWhite(image, QRect(0, 0, 120, 30)));
  }
  EXPECT_EQ(MeterVolumeFont(1.0f).pixelSize(), 10);
  EXPECT_EQ(MeterVolumeFont(1.5f).pixelSize(), 15);
}

TEST(RecorderMeters, BoxBarRisesFromTheBottom) {
  struct Case {
    int Level;
    int Height;
  };
  const Case cases[] = {{100, 26}, {50, 13}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Level);
    QImage image = Blank(6, 26);
    {
      QPainter p(&image);
      DrawBoxLevel(p, image.size(), c.Level);
    }
    for (int x = 0; x < 6; ++x) EXPECT_EQ(PaintedInColumn(image, x), c.Height);
    if (c.Height > 0) {
      EXPECT_TRUE(Painted(image, 0, 25));
      // The bar's top row runs the full width. At level 50 it is 13 rows tall, so it starts at row
      // 26 - 13 = 13 and ends at row 25.
      EXPECT_EQ(PaintedInRow(image, 26 - c.Height), 6);
    }
    if (c.Level == 100) {
      const QRgb bottom = image.pixel(0, 25), top = image.pixel(5, 0);
      EXPECT_GT(qGreen(bottom), qRed(bottom));
      EXPECT_GT(qRed(top), qGreen(top));
    }
  }
}

class RecorderMetersPanel : public RecorderFixture {
protected:
  void TearDown() override {
    // The scale outlives the panel, and a test here sets it to 144, so it is reset for the tests
    // that follow.
    SetScreenPPI(0);
    RecorderFixture::TearDown();
  }
  QImage Mic() {
    QImage image = Blank(120, 50);
    QPainter p(&image);
    Panel->DrawMeterMic(p, kContent);
    return image;
  }
};

TEST_F(RecorderMetersPanel, DrawsTheEnginesLevelsOnlyWhileTheButtonIsDown) {
  Panel->StartMic();
  Panel->StartSC();
  TFakeEngine* mic = Engines.Engine(QStringLiteral("mic"));
  TFakeEngine* sound = Engines.Engine(QStringLiteral("sound"));
  // The fakes are looked up after both starts, and a missing one must end the test before its
  // callbacks are used.
  ASSERT_TRUE(mic && sound);
  mic->OnLevel(100);
  mic->OnVolume(69, 0);
  sound->OnLevel(50);
  EXPECT_EQ(Panel->gpmicvolume->value(), 69);

  // up: nothing, though levels arrive
  EXPECT_FALSE(AnyPainted(Mic(), QRect(0, 0, 120, 50)));
  Panel->btnMic->setChecked(true);
  Panel->btnSound->setChecked(true);
  QImage image = Mic();
  // The level of 100 came in while the button was up. Drawing it now shows that the panel keeps
  // reported levels and only holds back the painting.
  EXPECT_EQ(PaintedInRow(image, 35), 100);
  EXPECT_TRUE(AnyWhite(image, QRect(60, 30, 50, 20)));
  // level 0 still shows a low volume
  mic->OnLevel(0);
  image = Mic();
  // The area stops at column 49 because the right-aligned figure shares rows with the bar and
  // would count as paint.
  EXPECT_FALSE(AnyPainted(image, QRect(10, 33, 40, 6)));
  EXPECT_TRUE(AnyWhite(image, QRect(60, 30, 50, 20)));
  // With the level still 0, a volume of 70 takes away the last thing drawn.
  mic->OnVolume(70, 0);
  EXPECT_FALSE(AnyPainted(Mic(), QRect(0, 0, 120, 50)));

  QImage box = Blank(6, 26);
  {
    QPainter p(&box);
    Panel->pbsound->resize(6, 26);
    Panel->pbsoundPaint(p);
  }
  // The sound engine's level of 50 fills half of the 26 rows.
  EXPECT_EQ(PaintedInColumn(box, 0), 13);
  // the button paints its meter over its face
  const QRect content = Panel->btnSound->ContentRect();
  const QImage face = Panel->btnSound->grab().toImage();
  // Nine pixels above the bottom edge falls within the bar, which lies 7 to 12 pixels above it:
  // for kContent this is row 36 of 33 to 38.
  const int y = content.y() + content.height() - 9;
  const QRgb left = face.pixel(content.x() + 1, y);
  // The margin of 40 tells the bar's green from a nearly grey button face.
  EXPECT_GT(qGreen(left), qRed(left) + 40);
  EXPECT_GT(qGreen(left), qBlue(left) + 40);

  SetScreenPPI(144);
  // The panel takes up the new scale here: 144 / 96 = 1.5, which turns the 10 pixel font into 15.
  Panel->ApplyPanelSize(false);
  EXPECT_EQ(MeterVolumeFont(Panel->dpiX).pixelSize(), 15);
}

TEST_F(RecorderMetersPanel, VoiceRunsOnTheChosenSourceWithLevelsAndItsVolume) {
  ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
  SetRecorderEngines(nullptr);  // the program's engines
  // The process id keeps the source names of parallel test runs apart.
  const QString tag = QStringLiteral("%1").arg(QCoreApplication::applicationPid());
  const QString name = QStringLiteral("orl_test_hum_") + tag;
  const QString description = QStringLiteral("Orlendra_Test_Hum_") + tag;
  const QString module = pulse::Pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                                       QStringLiteral("source_name=") + name, QStringLiteral("frequency=440"),
                                       QStringLiteral("source_properties=device.description=") + description});
  ASSERT_FALSE(module.isEmpty());
  // The destructor also runs when a later ASSERT leaves the test early, so the source does not
  // stay loaded in the server.
  struct TUnload {
    QString Module;
    ~TUnload() { pulse::Pactl({QStringLiteral("unload-module"), Module}); }
  } unload{module};

  // The menu is filled only after the module is loaded, so that the new source can be among its
  // entries.
  Panel->PopulateMicMenu();
  QAction* item = nullptr;
  for (QAction* a : Panel->PopupMenuMic->actions())
    if (a->data().toString() == description) item = a;
  ASSERT_TRUE(item);
  item->trigger();
  EXPECT_TRUE(Panel->btnMic->isChecked());

  // the server shows a recording stream on that source
  const QString index = [&] {
    // The short lists are split by tabs. A source has its index in field 0 and its name in field
    // 1, while a recording stream names its source in field 1 by index, so the index is looked up
    // first.
    for (const QString& line : pulse::Pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")})
                                   .split(QLatin1Char('\n')))
      if (line.section(QLatin1Char('\t'), 1, 1) == name) return line.section(QLatin1Char('\t'), 0, 0);
    return QString();
  }();
  ASSERT_FALSE(index.isEmpty());
  EXPECT_TRUE(WaitFor([&] {
    for (const QString& line :
         pulse::Pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
             .split(QLatin1Char('\n')))
      if (line.section(QLatin1Char('\t'), 1, 1) == index) return true;
    return false;
  }));
  // Levels and volume arrive some time after the stream opens, and the picture below needs a level
  // above 0.
  EXPECT_TRUE(WaitFor([&] { return Panel->AudioMicLevel() > 0 && Panel->AudioMicVolume() > 0; }));
  QImage image = Blank(120, 50);
  {
    QPainter p(&image);
    Panel->DrawMeterMic(p, kContent);
  }
  EXPECT_GT(PaintedInRow(image, 35), 0);

  Panel->gpmicvolume->setValue(37);
  EXPECT_TRUE(WaitFor([&] {
    // The leading space keeps 137% from matching.
    return pulse::Pactl({QStringLiteral("get-source-volume"), name}).contains(QStringLiteral(" 37%"));
  }));
  // Recording stops before the end of the scope unloads the source it reads from.
  Panel->StopMic();
}
