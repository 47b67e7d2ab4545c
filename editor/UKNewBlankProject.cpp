/*
 * Asks for the name and canvas size of a new project in a modal dialog that is reused for each
 * request. The constructor builds the controls at a width measured from the preset texts, and
 * FormCreate fills the preset list. Execute loads the caller's values, runs the dialog and copies
 * the edits back. Choosing a preset goes through cbpresetsChange, which writes the size into the
 * two number edits, so the edits alone carry the result. Tag holds the outcome: the button
 * handlers set it before they end the modal loop, and Execute reads it afterwards.
 */
#include "editor/UKNewBlankProject.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "editor/UEditor.h"
#include "editor/UKDialogButtons.h"
#include "foundation/UKScreen.h"
#include "foundation/UKTables.h"
#include "uikit/UKWidgets.h"

Tnewblankproject* newblankproject = nullptr;

namespace {

// Builds, for example, "1280 x 720 - " followed by the preset's name. The constructor measures
// this same text and FormCreate lists it, so a change of format keeps the width right.
QString PresetText(const TKVideoSizePreset& APreset) {
  return QString::number(APreset.Width) + QStringLiteral(" x ") + QString::number(APreset.Height) +
         QStringLiteral(" - ") + APreset.Name;
}

}  // namespace

Tnewblankproject::Tnewblankproject(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("newblankproject"));
  setWindowTitle(QStringLiteral("Create New Project"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  const int left = ScalePPI(20), field = ScalePPI(90), rowH = ScalePPI(26);
  // The list of presets shows its longest item whole: the dialog grows with the font.
  int longest = 0;
  for (const TKVideoSizePreset& p : VideoSizePresets)
    longest = std::max(longest, fontMetrics().horizontalAdvance(PresetText(p)));
  // The 40 leaves the combo box room beside its text. Before scaling, a longest text of 220 gives
  // 90 + 220 + 40 + 20 = 370 and a field 260 wide; with a text of 100 the sum is 250 and the
  // minimum of 280 wins.
  const int W = std::max(ScalePPI(280), field + longest + ScalePPI(40) + left), H = ScalePPI(280);
  setFixedSize(W, H);
  const int fieldW = W - field - left;

  auto label = [this](TKLabel*& ALabel, const char* AName, const char* ACaption) {
    ALabel = new TKLabel(this);
    ALabel->setObjectName(QLatin1String(AName));
    ALabel->AutoSize = false;
    ALabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ALabel->SetCaption(QLatin1String(ACaption));
  };
  label(lbName, "lbName", "Name");
  label(lbPresets, "lbPresets", "Presets");
  label(lbWidth, "lbWidth", "Width");
  label(lbHeight, "lbHeight", "Height");
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  cbpresets = new QComboBox(this);
  cbpresets->setObjectName(QStringLiteral("cbpresets"));
  auto spin = [this](TKSpinEdit*& AEdit, const char* AName, int AMax) {
    AEdit = new TKSpinEdit(this);
    AEdit->setObjectName(QLatin1String(AName));
    AEdit->setDecimals(0);
    AEdit->setRange(100, AMax);
    AEdit->SetUnitText(QStringLiteral("px"));
    AEdit->setAccelerated(true);
  };
  spin(edWidth, "edWidth", 3840);
  spin(edHeight, "edHeight", 2160);
  int y = ScalePPI(24);
  for (auto [l, w] : {std::pair<TKLabel*, QWidget*>{lbName, edName},
                      {lbPresets, cbpresets},
                      {lbWidth, edWidth},
                      {lbHeight, edHeight}}) {
    l->setGeometry(left, y, field - left, rowH);
    w->setGeometry(field, y, fieldW, rowH);
    y += rowH + ScalePPI(14);
  }
  // Only the width shrinks here; the position set by the loop stays.
  edWidth->resize(ScalePPI(100), rowH);
  edHeight->resize(ScalePPI(100), rowH);
  connect(cbpresets, &QComboBox::currentIndexChanged, this, [this] { cbpresetsChange(); });

  const TKDialogButtons buttons = MakeDialogButtons(this, W, H, left, QStringLiteral("Create"));
  pButtons = buttons.Band;
  btnCreate = buttons.Default;
  btnCancel = buttons.Cancel;
  connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  FormCreate();
}

void Tnewblankproject::FormCreate() {
  // The change signal is already connected, and filling an empty combo box selects its first item,
  // which would run cbpresetsChange in the middle of the fill.
  const QSignalBlocker quiet(cbpresets);
  cbpresets->clear();
  cbpresets->addItem(QStringLiteral("Custom Size"));
  for (const TKVideoSizePreset& p : VideoSizePresets) cbpresets->addItem(PresetText(p));
}

// Index 0 is the custom entry and -1 means no selection; both unlock the size edits and leave
// their values alone. Other indexes go to the preset table unshifted, so the custom entry must
// stay the single item before the presets.
void Tnewblankproject::cbpresetsChange() {
  const int item = cbpresets->currentIndex();
  const bool custom = item <= 0;
  edWidth->setEnabled(custom);
  edHeight->setEnabled(custom);
  if (custom || !VideoSizePresets.Contains(item)) return;
  edWidth->SetValueByCode(VideoSizePresets[item].Width);
  edHeight->SetValueByCode(VideoSizePresets[item].Height);
}

bool Tnewblankproject::Execute(QString& AName, int& AWidth, int& AHeight) {
  // Closing the dialog by its title bar or Escape runs neither button handler, so Tag must already
  // say cancelled.
  Tag = 0;
  edWidth->SetValueByCode(AWidth);
  edHeight->SetValueByCode(AHeight);
  edName->setText(AName);
  {
    const QSignalBlocker quiet(cbpresets);
    cbpresets->setCurrentIndex(0);
  }
  // Called directly because the signal is blocked, and would not come anyway if the index was
  // already 0. It unlocks edits that a preset chosen in an earlier run left disabled.
  cbpresetsChange();
  if (Editor) {
    CenterOnForm(this, Editor);
    Editor->ShowClientInActiveEffect();
  }
  edName->setFocus();
  edName->selectAll();
  exec();
  if (Editor) Editor->HideClientInActiveEffect();
  AWidth = int(edWidth->value());
  AHeight = int(edHeight->value());
  AName = edName->text();
  return Tag == 1;
}

void Tnewblankproject::btnCreateClick() {
  Tag = 1;
  accept();
}

void Tnewblankproject::btnCancelClick() {
  Tag = 0;
  reject();
}
