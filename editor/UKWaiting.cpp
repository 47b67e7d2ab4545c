/*
 * Shows one reusable note while the caller's work blocks the event loop, which is why labels are
 * repainted directly. Execute comes first, then UpdateInfo as often as needed; hiding the note is
 * left to the caller.
 */
#include "editor/UKWaiting.h"

#include "editor/UEditor.h"
#include "foundation/UKScreen.h"
#include "uikit/UKIcons.h"
#include "uikit/UKWidgets.h"

TKWaiting* KWaiting = nullptr;

TKWaiting::TKWaiting(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KWaiting"));
  // No close button is asked for, unlike in the timing dialog.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
  setFixedSize(ScalePPI(400), ScalePPI(120));

  icon = new TKCharImage(this);
  icon->setObjectName(QStringLiteral("icon"));
  icon->SetImageIndex(giBusy);
  icon->ImageColor = clHighlight;
  icon->setGeometry(ScalePPI(24), ScalePPI(30), ScalePPI(48), ScalePPI(48));

  lbtext = new TKLabel(this);
  lbtext->setObjectName(QStringLiteral("lbtext"));
  QFont f = lbtext->font();
  f.setPointSize(12);
  f.setBold(true);
  lbtext->setFont(f);
  lbtext->SetCaption(QStringLiteral("Please wait"));
  lbtext->move(ScalePPI(92), ScalePPI(30));

  lbinfo = new TKLabel(this);
  lbinfo->setObjectName(QStringLiteral("lbinfo"));
  lbinfo->AutoSize = false;
  lbinfo->setGeometry(ScalePPI(92), ScalePPI(62), ScalePPI(290), ScalePPI(20));
  lbinfo->SetCaption(QStringLiteral("Please wait..."));
  FormCreate();
}

void TKWaiting::FormCreate() { setWindowTitle(QStringLiteral("Orlendra")); }

void TKWaiting::Execute() {
  // Qt hides a window when its flags change, so the show below is needed even if the note was
  // visible.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  lbinfo->setText(QString());
  // A note still on screen keeps its place.
  if (!isVisible()) CenterOnForm(this, Editor);
  show();
  raise();
  lbtext->repaint();
}

void TKWaiting::UpdateInfo(const QString& AInfo) {
  // Info texts are shown as they are, not as captions.
  lbinfo->setText(AInfo);
  lbinfo->repaint();
}
