// Every colour picked from a gallery's grid shows at once: after the pick, each widget of the frame
// on screen whose face the new colour changes has been painted again, in every frame that holds a
// colour button.

#include <QApplication>
#include <QHash>
#include <QSet>

#include "PanelFixture.h"
#include "panel/UKFramePropText.h"
#include "uikit/UKColorButton.h"
#include "objects/UKObjectFactory.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKWidgets.h"

namespace {

// Which widgets received a paint event while it watched.
class TPaintWatch final : public QObject {
public:
  TPaintWatch() { qApp->installEventFilter(this); }
  ~TPaintWatch() override { qApp->removeEventFilter(this); }
  bool On = false;
  QSet<QObject*> Painted;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (On && AEvent->type() == QEvent::Paint) Painted.insert(AWatched);
    return false;
  }
};

// The widget's own face, without its children.
QImage Face(QWidget* AWidget) {
  QImage img(AWidget->size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  AWidget->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  return img;
}

// The widgets of ARoot with a part on screen.
QList<QWidget*> OnScreen(QWidget* ARoot) {
  QList<QWidget*> all = ARoot->findChildren<QWidget*>();
  all.prepend(ARoot);
  QList<QWidget*> shown;
  for (QWidget* w : all)
    if (w->isVisible() && !w->visibleRegion().isEmpty()) shown << w;
  return shown;
}

class TSwatchRepaintTest : public TPanelTest {
protected:
  void SetUp() override {
    TPanelTest::SetUp();
    // tall enough that every frame of a kind is on screen at once, all expanded
    Show({1280, 6000});
    project = NewProject();
    ASSERT_TRUE(project);
  }
  TKProject* project = nullptr;
};

TEST_F(TSwatchRepaintTest, AColourPickedFromTheGridShowsAtOnceInEverySwatch) {
  const TKObjectType kinds[] = {otProject, otText, otSketch, otScreenRecorder, otTransition, otKeystroke};
  TPaintWatch watch;
  int buttons = 0;
  for (const TKObjectType kind : kinds) {
    TKObject* object = project;
    if (kind != otProject) {
      std::unique_ptr<TKObject> o = CreateObjectOfType(project, kind);
      object = o.get();
      project->Objects.push_back(std::move(o));
      project->UpdateTimeEnd();
    }
    editor->SetPlayHead(0);
    editor->SetSelectedObject(object == project ? nullptr : object, true);
    // every panel switched on and open, so that every swatch shows
    for (const TKPropertyType k : ObjectPropertyTable[kind])
      for (TKPropBase* p : {object->GetProperty(k, true), object->TrIn(), object->TrOut()})
        if (p) {
          p->SetChecked(true);
          p->SetExpanded(true);
        }
    object->LastIndexShowProperties = -1;
    Panel->ShowSelectedProperties();
    for (const TKPropertyType k : ObjectPropertyTable[kind]) {
      TFrameProp* frame = k == ptBase ? nullptr : Panel->Frame(kind, k);
      if (!frame) continue;
      for (TKGPPanelEx* panel : frame->findChildren<TKGPPanelEx*>()) {
        panel->SetChecked(true);
        panel->SetExpanded(true);
      }
      // the text's line swatches show while their lines are on
      if (auto* text = dynamic_cast<TFramePropText*>(frame)) {
        text->btnUnderline->click();
        text->btnStrike->click();
        text->edOutlineSize->SetValue(4);
      }
    }
    AnimationThread()->Advance(1000);
    QApplication::processEvents();

    for (const TKPropertyType k : ObjectPropertyTable[kind]) {
      TFrameProp* frame = k == ptBase ? nullptr : Panel->Frame(kind, k);
      if (!frame) continue;
      for (TKColorButton* button : frame->findChildren<TKColorButton*>()) {
        SCOPED_TRACE(std::string(frame->metaObject()->className()) + " " + button->objectName().toStdString() +
                     " of kind " + std::to_string(kind));
        ++buttons;
        // a grid colour the button does not hold yet
        const QVector<TColor>& grid = TKColorGallery::GridColors();
        int cell = 0;
        while (cell < grid.size() && grid[cell] == (button->ColorValue() & 0xFFFFFF)) ++cell;
        ASSERT_LT(cell, grid.size());
        QApplication::processEvents();
        QHash<QWidget*, QImage> before;
        for (QWidget* w : OnScreen(frame)) before.insert(w, Face(w));

        watch.Painted.clear();
        watch.On = true;
        button->Gallery()->Cell(cell)->click();
        QApplication::processEvents();
        watch.On = false;

        QStringList stale;
        for (auto it = before.begin(); it != before.end(); ++it)
          if (it.key()->isVisible() && Face(it.key()) != it.value() && !watch.Painted.contains(it.key()))
            stale << it.key()->objectName();
        EXPECT_TRUE(stale.isEmpty()) << stale.join(QStringLiteral(", ")).toStdString();
      }
    }
  }
  // the frames with colours: fill, border, shadow, text, effect, transitions, sketch, cursor,
  // chroma key, closed captions, progress bar
  EXPECT_GE(buttons, 20);
}

}  // namespace
