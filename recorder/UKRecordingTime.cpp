/*
 * Lets the user edit the settings' recording limit, held as a number of seconds, in a modal
 * dialog. Execute fills the time field and blocks in exec; the button handlers leave the outcome
 * in Tag and close the dialog, after which Execute decides whether to store the field.
 */
#include "recorder/UKRecordingTime.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "foundation/UKSettings.h"

TKRecordingTime* KRecordingTime = nullptr;

TKRecordingTime::TKRecordingTime(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KRecordingTime"));
  setWindowTitle(QStringLiteral("Recording Time"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setFixedSize(230, 150);
  auto* layout = new QVBoxLayout(this);
  lbcaption = new QLabel(QStringLiteral("Recording Time"), this);
  edTime = new QTimeEdit(this);
  edTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  edTime->setToolTip(QStringLiteral("Recording Time"));
  edTime->setTime(QTime(0, 0, 0));
  pButtons = new QWidget(this);
  auto* buttons = new QHBoxLayout(pButtons);
  btnSave = new QPushButton(QStringLiteral("Save"), pButtons);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), pButtons);
  btnSave->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  layout->addWidget(lbcaption);
  layout->addWidget(edTime);
  layout->addStretch();
  layout->addWidget(pButtons);
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TKRecordingTime::Execute() {
  // whole seconds of one day; a limit beyond it shows its remainder
  const int limit = std::max(0, Settings.TimeLimit) % 86400;
  // Counted from midnight: 3725 seconds shows as 01:02:05, and a negative limit as 00:00:00.
  edTime->setTime(QTime(0, 0, 0).addSecs(limit));
  // Must be cleared before exec: closing by the title bar runs neither button handler, so a 1 from
  // an earlier Save would store the discarded edit.
  Tag = 0;
  exec();
  if (Tag == 1) Settings.TimeLimit = QTime(0, 0, 0).secsTo(edTime->time());
}

void TKRecordingTime::btnSaveClick() {
  Tag = 1;
  accept();
}

void TKRecordingTime::btnCancelClick() {
  Tag = 0;
  reject();
}
