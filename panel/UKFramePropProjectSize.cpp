/*
 * Shows the project's size as a combo entry plus two spin boxes and writes it back on request.
 * FillWidgets goes from the property to the widgets, cbpresetsChange from the combo to the boxes,
 * and btnApllyClick from the boxes to the property. The combo index links them, so the order in
 * which the constructor adds the entries must match what the handlers expect. Opening or closing
 * the panel stores just that state and leaves a typed size pending.
 */
#include "panel/UKFramePropProjectSize.h"

#include <QComboBox>
#include <QPushButton>

#include "editor/UEditor.h"
#include "editor/UKScene.h"
#include "foundation/UKTables.h"
#include "model/UKProject.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropProjectSize.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKWidgets.h"

TFramePropProjectSize::TFramePropProjectSize(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropProjectSize"));
  resize(Scaled(300), Scaled(110));
  panelProjectsize = MakeFramePanel(this, "panelProjectsize", "Project Size", false, 25, 110);
  TKPanel* box = MakeFrameContainer(panelProjectsize, Scaled(83));
  const int labelX = Scaled(30), labelW = Scaled(70), x = Scaled(106), row = Scaled(22), step = Scaled(26);
  MakeFrameLabel(box, "lbpresets", "Presets")->setGeometry(labelX, Scaled(4), labelW, row);
  cbpresets = MakeFrameCombo(box, "cbpresets", {"Custom Size", "Original Size"});
  // Entries from 2 on follow the table's order, and cbpresetsChange looks entry 2 up as
  // VideoSizePresets[1].
  for (const TKVideoSizePreset& p : VideoSizePresets)
    cbpresets->addItem(QStringLiteral("%1 x %2 - ").arg(p.Width).arg(p.Height) + QString(p.Name));
  cbpresets->setGeometry(x, Scaled(4), Scaled(160), row);
  MakeFrameLabel(box, "lbSize", "Size")->setGeometry(labelX, Scaled(4) + step, labelW, row);
  auto spin = [&](TKSpinEdit*& AEdit, const char* AName, const char* AHint, int AMax, int ALeft) {
    AEdit = new TKSpinEdit(box);
    AEdit->setObjectName(QLatin1String(AName));
    AEdit->setToolTip(QLatin1String(AHint));
    AEdit->setDecimals(0);
    AEdit->setRange(100, AMax);
    AEdit->SetUnitText(QStringLiteral("px"));
    AEdit->setGeometry(ALeft, Scaled(4) + step, Scaled(78), row);
  };
  spin(edProjWidth, "edProjWidth", "Width", 3840, x);
  spin(edProjHeight, "edProjHeight", "Height", 2160, x + Scaled(82));
  btnAplly = new QPushButton(QStringLiteral("Apply"), box);
  btnAplly->setObjectName(QStringLiteral("btnAplly"));
  btnAplly->setGeometry(x + Scaled(84), Scaled(4) + 2 * step, Scaled(76), Scaled(24));
  // Connected after the filling, since the first item added to an empty QComboBox moves its index
  // from -1 to 0 and would call the handler.
  connect(cbpresets, &QComboBox::currentIndexChanged, this, [this] { cbpresetsChange(); });
  connect(btnAplly, &QPushButton::clicked, this, [this] { btnApllyClick(); });
  SetPanel(panelProjectsize, box, Scaled(2));
  // the panel's own change stores only whether it is open
  panelProjectsize->OnChange = [this](QObject*) { panelProjectsizeChange(); };
}

void TFramePropProjectSize::Init() {
  panelProjectsize->SetExpanded(true);
  panelProjectsize->Resize();
}

// Null when no property is set or it is of another type, so callers test the result.
TKPropProjectSize* TFramePropProjectSize::ProjectSize() const { return dynamic_cast<TKPropProjectSize*>(FProperty); }

void TFramePropProjectSize::FillWidgets() {
  const TKPropProjectSize* p = ProjectSize();
  if (!p) return;
  edProjWidth->SetValueByCode(p->Width());
  edProjHeight->SetValueByCode(p->Height());
  // Both sides must match; a size equal to a shared preset but not to the original shows as Custom
  // Size.
  const bool original = p->Width() == p->OriginalWidth() && p->Height() == p->OriginalHeight();
  cbpresets->setCurrentIndex(original ? 1 : 0);
  // Set here too, because setCurrentIndex emits nothing when the index does not change.
  edProjWidth->setEnabled(!original);
  edProjHeight->setEnabled(!original);
}

void TFramePropProjectSize::cbpresetsChange() {
  const TKPropProjectSize* p = ProjectSize();
  if (!p || !FObject) return;
  const int item = cbpresets->currentIndex();
  edProjWidth->setEnabled(item == 0);
  edProjHeight->setEnabled(item == 0);
  // The lock above follows the combo even while Tag is 1, but the numbers then stay as they are.
  if (Tag == 1) return;
  // Entry 0 puts the stored size back, dropping numbers typed but not applied.
  int w = p->Width(), h = p->Height();
  if (item == 1) {
    w = p->OriginalWidth();
    h = p->OriginalHeight();
  } else if (item >= 2 && VideoSizePresets.Contains(item - 1)) {
    w = VideoSizePresets[item - 1].Width;
    h = VideoSizePresets[item - 1].Height;
  }
  edProjWidth->SetValueByCode(w);
  edProjHeight->SetValueByCode(h);
}

void TFramePropProjectSize::btnApllyClick() {
  TKPropProjectSize* p = ProjectSize();
  if (!CanWrite() || !p) return;
  p->SetChecked(panelProjectsize->Checked());
  p->SetExpanded(panelProjectsize->Expanded());
  // The boxes have no decimals, so the cast from double loses nothing: 1280.0 becomes 1280.
  p->SetWidth(int32_t(edProjWidth->value()));
  p->SetHeight(int32_t(edProjHeight->value()));
  Editor->ActiveProject->SetModified(true);
  Editor->Scene->Repaint();
}

void TFramePropProjectSize::panelProjectsizeChange() {
  if (!CanWrite()) return;
  FProperty->SetExpanded(panelProjectsize->Expanded());
}
