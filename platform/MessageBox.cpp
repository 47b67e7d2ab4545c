/*
 * Turns a message request into an answer, either through a modal Qt dialog or, in an unattended
 * run, by logging it and choosing the default button. The request's button set becomes an ordered
 * list of results, which decides the buttons shown, the default and the answer when none was
 * clicked. Callers reach an implementation through two pointers, a replacement and a default;
 * neither owns its object, so a registered one must outlive its use.
 */
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Results without a button of their own, such as mrNone, map to NoButton.
QMessageBox::StandardButton ToStandard(int AResult) {
  switch (AResult) {
    case mrOK: return QMessageBox::Ok;
    case mrCancel: return QMessageBox::Cancel;
    case mrAbort: return QMessageBox::Abort;
    case mrRetry: return QMessageBox::Retry;
    case mrIgnore: return QMessageBox::Ignore;
    case mrYes: return QMessageBox::Yes;
    case mrNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}

// Shows a real dialog. When ORLENDRA_MESSAGE_LOG names a file, the box is written there and
// answered with its default button instead, so that the program can run unattended in tests.
class TQtMessageBoxes final : public IMessageBoxes {
public:
  TMessageAnswer Show(const TMessageRequest& ARequest) override {
    const QList<int> results = MessageButtonResults(ARequest.Buttons);
    // Clamping keeps a wrong index usable: with mbYesNo, 5 becomes 1 (No) and -1 becomes 0 (Yes).
    const int defaultIndex = std::clamp(ARequest.DefaultButton, 0, int(results.size()) - 1);
    const QByteArray log = qgetenv("ORLENDRA_MESSAGE_LOG");
    if (!log.isEmpty()) {
      QFile f(QString::fromLocal8Bit(log));
      if (f.open(QIODevice::Append)) {
        QString text = ARequest.Text;
        text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        f.write((ARequest.Caption + QLatin1Char('\t') + text + QLatin1Char('\n')).toUtf8());
      }
      // The answer is the same when the log file cannot be opened, so a logged run does not wait
      // for a dialog.
      return {results.value(defaultIndex, mrOK), ARequest.CheckBoxChecked};
    }
    QMessageBox box(ARequest.Owner);
    box.setWindowTitle(ARequest.Caption);
    // The texts use CR as the line break.
    QString text = ARequest.Text;
    // Pairs go first; otherwise each CR LF would turn into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    switch (ARequest.Icon) {
      case miError: box.setIcon(QMessageBox::Critical); break;
      case miWarning: box.setIcon(QMessageBox::Warning); break;
      case miInformation: box.setIcon(QMessageBox::Information); break;
      case miQuestion: box.setIcon(QMessageBox::Question); break;
      case miNone: break;
    }
    for (int r : results) box.addButton(ToStandard(r));
    // Qt looks the default up among the buttons already added, so this has to follow the loop.
    box.setDefaultButton(ToStandard(results.value(defaultIndex, mrOK)));
    QCheckBox* check = nullptr;
    if (!ARequest.CheckBoxText.isEmpty()) {
      check = new QCheckBox(ARequest.CheckBoxText, &box);
      check->setChecked(ARequest.CheckBoxChecked);
      box.setCheckBox(check);
    }
    box.exec();
    TMessageAnswer answer;
    // Later assignments win: Cancel, then the last button if there is no Cancel (mbYesNo gives
    // mrNo), then CloseResult, and finally the button the dialog reports as clicked.
    answer.Result = mrCancel;
    if (!results.contains(mrCancel)) answer.Result = results.last();
    if (ARequest.CloseResult != mrNone) answer.Result = ARequest.CloseResult;
    for (int r : results)
      if (box.clickedButton() == box.button(ToStandard(r))) answer.Result = r;
    answer.CheckBoxChecked = check ? check->isChecked() : ARequest.CheckBoxChecked;
    return answer;
  }
};

TQtMessageBoxes PlainBoxes;
IMessageBoxes* DefaultBoxes = &PlainBoxes;
IMessageBoxes* ActiveBoxes = nullptr;  // nullptr: the default

}  // namespace

IMessageBoxes& MessageBoxes() {
  if (ActiveBoxes) return *ActiveBoxes;
  // An unattended run logs its boxes whatever default has been registered.
  if (!qEnvironmentVariableIsEmpty("ORLENDRA_MESSAGE_LOG")) return PlainBoxes;
  return *DefaultBoxes;
}

void SetMessageBoxes(IMessageBoxes* ABoxes) { ActiveBoxes = ABoxes; }

void SetDefaultMessageBoxes(IMessageBoxes* ABoxes) { DefaultBoxes = ABoxes ? ABoxes : &PlainBoxes; }

QList<int> MessageButtonResults(TMsgButtons AButtons) {
  switch (AButtons) {
    case mbOK: return {mrOK};
    case mbOKCancel: return {mrOK, mrCancel};
    case mbYesNo: return {mrYes, mrNo};
    case mbYesNoCancel: return {mrYes, mrNo, mrCancel};
    case mbRetryCancel: return {mrRetry, mrCancel};
    case mbAbortRetryIgnore: return {mrAbort, mrRetry, mrIgnore};
  }
  // Keeps the list non-empty for a value outside the enum; the clamp and last() in Show depend on
  // that.
  return {mrOK};
}

int ShowMessageBox(const TMessageRequest& ARequest) { return MessageBoxes().Show(ARequest).Result; }

// DefaultButton stays 0, so the first button is the default.
int ShowMessageBox(QWidget* AOwner, const QString& ACaption, const QString& AText, TMsgIcon AIcon,
                   TMsgButtons AButtons) {
  TMessageRequest r;
  r.Owner = AOwner;
  r.Caption = ACaption;
  r.Text = AText;
  r.Icon = AIcon;
  r.Buttons = AButtons;
  return ShowMessageBox(r);
}
