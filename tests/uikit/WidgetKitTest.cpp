/*
 * Checks the basic widgets and the icon set beneath them: captions, units, value limits, change
 * events, glyph outlines and drawn pictures. Input is sent as Qt events straight to the widget,
 * and signals are counted by lambdas. Several tests draw on one icon set loaded for the whole
 * process; the test that makes loading fail has to load the real set again for the tests after it.
 * The last test puts the widgets in one window and saves it at two pixel ratios.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "TestSupport.h"
#include "uikit/UKIconSet.h"
#include "uikit/UKIcons.h"
#include "uikit/UKWidgets.h"

namespace {

void Press(QWidget* AWidget, const QPoint& APos) {
  QMouseEvent press(QEvent::MouseButtonPress, APos, AWidget->mapToGlobal(APos), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(AWidget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, APos, AWidget->mapToGlobal(APos), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(AWidget, &release);
}

// Pixels that differ clearly from the widget's background.
int InkPixels(const QImage& AImage, const QColor& ABackground) {
  int n = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) {
      const QColor c = AImage.pixelColor(x, y);
      // Adds up the differences in red, green and blue and counts a pixel above 60. Alpha is left
      // out, so against Qt::transparent, whose colour parts are 0, the picture has to be drawn in
      // a light colour to count.
      if (std::abs(c.red() - ABackground.red()) + std::abs(c.green() - ABackground.green()) +
              std::abs(c.blue() - ABackground.blue()) >
          60)
        ++n;
    }
  return n;
}

}  // namespace

TEST(WidgetKit, CaptionsFollowTheAcceleratorConvention) {
  // In "&&&x" the first two characters give one real "&" and the third marks the x, which leaves
  // "&x". A single "&" at the end marks nothing and is dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"Save &As", "Save As"}, {"Tom && Jerry", "Tom & Jerry"}, {"&&&x", "&x"}, {"end&", "end"}, {"", ""}};
  for (const auto& [caption, text] : cases) EXPECT_EQ(CaptionText(QString::fromUtf8(caption)), QString::fromUtf8(text));
  TKLabel label;
  label.SetCaption(QStringLiteral("Fill && border"));
  EXPECT_EQ(label.text(), QStringLiteral("Fill & border"));
  EXPECT_EQ(label.Caption(), QStringLiteral("Fill && border"));
  // A stock Qt button has no tag of its own; TagOf gives 0 until SetTag has stored one.
  QPushButton stock;
  EXPECT_EQ(TagOf(&stock), 0);
  SetTag(&stock, 6);
  EXPECT_EQ(TagOf(&stock), 6);
}

TEST(WidgetKit, SpinEditShowsItsUnitAndTellsTheUsersEditsFromTheProgramsOwn) {
  TKSpinEdit edit;
  edit.setRange(0, 1000);
  edit.SetUnitText(QStringLiteral("px"));
  // The unit gets a blank before it when it has none: "px" shows as "12.5 px", while " %" keeps
  // its single one.
  edit.SetValueByCode(12.5);
  EXPECT_EQ(edit.text(), QStringLiteral("12.5 px"));
  EXPECT_FALSE(edit.Modified);
  edit.SetValueByCode(40);
  EXPECT_EQ(edit.text(), QStringLiteral("40 px"));
  edit.SetUnitText(QStringLiteral(" %"));
  EXPECT_EQ(edit.text(), QStringLiteral("40 %"));

  int keys = 0;
  QObject::connect(&edit, &TKSpinEdit::KeyDown, [&](int AKey) { keys += AKey == Qt::Key_Up; });
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  // One step up from 40 gives 41. Modified must turn true here, after staying false for
  // SetValueByCode, since it is what tells the two kinds of change apart.
  QApplication::sendEvent(&edit, &up);
  EXPECT_DOUBLE_EQ(edit.value(), 41);
  EXPECT_TRUE(edit.Modified);
  EXPECT_EQ(keys, 1);
}

TEST(WidgetKit, TrackBarJumpsToThePressAndClampsItsValue) {
  TKTrackBar bar;
  bar.resize(210, 20);
  bar.setRange(0, 100);
  int changes = 0;
  QObject::connect(&bar, &TKTrackBar::Change, [&] { ++changes; });
  bar.show();
  // 200 of 210 pixels is about 95 percent of the width, so the check for more than 90 leaves room
  // for the thumb's margins.
  Press(&bar, QPoint(200, 10));
  EXPECT_GT(bar.Value(), 90);
  EXPECT_GE(changes, 1);
  bar.SetValue(500);
  EXPECT_EQ(bar.Value(), 100);
  const int before = changes;
  bar.SetValue(100);  // no move, no change
  EXPECT_EQ(changes, before);
}

TEST(WidgetKit, CheckBoxRaisesClickForEveryChange) {
  TKCheckBox box;
  int clicks = 0;
  QObject::connect(&box, &TKCheckBox::Click, [&] { ++clicks; });
  box.setChecked(true);  // by code too
  box.setChecked(true);
  // The press clears the mark and raises the second click; the repeated setChecked(true) before it
  // changed nothing.
  Press(&box, QPoint(5, 5));
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box.isChecked());
}

TEST(WidgetKit, CircleProgressClampsToAPercentage) {
  TKCircleProgress circle;
  for (const auto& [value, shown] : {std::pair{-5, 0}, {0, 0}, {42, 42}, {100, 100}, {150, 100}}) {
    circle.SetValue(value);
    EXPECT_EQ(circle.Value(), shown);
  }
}

TEST(WidgetKit, GlyphsAreRegisteredAndDrawnSharplyAtAPixelRatioOfTwo) {
  for (int index : {giExpand, giReset, giWarning, giQuestion, giInformation, giBusy, giStepRunning, giStepDone})
    EXPECT_TRUE(HasGlyph(index)) << index;
  EXPECT_FALSE(HasGlyph(4711));

  const QIcon icon = GlyphIcon(giStepDone, Qt::white);
  const QPixmap one = icon.pixmap(QSize(16, 16), 1.0);
  const QPixmap two = icon.pixmap(QSize(16, 16), 2.0);
  EXPECT_EQ(two.size(), QSize(32, 32));
  EXPECT_DOUBLE_EQ(two.devicePixelRatio(), 2.0);
  // Twice the ratio gives about four times the pixels. Asking for more than three leaves room for
  // the edges, where the counts do not scale exactly.
  EXPECT_GT(InkPixels(two.toImage(), Qt::transparent), 3 * InkPixels(one.toImage(), Qt::transparent));
}

TEST(WidgetKit, EveryGlyphNumberIsAnIconOfTheSet) {
  const int numbers[] = {
      giEase,         giLocked,          giMuted,         giSound,         giPlay,        giStop,
      giVisible,      giHidden,          giParallel,      giUnlocked,      giLinked,      giExpand,
      giReset,        giRevert,          giUnlinked,      giWarning,       giQuestion,    giBusy,
      giStepRunning,  giStepDone,        giInformation,   giShape,         giImage,       giVideo,
      giText,         giAudio,           giBlur,          giSketch,        giZoomArea,    giVoiceOver,
      giTransition,   giVideoAction,     giKeystroke,     giClosedCaption, giRecord,      giTextToSpeech,
      giChat,         giSkipToBeginning, giPreviousFrame, giNextFrame,     giSkipToEnd,   giReplay,
      giAnimationAdd, giAnimationDelete, giTimelineTools, giDelete,        giTrimFront,   giTrimEnd,
      giSave,         giExport,          giClose,         giNewProject,    giOpenProject, giQuickRecord,
      giPlayItem,     giEditItem,        giFolders,       giVolume,        giMagnify,     giTextFormat,
      giTextSize,     giCropFree,        giVectorSquare,  giEffects,       giPencil,      giPolygon,
      giSpeech,       giAnimation,       giKeyboard,      giPointer,       giHand,        giPicture,
      giMusic,        giFilm,            giFill,          giCaptions,      giCursorArrow, giSelectFolder};
  for (const int n : numbers) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(HasGlyph(n));
    // Outlines are measured in a square from 0 to 1. The area must exceed 0.04, that of a 0.2 by
    // 0.2 box, which catches empty outlines, and the box may pass the square by 0.01 for rounding.
    const QRectF box = IconOutline(GlyphIconName(n)).boundingRect();
    // a picture inside its design square
    EXPECT_GT(box.width() * box.height(), 0.04) << GlyphIconName(n).toStdString();
    EXPECT_TRUE(QRectF(-0.01, -0.01, 1.02, 1.02).contains(box)) << GlyphIconName(n).toStdString();
  }
  EXPECT_TRUE(GlyphIconName(4711).isEmpty());
  EXPECT_TRUE(IconOutline(QStringLiteral("no-such-icon")).isEmpty());
  // play and stop sit in the middle of the square, as the set draws them
  EXPECT_NEAR(IconOutline(QStringLiteral("stop")).boundingRect().center().y(), 0.5, 0.01);
  EXPECT_NEAR(IconOutline(QStringLiteral("play")).boundingRect().center().y(), 0.5, 0.05);
}

TEST(WidgetKit, AMissingOrDamagedIconSetLoadsNothing) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QLatin1Char('/');
  // A failed load must also drop a set that earlier tests used, as the next check asks.
  EXPECT_FALSE(LoadIconSet(folder));  // nothing there
  EXPECT_FALSE(IconSetLoaded());
  ASSERT_TRUE(WriteBytes(folder + IconFontFile, QByteArray(4096, 'x')));
  // The names file holds a well-formed entry for play, so the refusal has to come from the font
  // file, which exists but is just the letter x 4096 times.
  ASSERT_TRUE(WriteBytes(folder + IconNamesFile, ".mdi-play:before { content: \"\\F40A\"; }"));
  EXPECT_FALSE(LoadIconSet(folder));  // no font in the font file
  EXPECT_TRUE(IconOutline(QStringLiteral("play")).isEmpty());
  // Brings the set back for tests that run later in the same process.
  ASSERT_TRUE(LoadIconSet(TestIconDir()));
  EXPECT_FALSE(IconOutline(QStringLiteral("play")).isEmpty());
}

TEST(WidgetKit, DemoScreenshot) {
  ASSERT_TRUE(ApplyApplicationStyle());
  QWidget demo;
  demo.setObjectName(QStringLiteral("KitDemo"));
  demo.resize(420, 200);
  auto* column = new QVBoxLayout(&demo);
  auto* row = new QHBoxLayout;
  for (int index : {giExpand, giReset, giWarning, giQuestion, giInformation, giBusy, giStepRunning, giStepDone}) {
    auto* image = new TKCharImage(&demo);
    image->SetImageIndex(index);
    image->ImageColor = clBtnText;
    image->setFixedSize(28, 28);
    if (index == giExpand) image->SetRotationAngle(90);
    row->addWidget(image);
  }
  column->addLayout(row);
  auto* row2 = new QHBoxLayout;
  auto* checked = new TKCheckBox(&demo);
  checked->setChecked(true);
  checked->setFixedSize(18, 18);
  checked->ShapeSize = 16;
  auto* unchecked = new TKCheckBox(&demo);
  unchecked->setFixedSize(18, 18);
  unchecked->ShapeSize = 16;
  auto* circle = new TKCircleProgress(&demo);
  circle->SetValue(65);
  circle->setFixedSize(70, 70);
  auto* button = new TKGlyphButton(&demo);
  button->SetGlyphIndex(giReset);
  button->setIconSize(QSize(20, 20));
  auto* edit = new TKSpinEdit(&demo);
  edit->setRange(0, 500);
  edit->SetUnitText(QStringLiteral("px"));
  edit->SetValueByCode(120);
  auto* bar = new TKTrackBar(&demo);
  bar->setRange(0, 100);
  bar->SetValue(35);
  // The pointers have different types, so the list names their common base; a bare braced list
  // would not compile.
  for (QWidget* w : std::initializer_list<QWidget*>{checked, unchecked, circle, button, edit, bar}) row2->addWidget(w);
  column->addLayout(row2);
  auto* panel = new TKPanel(&demo);
  panel->FrameSides = TKPanel::fsBottom;
  panel->FrameColor = clBtnText;
  panel->FrameColorAlpha = 50;
  panel->FillColor = clWindow;
  panel->SetHeight(30);
  auto* caption = new TKLabel(panel);
  caption->SetCaption(QStringLiteral("Panel && caption"));
  caption->move(20, 6);
  column->addWidget(panel);
  demo.show();

  for (const qreal ratio : {1.0, 2.0}) {
    // The pixmap is sized in device pixels and told its ratio before rendering, so the window
    // paints in its own coordinates: at ratio 2, 100 units fill 200 pixels. Setting the ratio
    // after rendering would leave the drawing in one quarter of the pixmap.
    QPixmap shot(demo.size() * ratio);
    shot.setDevicePixelRatio(ratio);
    demo.render(&shot);
    const QString file = TestOutputFolder() + QStringLiteral("/kit-demo@%1x.png").arg(int(ratio));
    ASSERT_TRUE(shot.save(file)) << file.toStdString();
    EXPECT_EQ(shot.toImage().size(), demo.size() * ratio);
  }
}
