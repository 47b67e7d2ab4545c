// The kit's colour button: its gallery, the shared colour dialog behind "More colors..." and its
// swatch.

#include <QApplication>
#include <QColorDialog>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <memory>

#include "TestSupport.h"
#include "uikit/UKColorButton.h"

namespace {

// Each test gets a button wired to a real colour dialog and a count of its ChangeColor signals.
// AnswerDialog plays the user in that dialog and notes the colour it opened with.
class ColorButtonTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    Dialog.reset(NewAppColorDialog(nullptr));
    Button.SetColorDialog(Dialog.get());
    Button.resize(42, 24);
    QObject::connect(&Button, &TKColorButton::ChangeColor, [this] { ++Changes; });
  }
  // Answers the modal colour dialog with AColor (accepted) or cancels it when AColor is invalid.
  void AnswerDialog(const QColor& AColor) {
    // Call this before triggering the entry: the trigger returns only once the dialog is closed,
    // so the answer has to be waiting already. The zero timer fires inside the dialog's own event
    // loop.
    QTimer::singleShot(0, Dialog.get(), [this, AColor] {
      EXPECT_EQ(QApplication::activeModalWidget(), Dialog.get());
      // Read before the answer overwrites it, so it holds the colour that the button handed over.
      SeenByDialog = Dialog->currentColor();
      if (AColor.isValid()) {
        Dialog->setCurrentColor(AColor);
        Dialog->accept();
      } else {
        Dialog->reject();
      }
    });
  }

  // Declared before Button, so that it is destroyed after it: the button is never left with a
  // pointer to a freed dialog.
  std::unique_ptr<QColorDialog> Dialog;
  TKColorButton Button;
  int Changes = 0;
  QColor SeenByDialog;
};

// Runs every way of choosing a colour through the same steps: set a start value, open the gallery,
// choose, then compare the value and the number of signals.
TEST_F(ColorButtonTest, ChoicesSetTheColourAndKeepTheTopByte) {
  const QVector<TColor>& grid = TKColorGallery::GridColors();
  ASSERT_EQ(grid.size() % TKColorGallery::Columns, 0);
  // TColor keeps red in its lowest byte, so 0x0000FF is pure red.
  const int red = int(grid.indexOf(0x0000FF));
  ASSERT_GE(red, 0);

  enum TChoice { chCell, chAutomatic, chMoreColors, chMoreColorsCancelled };
  struct TCase {
    const char* Name;
    TColor Start;
    TChoice Choice;
    TColor Expected;
    int ChangeSignals;
  };
  const TCase cases[] = {
      {"grid cell", 0x000000, chCell, 0x0000FF, 1},
      // a value with bits above its colour (GIF's transparent colour) keeps them
      {"grid cell under a top byte", 0xFF00FF00, chCell, 0xFF0000FF, 1},
      {"automatic", 0x123456, chAutomatic, 0x00FF00, 1},
      {"more colors", 0x000000, chMoreColors, 0x336699, 1},
      {"more colors cancelled", 0x445566, chMoreColorsCancelled, 0x445566, 0},
  };
  // Green differs from the 0x123456 that the automatic case starts with, so taking it must show as
  // a change.
  Button.Gallery()->AutomaticColor = 0x00FF00;
  Button.Gallery()->SetShowAutomatic(true);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Changes = 0;
    Button.SetColorValue(c.Start);
    EXPECT_EQ(Changes, 0) << "a value set by code is no choice";
    Button.TrackGalleryMenu();
    // Opening the gallery does not block. The cell and the entries are used only once it is on
    // screen.
    ASSERT_TRUE(WaitFor([&] { return Button.Gallery()->isVisible(); }));
    switch (c.Choice) {
      case chCell:
        QTest::mouseClick(Button.Gallery()->Cell(red), Qt::LeftButton);
        break;
      case chAutomatic:
        Button.Gallery()->AutomaticAction()->trigger();
        break;
      case chMoreColors:
        // the dialog opens on the button's colour: blue 0x66, green 0x99, red 0x33
        AnswerDialog(QColor(0x33, 0x99, 0x66));
        Button.Gallery()->MoreColorsAction()->trigger();
        EXPECT_EQ(SeenByDialog, QColor(0, 0, 0));
        break;
      case chMoreColorsCancelled:
        // An invalid colour tells AnswerDialog to cancel.
        AnswerDialog(QColor());
        Button.Gallery()->MoreColorsAction()->trigger();
        // The start value 0x445566 read as 0x00BBGGRR is blue 0x44, green 0x55 and red 0x66.
        EXPECT_EQ(SeenByDialog, QColor(0x66, 0x55, 0x44));
        break;
    }
    if (c.Choice == chMoreColors) {
      // the dialog gave 0x336699 in screen order: 0x00BBGGRR is 0x669933
      EXPECT_EQ(Button.ColorValue(), 0x669933u);
    } else {
      EXPECT_EQ(Button.ColorValue(), c.Expected);
    }
    EXPECT_EQ(Changes, c.ChangeSignals);
    if (c.ChangeSignals) {
      EXPECT_FALSE(Button.Gallery()->isVisible()) << "a choice closes the gallery";
    }
    // Closes the gallery whatever the choice left behind, so that the next case opens it afresh.
    Button.Gallery()->hide();
  }
}

// Entries appear only when they have something to offer: a plain button shows neither, while the
// fixture's button has a dialog and so offers more colours.
TEST_F(ColorButtonTest, OptionalEntriesAndTheMarkedCell) {
  TKColorButton plain;
  EXPECT_FALSE(plain.Gallery()->AutomaticAction()->isVisible());
  EXPECT_FALSE(plain.Gallery()->MoreColorsAction()->isVisible()) << "no dialog: no entry";
  EXPECT_TRUE(Button.Gallery()->MoreColorsAction()->isVisible());
  EXPECT_EQ(Button.Gallery()->MoreColorsAction()->text(), QStringLiteral("More colors..."));
  Button.Gallery()->SetShowAutomatic(true);
  EXPECT_TRUE(Button.Gallery()->AutomaticAction()->isVisible());
  EXPECT_EQ(Button.Gallery()->AutomaticAction()->text(), QStringLiteral("Automatic"));

  const QVector<TColor>& grid = TKColorGallery::GridColors();
  // A set drops duplicates, so equal sizes prove there are none. The count of exactly one marked
  // cell below depends on that.
  EXPECT_EQ(QSet<TColor>(grid.begin(), grid.end()).size(), grid.size()) << "every colour once";
  const int white = int(grid.indexOf(0xFFFFFF));
  ASSERT_GE(white, 0);
  Button.SetColorValue(0xFFFFFFFF);
  int checked = 0;
  for (int i = 0; i < grid.size(); ++i) checked += Button.Gallery()->Cell(i)->isChecked() ? 1 : 0;
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(Button.Gallery()->Cell(white)->isChecked()) << "the colour is marked whatever its top byte";
  // This colour is not in the grid, so the mark on white must go and no other cell may take it.
  Button.SetColorValue(0x010203);
  for (int i = 0; i < grid.size(); ++i) EXPECT_FALSE(Button.Gallery()->Cell(i)->isChecked()) << i;
}

// The button is painted into an image through its parent, without a window on screen, and one
// pixel is compared before and after disabling.
TEST_F(ColorButtonTest, TheSwatchShowsTheColourAndFadesWhenDisabled) {
  QWidget host;
  host.resize(100, 60);
  host.setAutoFillBackground(true);
  QPalette palette = host.palette();
  // A known white ground makes the faded colour predictable, since whatever shows through the
  // swatch is white.
  palette.setColor(QPalette::Window, Qt::white);
  host.setPalette(palette);
  auto* button = new TKColorButton(&host);
  button->setGeometry(10, 10, 42, 24);
  // GIF's stored green: the top byte is not painted
  button->SetColorValue(0xFF00FF00);
  const QImage on = host.grab().toImage();
  // The button covers x 10 to 51 and y 10 to 33, so (31, 22) lies at its middle, well inside the
  // swatch.
  EXPECT_EQ(on.pixelColor(31, 22), QColor(0, 255, 0));
  button->setEnabled(false);
  const QImage off = host.grab().toImage();
  const QColor faded = off.pixelColor(31, 22);
  EXPECT_NE(faded, QColor(0, 255, 0));
  // Mixing green with white raises red and blue but leaves green the strongest; a swatch turned
  // grey would fail here.
  EXPECT_GT(faded.green(), faded.red()) << "still green, but faint";
}

}  // namespace
