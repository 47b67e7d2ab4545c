#include "editor/UKMessageBox.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTextLayout>

#include "editor/UEditor.h"
#include "editor/UKDialogButtons.h"
#include "foundation/UKScreen.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "uikit/UKIcons.h"
#include "uikit/UKWidgets.h"

TKMessageBox* KMessageBox = nullptr;

namespace {

// The default of the message-box interface: the program's own form.
class TKMessageBoxes final : public IMessageBoxes {
public:
  TMessageAnswer Show(const TMessageRequest& ARequest) override {
    if (KMessageBox) return KMessageBox->ShowRequest(ARequest);
    TKMessageBox form;
    return form.ShowRequest(ARequest);
  }
};

TKMessageBoxes ProgramBoxes;

QString ButtonCaption(int AResult) {
  switch (AResult) {
    case mrOK:
      return QStringLiteral("OK");
    case mrCancel:
      return QStringLiteral("Cancel");
    case mrAbort:
      return QStringLiteral("Abort");
    case mrRetry:
      return QStringLiteral("Retry");
    case mrIgnore:
      return QStringLiteral("Ignore");
    case mrYes:
      return QStringLiteral("Yes");
    case mrNo:
      return QStringLiteral("No");
    default:
      return QString();
  }
}

TBool8* ConfirmationFlag(TKConfirmationMessage AConfirmation) {
  switch (AConfirmation) {
    case cmDelete:
      return &Settings.ConfirmDelete;
    case cmTrim:
      return &Settings.ConfirmTrim;
    case cmSplit:
      return &Settings.ConfirmSplit;
    case cmNone:
      break;
  }
  return nullptr;
}

constexpr int ButtonsHeight = 41;

bool IsBlank(QChar AChar) { return AChar == QLatin1Char(' ') || AChar == QLatin1Char('\n'); }

// The start of each line of AText laid out as the label lays it out: a paragraph at each line
// break, word wrap at AWidth.
QList<int> LineStarts(const QString& AText, const QFont& AFont, int AWidth) {
  QList<int> starts;
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  qsizetype from = 0;
  for (const QString& paragraph : AText.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, AFont);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(AWidth);
      starts << int(from + line.textStart());
    }
    layout.endLayout();
    from += paragraph.size() + 1;
  }
  return starts;
}

}  // namespace

QString KeepPathsWhole(const QString& AText, const QFont& AFont, int AWidth) {
  QString text = AText;
  const QFontMetrics metrics(AFont);
  // each round mends the first path the wrap breaks; a path mended stays whole in later rounds
  for (int round = 0; round < 64; ++round) {
    bool mended = false;
    for (const int start : LineStarts(text, AFont, AWidth)) {
      if (start <= 0 || IsBlank(text[start - 1])) continue;
      qsizetype first = start, last = start;
      while (first > 0 && !IsBlank(text[first - 1])) --first;
      while (last < text.size() && !IsBlank(text[last])) ++last;
      const QString word = text.mid(first, last - first);
      if (!word.contains(QLatin1Char('/'))) continue;
      if (metrics.horizontalAdvance(word) > AWidth) {
        // too long for any line: its start and end stay, the middle goes
        text.replace(first, last - first, metrics.elidedText(word, Qt::ElideMiddle, AWidth));
      } else if (first > 0 && text[first - 1] == QLatin1Char(' ')) {
        text[first - 1] = QLatin1Char('\n');
      } else {
        continue;
      }
      mended = true;
      break;
    }
    if (!mended) break;
  }
  return text;
}

TKMessageBox::TKMessageBox(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KMessageBox"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  icon = new TKCharImage(this);
  icon->setObjectName(QStringLiteral("icon"));
  icon->SetImageIndex(giWarning);

  lbtext = new TKLabel(this);
  lbtext->setObjectName(QStringLiteral("lbtext"));
  lbtext->AutoSize = false;
  lbtext->setWordWrap(true);
  lbtext->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  pButtons = MakeButtonBand(this);

  auto makeButton = [this](const char* AName) {
    auto* b = new QPushButton(pButtons);
    b->setObjectName(QLatin1String(AName));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, b] { btnAClick(b); });
    return b;
  };
  btnA = makeButton("btnA");
  btnB = makeButton("btnB");
  btnC = makeButton("btnC");
  btnC->setText(QStringLiteral("OK"));
  SetTag(btnC, mrOK);
  btnC->setDefault(true);
  btnA->hide();
  btnB->hide();

  cbDoNotShow = new TKCheckBox(pButtons);
  cbDoNotShow->setText(QStringLiteral("Do not show this message again"));
  cbDoNotShow->ShapeSize = 14;
  cbDoNotShow->CheckedFill = {clHighlight, clHighlight, clHighlight};
  cbDoNotShow->UncheckedFill = {clBtnFace, clBtnFace, clBtnFace};
  cbDoNotShow->setCursor(Qt::PointingHandCursor);
  cbDoNotShow->setObjectName(QStringLiteral("cbDoNotShow"));
  QFont small = cbDoNotShow->font();
  small.setPointSize(8);
  cbDoNotShow->setFont(small);
  cbDoNotShow->hide();

  ReportStatus = [](const QString& AStatus) { SendServerMessage(true, false, AStatus); };
  Layout(ScalePPI(75));
  FormCreate();
  // Once the form exists, it is what the program's message boxes show.
  SetDefaultMessageBoxes(&ProgramBoxes);
}

TKMessageBox::~TKMessageBox() {
  if (KMessageBox == this) KMessageBox = nullptr;
}

void TKMessageBox::FormCreate() { setWindowTitle(QStringLiteral("Orlendra")); }

void TKMessageBox::Layout(int ATextHeight) {
  const int extra = std::max(0, ATextHeight - ScalePPI(75));
  const int w = ScalePPI(400), h = ScalePPI(170) + extra;
  setFixedSize(w, h);
  icon->setGeometry(ScalePPI(20), ScalePPI(30), ScalePPI(50), ScalePPI(50));
  lbtext->setGeometry(ScalePPI(80), ScalePPI(30), ScalePPI(300), ScalePPI(75) + extra);
  const int bh = ScalePPI(ButtonsHeight);
  pButtons->setGeometry(0, h - bh, w, bh);
  const int bw = ScalePPI(75), bth = ScalePPI(25), gap = ScalePPI(8), top = (bh - bth) / 2;
  int x = w - ScalePPI(12) - bw;
  for (QPushButton* b : {btnC, btnB, btnA}) {
    b->setGeometry(x, top, bw, bth);
    x -= bw + gap;
  }
  // The check box takes the room left of the leftmost button that shows.
  int right = w;
  for (QPushButton* b : {btnA, btnB, btnC})
    if (!b->isHidden()) right = std::min(right, b->x());
  cbDoNotShow->setGeometry(ScalePPI(14), top, std::max(0, right - ScalePPI(22)), bth);
}

int TKMessageBox::Execute(const QString& AText, uint32_t uType, uint32_t uIcon,
                          TKConfirmationMessage AConfirmationMessage) {
  // A box left visible, disabled or modal (a call from inside a box, or an exception that left it
  // so) is reported and repaired; the caller still gets its answer.
  if (isVisible() || !isEnabled() || FInModal) {
    const auto bit = [](bool b) { return b ? QLatin1Char('1') : QLatin1Char('0'); };
    const QString status = QStringLiteral("MessageBox_") + bit(isVisible()) + bit(isEnabled()) + bit(FInModal) +
                           bit(false) + QLatin1Char('_') + lbtext->text() + QLatin1Char('_') + AText;
    if (ReportStatus) ReportStatus(status);
    setEnabled(true);
    if (!FInModal) hide();
  }

  TBool8* flag = ConfirmationFlag(AConfirmationMessage);
  if (flag && !*flag) return mrYes;

  TMessageRequest request;
  request.Owner = Editor;
  request.Caption = windowTitle();
  request.Text = AText;
  switch (uIcon) {
    case MB_ICONHAND:
      FIcon = miError;
      break;
    case MB_ICONEXCLAMATION:
      FIcon = miWarning;
      break;
    case MB_ICONQUESTION:
      FIcon = miQuestion;
      break;
    default:
      break;  // the glyph of the previous call stays
  }
  request.Icon = FIcon;
  request.CloseResult = mrCancel;
  switch (uType) {
    case MB_OK:
      FButtons = mbOK;
      request.CloseResult = mrOK;
      break;
    case MB_YESNOCANCEL:
      FButtons = mbYesNoCancel;
      request.CloseResult = mrCancel;
      break;
    case MB_YESNO:
      FButtons = mbYesNo;
      request.CloseResult = mrNo;
      break;
    case MB_RETRYCANCEL:
      FButtons = mbRetryCancel;
      request.CloseResult = mrCancel;
      break;
    default:
      break;  // the buttons of the previous call stay
  }
  request.Buttons = FButtons;
  // The right-hand button is the default; Yes is in a Yes/No/Cancel box.
  request.DefaultButton = FButtons == mbYesNoCancel ? 0 : int(MessageButtonResults(FButtons).size()) - 1;
  if (flag) request.CheckBoxText = QStringLiteral("Do not show this message again");

  const TMessageAnswer answer = MessageBoxes().Show(request);
  if (flag) *flag = !answer.CheckBoxChecked;
  return answer.Result;
}

TMessageAnswer TKMessageBox::ShowRequest(const TMessageRequest& ARequest) {
  if (FInModal) {
    // Asked again while this form is up: a second form answers, the first keeps waiting.
    TKMessageBox nested(parentWidget());
    return nested.ShowRequest(ARequest);
  }
  setWindowTitle(ARequest.Caption.isEmpty() ? QStringLiteral("Orlendra") : ARequest.Caption);
  // Line breaks are CR; "&&" (written for a label that takes accelerator marks) shows as "&", while
  // a single "&", as in a file name, stays.
  QString text = ARequest.Text;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1String("&&"), QLatin1String("&"));
  // a path broken at its slashes reads as words: it starts a line of its own instead
  lbtext->setText(KeepPathsWhole(text, lbtext->font(), ScalePPI(300)));
  switch (ARequest.Icon) {
    case miError:
    case miWarning:
      icon->SetImageIndex(giWarning);
      break;
    case miQuestion:
      icon->SetImageIndex(giQuestion);
      break;
    case miInformation:
      icon->SetImageIndex(giInformation);
      break;
    case miNone:
      break;
  }
  icon->setVisible(ARequest.Icon != miNone);

  // Buttons fill the slots from the right: C always, then B, then A.
  const QList<int> results = MessageButtonResults(ARequest.Buttons);
  QPushButton* places[3] = {btnA, btnB, btnC};
  const int first = 3 - int(results.size());
  for (int i = 0; i < 3; ++i) {
    QPushButton* b = places[i];
    const bool used = i >= first;
    b->setVisible(used);
    b->setDefault(false);
    if (!used) continue;
    const int result = results[i - first];
    b->setText(ButtonCaption(result));
    SetTag(b, result);
  }
  const int defaultIndex = std::clamp(ARequest.DefaultButton, 0, int(results.size()) - 1);
  QPushButton* defaultButton = places[first + defaultIndex];
  defaultButton->setDefault(true);

  Tag = ARequest.CloseResult != mrNone ? ARequest.CloseResult
                                       : (results.contains(mrCancel) ? int(mrCancel) : results.last());

  cbDoNotShow->setVisible(!ARequest.CheckBoxText.isEmpty());
  cbDoNotShow->setText(ARequest.CheckBoxText);
  cbDoNotShow->setChecked(ARequest.CheckBoxChecked);

  Layout(lbtext->heightForWidth(ScalePPI(300)));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  CenterOnForm(this, ARequest.Owner ? ARequest.Owner->window() : Editor);
  defaultButton->setFocus();

  FInModal = true;
  raise();
  exec();
  FInModal = false;

  TMessageAnswer answer;
  answer.Result = Tag;
  answer.CheckBoxChecked = cbDoNotShow->isVisible() || !ARequest.CheckBoxText.isEmpty() ? cbDoNotShow->isChecked()
                                                                                        : ARequest.CheckBoxChecked;
  return answer;
}

void TKMessageBox::btnAClick(QObject* Sender) {
  auto* button = qobject_cast<QPushButton*>(Sender);
  if (!button) return;
  Tag = TagOf(button);
  accept();
}

void TKMessageBox::keyPressEvent(QKeyEvent* AEvent) {
  // Escape presses the right-hand button, as its cancel button.
  if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier) {
    if (btnC->isVisible()) {
      btnC->click();
      return;
    }
  }
  QDialog::keyPressEvent(AEvent);
}
