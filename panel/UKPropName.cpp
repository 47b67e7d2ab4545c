/*
 * Shows an object's name, kind icon, visibility and time span, and holds the tabs that switch
 * between category pages. Init makes the pages for one object kind and must run before the tabs
 * are of use; ShowProperties then fills the head for each object shown. Edits by the user all end
 * in edNameChange, which writes to the object and repaints the scene and timeline. Tag at 1 marks
 * a fill in progress and keeps it from being written back. SetLayout chooses between the short
 * head and the full frame, and LayoutPanels places the parts for both.
 */
#include "panel/UKPropName.h"

#include <QLineEdit>

#include "editor/UEditor.h"
#include "editor/UKScene.h"
#include "editor/UKTimeline.h"
#include "foundation/UKMath.h"
#include "foundation/UKScreen.h"
#include "model/UKProject.h"
#include "panel/UKPropertiesPage.h"
#include "uikit/UKIcons.h"
#include "uikit/UKPageViewer.h"
#include "uikit/UKWidgets.h"

namespace {

// The glyph of each category tab (1 … 11).
constexpr int CategoryGlyphs[13] = {-1,         giVectorSquare, giCropFree, giCursorArrow, giFill,
                                    giTextSize, giMagnify,      giEffects,  giPencil,      giAnimation,
                                    giHand,     giVolume,       -1};

}  // namespace

TFramePropName::TFramePropName(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropName"));
  panelName = new TKPanel(this);
  panelName->setObjectName(QStringLiteral("panelName"));
  panelName->FrameSides = 0;
  panelName->FillColor = clWindow;

  edName = new QLineEdit(panelName);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setFrame(false);
  // setText fires textChanged just as typing does, so ShowProperties holds Tag at 1 while it fills
  // the edit.
  connect(edName, &QLineEdit::textChanged, this, [this] { edNameChange(); });

  icon = new TKCharImage(panelName);
  icon->setObjectName(QStringLiteral("icon"));
  iconrecord = new TKCharImage(panelName);
  iconrecord->setObjectName(QStringLiteral("iconrecord"));
  iconrecord->SetImageIndex(giRecord);
  iconrecord->hide();

  btnVisibility = new TKGlyphButton(panelName);
  btnVisibility->setObjectName(QStringLiteral("btnVisibility"));
  btnVisibility->setToolTip(QStringLiteral("Visibility"));
  btnVisibility->setCheckable(true);
  btnVisibility->setChecked(true);
  btnVisibility->SetGlyphIndex(giVisible);
  // clicked fires for the user's click but not for setChecked, so ShowVisibility can set the
  // button without writing back to the object.
  connect(btnVisibility, &QToolButton::clicked, this, [this] { btnVisibilityMouseUp(); });

  panelInfo = new TKPanel(this);
  panelInfo->setObjectName(QStringLiteral("panelInfo"));
  panelInfo->FrameSides = TKPanel::fsBottom;
  panelInfo->FrameColor = clBtnText;
  panelInfo->FrameColorAlpha = 30;
  panelInfo->FillColor = clWindow;
  lbcaption = new TKLabel(panelInfo);
  lbcaption->setObjectName(QStringLiteral("lbcaption"));
  lbcaption->AutoSize = false;
  lbcaption->SetCaption(QStringLiteral("Time Frame"));
  lbinfo = new TKLabel(panelInfo);
  lbinfo->setObjectName(QStringLiteral("lbinfo"));
  lbinfo->AutoSize = false;
  lbinfo->SetCaption(QStringLiteral("00:00.10 - 01.01.15"));
  for (TKLabel* l : {lbcaption, lbinfo}) l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  panelTabs = new TKPanel(this);
  panelTabs->setObjectName(QStringLiteral("panelTabs"));
  panelTabs->FrameSides = TKPanel::fsBottom;
  panelTabs->FrameColor = clBtnText;
  panelTabs->FrameColorAlpha = 30;
  panelTabs->FillColor = clWindow;
  for (int j = 1; j <= 11; ++j) {
    auto* b = new TKGlyphButton(panelTabs);
    b->setObjectName(QStringLiteral("btnCat%1").arg(j));
    // The Tag is the category number, which is also the index into btnCat and Categories.
    b->Tag = j;
    b->setCheckable(true);
    b->SetGlyphIndex(CategoryGlyphs[j]);
    connect(b, &QToolButton::clicked, this, [this, b] { btnCat1Click(b); });
    btnCat[size_t(j)] = b;
  }

  PagesCategories = new TKPageViewer(this);
  PagesCategories->setObjectName(QStringLiteral("PagesCategories"));
  LayoutPanels();
}

// Run it once per frame: each call adds new pages to PagesCategories and forgets the pointers to
// earlier ones. A kind outside otProject to otCaption, or one without categories in the table,
// gets no page and no tab.
void TFramePropName::Init(TKObjectType AObjectType) {
  FObjectType = AObjectType;
  for (TKLabel* l : {lbcaption, lbinfo}) {
    QFont f = l->font();
    f.setPointSize(8);
    l->setFont(f);
  }
  Categories.fill(nullptr);
  NrCategories = 0;
  // A screen recording's nine tabs are narrower than the others.
  const int tabWidth = AObjectType == otScreenRecorder ? MulDiv(32, ScreenPPI(), 96) : Scaled(36);
  TKPageViewerPage* first = nullptr;
  if (AObjectType >= otProject && AObjectType <= otCaption)
    for (int j = 1; j <= 11; ++j) {
      TKGlyphButton* b = btnCat[size_t(j)];
      b->resize(tabWidth, Scaled(35));
      b->setIconSize(QSize(Scaled(j == 3 || j == 4 ? 18 : 20), Scaled(j == 3 || j == 4 ? 18 : 20)));
      if (!CategoryAvailabilityTable[AObjectType][size_t(j)]) continue;
      ++NrCategories;
      TKPageViewerPage* page = PagesCategories->AddPage();
      page->setObjectName(QStringLiteral("Category%1").arg(j));
      page->OnMouseWheelDown = [] { return Editor && Editor->PagePropertiesMouseWheelDown(); };
      page->OnMouseWheelUp = [] { return Editor && Editor->PagePropertiesMouseWheelUp(); };
      // On these pages 1 means that auto scroll is off and 0 that it is on; SetAutoScroll and
      // btnCat1Click read it so as to switch only on a change.
      page->Tag = 1;
      page->SetAutoScroll(false);
      // The page must be in Categories before the click below, which finds it there by the
      // button's Tag.
      Categories[size_t(j)] = page;
      if (!first) {
        first = page;
        b->setChecked(true);
        btnCat1Click(b);
      }
    }
  for (int j = 1; j <= 11; ++j) btnCat[size_t(j)]->setVisible(Categories[size_t(j)] != nullptr);
  if (first) PagesCategories->SetActivePage(first);
  panelTabs->hide();
  PagesCategories->hide();
  // Both heights are valid here because the constructor has already run LayoutPanels once.
  setFixedHeight(panelName->height() + panelInfo->height());
  LayoutPanels();
}

// Each panel's top is read from the geometry just given to the one above it, so the panels must be
// placed from top to bottom, and the tabs last, when panelTabs has its width.
void TFramePropName::LayoutPanels() {
  const int W = width();
  panelName->setGeometry(0, 0, W, Scaled(31));
  icon->setGeometry(Scaled(20), Scaled(8), Scaled(16), Scaled(16));
  iconrecord->setGeometry(Scaled(18), Scaled(6), Scaled(20), Scaled(20));
  btnVisibility->setGeometry(std::max(Scaled(80), W - Scaled(41)), Scaled(5), Scaled(21), Scaled(21));
  btnVisibility->setIconSize(QSize(Scaled(14), Scaled(14)));
  // With a width of 300 and no scaling the button sits at 300 - 41 = 259, and the name gets 259 -
  // 19 - 40 = 200. The lower bound of 0 covers a very narrow frame.
  edName->setGeometry(Scaled(40), Scaled(4), std::max(0, btnVisibility->x() - Scaled(19) - Scaled(40)), Scaled(23));
  panelInfo->setGeometry(0, panelName->height(), W, Scaled(25));
  lbcaption->setGeometry(Scaled(20), 0, Scaled(90), panelInfo->height() - 1);
  lbinfo->setGeometry(Scaled(110), 0, std::max(Scaled(107), W - Scaled(130)), panelInfo->height() - 1);
  panelTabs->setGeometry(0, panelInfo->y() + panelInfo->height(), W, Scaled(45));
  PagesCategories->setGeometry(0, panelTabs->y() + panelTabs->height(), W, FCategoriesHeight);
  LayoutTabs();
}

void TFramePropName::LayoutTabs() {
  const int tabWidth = FObjectType == otScreenRecorder ? MulDiv(32, ScreenPPI(), 96) : Scaled(36);
  const int top = Scaled(5);
  int x = 0;
  for (int j = 1; j <= 11; ++j) {
    TKGlyphButton* b = btnCat[size_t(j)];
    // isHidden is true only for a button hidden itself; isVisible would be false for every tab
    // while panelTabs is hidden.
    if (b->isHidden()) continue;
    b->setGeometry(x, top, tabWidth, b->height());
    x += tabWidth;
  }
  const int W = panelTabs->width();
  if (x < W - 1) {
    // Five tabs of 36 take 180 of a panel 300 wide, so the first one starts at (300 - 180) / 2 =
    // 60.
    int left = (W - x) / 2;
    for (int j = 1; j <= 11; ++j)
      if (TKGlyphButton* b = btnCat[size_t(j)]; !b->isHidden()) {
        b->move(left, top);
        left += b->width();
      }
  } else if (FObjectType == otVideo && !btnCat[11]->isHidden()) {
    // The extra width lasts until the next pass, whose first loop gives every shown tab tabWidth
    // again.
    btnCat[11]->resize(std::max(1, W - btnCat[11]->x()), btnCat[11]->height());
  }
}

void TFramePropName::resizeEvent(QResizeEvent* AEvent) {
  TFrameProp::resizeEvent(AEvent);
  LayoutPanels();
}

void TFramePropName::SetCategoriesHeight(int AHeight) {
  FCategoriesHeight = std::max(0, AHeight);
  PagesCategories->resize(width(), FCategoriesHeight);
}

// Values other than 0 and 1 change neither visibility nor height. The grouped height includes
// FCategoriesHeight, so after SetCategoriesHeight this has to run again for the frame itself to
// grow or shrink.
void TFramePropName::SetLayout(int ALayoutType) {
  if (ALayoutType == 0 || (ALayoutType == 1 && NrCategories == 0)) {
    panelTabs->hide();
    PagesCategories->hide();
    setFixedHeight(panelName->height() + panelInfo->height());
  } else if (ALayoutType == 1) {
    panelTabs->show();
    PagesCategories->show();
    setFixedHeight(panelName->height() + panelInfo->height() + panelTabs->height() + FCategoriesHeight);
  }
  LayoutPanels();
}

void TFramePropName::SetAutoScroll(bool AAutoScroll) {
  TKPageViewerPage* page = PagesCategories->ActivePage();
  if (!page) return;
  if (AAutoScroll && page->Tag == 1) {
    page->SetAutoScroll(true);
    page->Tag = 0;
  } else if (!AAutoScroll && page->Tag == 0) {
    page->SetAutoScroll(false);
    page->Tag = 1;
  }
}

// A click on the tab that is already down would release it, as the buttons are checkable; the loop
// over all tabs presses it again. A category without a page is ignored.
void TFramePropName::btnCat1Click(QObject* Sender) {
  auto* button = qobject_cast<TKGlyphButton*>(Sender);
  if (!button || button->Tag < 1 || button->Tag > 11) return;
  TKPageViewerPage* page = Categories[size_t(button->Tag)];
  if (!page) return;
  // one tab down at a time
  for (int j = 1; j <= 11; ++j) btnCat[size_t(j)]->setChecked(btnCat[size_t(j)] == button);
  PagesCategories->SetActivePage(page);
  if (page->Tag == 1) {
    page->Tag = 0;
    page->SetAutoScroll(true);
  }
}

// A screen recording has no case here, because ShowProperties shows iconrecord for it instead of a
// glyph in icon.
int TFramePropName::KindIcon(TKObjectType AObjectType) {
  switch (AObjectType) {
    case otShape:
      return giPolygon;
    case otImage:
      return giPicture;
    case otVideo:
      return giFilm;
    case otBlur:
      return giEffects;
    case otText:
      return giTextFormat;
    case otAudio:
      return giMusic;
    case otSketch:
      return giPencil;
    case otZoomArea:
      return giMagnify;
    case otAudioTTS:
      return giSpeech;
    case otTransition:
      return giAnimation;
    case otVideoAction:
      return giPointer;
    case otKeystroke:
      return giKeyboard;
    case otCaption:
      return giCaptions;
    default:
      return -1;
  }
}

void TFramePropName::ShowVisibility(bool ADown) {
  btnVisibility->setChecked(ADown);
  btnVisibility->SetGlyphIndex(ADown ? giVisible : giHidden);
  QFont f = edName->font();
  f.setStrikeOut(!ADown);
  edName->setFont(f);
}

void TFramePropName::ShowProperties(TKObject* AObject, TKPropBase*) {
  if (!AObject) return;
  FProperty = nullptr;
  FObject = AObject;
  Tag = 1;
  edName->setText(AObject->ObjectName());
  // setText leaves the cursor at the end; moving it to 0 brings the start of a long name into
  // view.
  edName->setCursorPosition(0);
  lbinfo->SetCaption(AObject->GetCurrentIndexTimeSpan());
  if (AObject->ObjectType() == otProject) {
    edName->setReadOnly(true);
    icon->hide();
    iconrecord->hide();
    btnVisibility->hide();
    ShowVisibility(true);
  } else {
    edName->setReadOnly(false);
    if (AObject->HasPlacement()) {
      btnVisibility->show();
      ShowVisibility(AObject->Visibility());
    } else {
      // The hidden button also tells edNameChange to leave the visibility alone. The call after it
      // removes a strike-out left by the object shown before.
      btnVisibility->hide();
      ShowVisibility(true);
    }
    iconrecord->hide();
    const int index = KindIcon(AObject->ObjectType());
    if (AObject->ObjectType() == otScreenRecorder) {
      icon->hide();
      iconrecord->show();
    } else if (index < 0) {
      icon->hide();
    } else {
      icon->SetImageIndex(index);
      icon->show();
    }
  }
  Tag = 0;
}

// The click has already toggled the button, so isChecked is the new state. The write goes through
// edNameChange and its checks.
void TFramePropName::btnVisibilityMouseUp() {
  ShowVisibility(btnVisibility->isChecked());
  edNameChange();
}

void TFramePropName::edNameChange() {
  if (Tag == 1 || !Editor || !Editor->ActiveProject || !FObject) return;
  TKProject* project = Editor->ActiveProject;
  // the project's name is not edited here, and an object deleted since the fill is left alone
  if (FObject == project || !project->IsLiveObject(FObject)) return;
  // Name and visibility are both written, whichever of them changed.
  FObject->SetObjectName(edName->text());
  if (!btnVisibility->isHidden()) FObject->SetVisibility(btnVisibility->isChecked());
  project->SetModified(true);
  Editor->Scene->Repaint();
  Editor->Timeline->update();
}
