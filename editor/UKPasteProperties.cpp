/*
 * Lets the user choose which copied property kinds to paste, using 19 check boxes that are
 * reassigned on every run. Execute takes the object type's row from the property table, gives each
 * box its kind through the box's Tag, and hides the boxes without one. LayoutBoxes then closes the
 * gaps before the dialog is shown. After a paste the same Tags turn the box states into flags
 * indexed by kind. The dialog's own Tag tells a paste from a cancel.
 */
#include "editor/UKPasteProperties.h"

#include <QPushButton>

#include "editor/UEditor.h"
#include "editor/UKDialogButtons.h"
#include "foundation/UKClipboard.h"
#include "foundation/UKScreen.h"
#include "model/UKPropBase.h"
#include "uikit/UKWidgets.h"

TKPasteProperties* KPasteProperties = nullptr;

namespace {

// Kinds copied with the object itself rather than with its keyframe: always offered.
bool CopiedWithObject(TKPropertyType AKind) {
  return AKind == ptTrIn || AKind == ptTrOut || AKind == ptAudioV || AKind == ptHTMLMarker;
}

bool ClipboardHolds(TKPropertyType AKind) {
  return AppClipboard.PropList && AppClipboard.PropList.get()->GetProperty(AKind) != nullptr;
}

}  // namespace

TKPasteProperties::TKPasteProperties(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KPasteProperties"));
  setWindowTitle(QStringLiteral("Paste Properties"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  const int W = ScalePPI(363), H = ScalePPI(466);
  setFixedSize(W, H);

  // The boxes count from 1 like the columns of the property table; ck[0] stays null, so loops over
  // ck must start at 1.
  for (int i = 1; i <= 19; ++i) {
    auto* box = new TKCheckBox(this);
    box->setObjectName(QStringLiteral("ck%1").arg(i));
    box->ShapeSize = ScalePPI(14);
    box->setCursor(Qt::PointingHandCursor);
    connect(box, &TKCheckBox::Click, this, [this] { ck0Click(); });
    ck[size_t(i)] = box;
  }

  const TKDialogButtons buttons = MakeDialogButtons(this, W, H, ScalePPI(20), QStringLiteral("Paste"));
  pButtons = buttons.Band;
  btnPaste = buttons.Default;
  btnCancel = buttons.Cancel;
  ckAll = new TKCheckBox(pButtons);
  ckAll->setObjectName(QStringLiteral("ckAll"));
  ckAll->setText(QStringLiteral("Check All"));
  ckAll->ShapeSize = ScalePPI(14);
  ckAll->setCursor(Qt::PointingHandCursor);
  ckAll->setChecked(true);
  connect(ckAll, &TKCheckBox::Click, this, [this] { ckAllClick(); });
  // Starts at 20 and ends 8 before the Paste button, as 20 + (x - 28) = x - 8.
  ckAll->setGeometry(ScalePPI(20), btnPaste->y(), std::max(0, btnPaste->x() - ScalePPI(28)), btnPaste->height());
  QWidget::setTabOrder(ckAll, btnPaste);
  QWidget::setTabOrder(btnPaste, btnCancel);
  connect(btnPaste, &QPushButton::clicked, this, [this] { btnPasteClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  LayoutBoxes();
}

void TKPasteProperties::LayoutBoxes() {
  int y = ScalePPI(14);
  for (int i = 1; i <= 19; ++i) {
    TKCheckBox* box = ck[size_t(i)];
    // isHidden asks for the box's own state. isVisible would be false for every box here, since
    // the dialog itself is not on screen yet.
    if (box->isHidden()) continue;
    box->setGeometry(ScalePPI(24), y, width() - ScalePPI(48), ScalePPI(20));
    y += ScalePPI(20);
  }
}

bool TKPasteProperties::Execute(TKObjectType AObjectType, TKPropertiesChecked& AProps) {
  // While this Tag is 1, ckAllClick returns at once, so resetting the check mark cannot change the
  // boxes.
  ckAll->Tag = 1;
  ckAll->setChecked(true);
  ckAll->Tag = 0;
  // A type outside the table gets a value-initialised row rather than an index out of range.
  const TKPropertiesObject row = IsObjectType(AObjectType) ? ObjectPropertyTable[AObjectType] : TKPropertiesObject{};
  for (int i = 1; i <= 19; ++i) {
    TKCheckBox* box = ck[size_t(i)];
    const TKPropertyType k = row[size_t(i)];
    box->Tag = k;
    if (k == ptBase) {
      box->setChecked(false);
      box->hide();
      continue;
    }
    box->setText(CaptionText(GetPropertyCaption(k)));
    // Undoes the hide an earlier run for another object type may have left on this box.
    box->show();
    const bool offered = CopiedWithObject(k) || ClipboardHolds(k);
    box->setChecked(offered);
    box->setEnabled(offered);
  }
  LayoutBoxes();

  Tag = 0;
  if (Editor) {
    CenterOnForm(this, Editor);
    Editor->ShowClientInActiveEffect();
  }
  btnPaste->setFocus();
  exec();
  if (Editor) Editor->HideClientInActiveEffect();
  if (Tag != 1) return false;
  // Cleared only after a paste, so kinds without a usable box come back false and a cancel leaves
  // the caller's array as it was.
  AProps.fill(false);
  for (int i = 1; i <= 19; ++i) {
    const TKCheckBox* box = ck[size_t(i)];
    if (!box->isHidden() && box->isEnabled() && box->Tag >= 1 && box->Tag <= 35)
      AProps[size_t(box->Tag)] = box->isChecked();
  }
  return true;
}

void TKPasteProperties::ckAllClick() {
  if (ckAll->Tag == 1) return;
  for (int i = 1; i <= 19; ++i) {
    TKCheckBox* box = ck[size_t(i)];
    // Disabled boxes are skipped, so Check All cannot select a kind that is not offered.
    if (!box->isHidden() && box->isEnabled()) box->setChecked(ckAll->isChecked());
  }
}

void TKPasteProperties::btnPasteClick() {
  Tag = 1;
  accept();
}

void TKPasteProperties::btnCancelClick() {
  Tag = 0;
  reject();
}
