/*
 * Runs a piece of work on the calling thread while a small form shows its steps, percentage and
 * remaining time. Execute disables the other windows, shows the form, calls the work and then puts
 * the windows back. The work drives the display itself through InitSteps, StartStep, EndStep and
 * SetProgress, and SetProgress is also where pending events are handled, a click on Cancel among
 * them. Canceling just sets Canceled, which the work has to check. Tag separates a close by the
 * user (0) from the close at the end of a run (1).
 */
#include "editor/UKProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <exception>

#include "editor/UEditor.h"
#include "editor/UKDialogButtons.h"
#include "foundation/UKScreen.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "platform/SystemInfo.h"
#include "uikit/IKAnimation.h"
#include "uikit/UKIcons.h"
#include "uikit/UKWidgets.h"

TkProgressForm* kProgressForm = nullptr;

namespace {

// "2 min, 5 sec remaining", "45 sec remaining", "3 min remaining".
QString RemainingText(int64_t ARemainingMs) {
  // Whole seconds are split into minutes and a rest, and a part that is zero is left out: 125000
  // ms gives 2 min, 5 sec and 180000 ms gives 3 min. Below one second both parts are zero and no
  // number would show, so SetProgress hides the label in that case.
  const int64_t s = ARemainingMs / 1000;
  const int64_t m = s / 60, r = s % 60;
  QString text;
  if (m > 0) text = QString::number(m) + QStringLiteral(" min");
  if (r > 0) {
    if (!text.isEmpty()) text += QStringLiteral(", ");
    text += QString::number(r) + QStringLiteral(" sec");
  }
  return text + QStringLiteral(" remaining");
}

// Builds step names such as PF_Export_Start from the action name and the stage, so the last one
// saved tells how far a run got.
void StepMarker(const QString& AActionName, const char* AStage) {
  SaveLastStep(Settings, nullptr, QStringLiteral("PF_") + AActionName + QLatin1String(AStage));
}

}  // namespace

TkProgressForm::TkProgressForm(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("kProgressForm"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Progress"));
  setFixedSize(ScalePPI(400), ScalePPI(170));
  TickCount = [] { return GetTickCount32(); };

  lbprogress = new TKCircleProgress(this);
  lbprogress->setObjectName(QStringLiteral("lbprogress"));
  lbprogress->setGeometry(ScalePPI(24), ScalePPI(18), ScalePPI(92), ScalePPI(92));

  // Pointers to the members let one loop create the three rows and still fill the separately named
  // fields.
  TKCharImage** images[3] = {&img1, &img2, &img3};
  TKLabel** labels[3] = {&lbstep1, &lbstep2, &lbStep3};
  const char* imageNames[3] = {"img1", "img2", "img3"};
  const char* labelNames[3] = {"lbstep1", "lbstep2", "lbStep3"};
  for (int i = 0; i < 3; ++i) {
    auto* img = new TKCharImage(this);
    img->setObjectName(QLatin1String(imageNames[i]));
    img->SetImageIndex(giStepRunning);
    img->ImageColor = clHighlight;
    img->setGeometry(ScalePPI(140), ScalePPI(22 + 24 * i), ScalePPI(18), ScalePPI(18));
    img->hide();
    *images[i] = img;
    auto* label = new TKLabel(this);
    label->setObjectName(QLatin1String(labelNames[i]));
    label->AutoSize = false;
    label->setGeometry(ScalePPI(166), ScalePPI(21 + 24 * i), ScalePPI(220), ScalePPI(20));
    label->hide();
    *labels[i] = label;
    FStepAnimations[i] = std::make_unique<TIKPropertyAnimation>(img, QStringLiteral("RotationAngle"), TIKValue(360));
    // The form owns the animation through its unique_ptr, so the animation must not free itself
    // when it finishes.
    FStepAnimations[i]->FreeOnFinished = false;
    FStepAnimations[i]->Duration = 1.0;
    // One linear turn per second, repeated practically without end, gives an even spin with no
    // slowing down where the turns meet.
    FStepAnimations[i]->RepeatCount = std::numeric_limits<int>::max();
    FStepAnimations[i]->TimingFunction = TimingFunctionLinear;
  }

  lbRemaining = new TKLabel(this);
  lbRemaining->setObjectName(QStringLiteral("lbRemaining"));
  lbRemaining->AutoSize = false;
  lbRemaining->setGeometry(ScalePPI(140), ScalePPI(98), ScalePPI(246), ScalePPI(20));
  lbRemaining->hide();

  const int bh = ScalePPI(41);
  pBottom = MakeButtonBand(this, QStringLiteral("pBottom"));
  pBottom->setGeometry(0, height() - bh, width(), bh);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), pBottom);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Keeps the Enter key from pressing Cancel, which a dialog would otherwise do with an automatic
  // default button.
  btnCancel->setAutoDefault(false);
  btnCancel->setGeometry(width() - ScalePPI(12 + 75), (bh - ScalePPI(25)) / 2, ScalePPI(75), ScalePPI(25));
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

TkProgressForm::~TkProgressForm() {
  // The animations turn images that are children of the form, so they are stopped while those
  // images still exist.
  for (auto& a : FStepAnimations) a->Stop();
  if (kProgressForm == this) kProgressForm = nullptr;
}

TKCharImage* TkProgressForm::StepImage(int AStep) const {
  switch (AStep) {
    case 1:
      return img1;
    case 2:
      return img2;
    case 3:
      return img3;
    default:
      return nullptr;
  }
}

// Steps count from 1 and the array from 0. Other step numbers give null, which callers with an
// unchecked step have to test for.
TIKPropertyAnimation* TkProgressForm::StepAnimation(int AStep) const {
  return AStep >= 1 && AStep <= 3 ? FStepAnimations[AStep - 1].get() : nullptr;
}

bool TkProgressForm::Execute(const QString& AActionName, const TExecuteProcedure& ExecuteProcedure) {
  if (FRunning) {
    // A run inside a run keeps the outer one's form and windows as they are.
    try {
      if (ExecuteProcedure) ExecuteProcedure();
    } catch (...) {
      Error = true;
    }
    return true;
  }
  FRunning = true;
  StepMarker(AActionName, "_Start");
  FDisabled.clear();
  // Just the windows that are visible and enabled now are disabled and remembered, so a window
  // that was already disabled stays so after the run. The QPointer turns null if the work destroys
  // a window, and the restoring loop skips it.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && w->isEnabled()) {
      w->setEnabled(false);
      FDisabled.emplace_back(w);
    }
  StepMarker(AActionName, "_Execute");

  setWindowTitle(CaptionText(AActionName));
  // The form is reused from run to run, so the rows, the time and the percentage of the last run
  // are cleared before it shows.
  for (int i = 1; i <= 3; ++i) {
    StepAnimation(i)->Stop();
    StepImage(i)->SetRotationAngle(0);
    StepImage(i)->hide();
  }
  lbstep1->hide();
  lbstep2->hide();
  lbStep3->hide();
  lbRemaining->hide();
  lbRemaining->setText(QString());
  lbprogress->SetValue(0);
  // The estimate counts from the start of the run until the work names its steps.
  FTimeStart = TickCount();
  Canceled = false;
  Error = false;
  Tag = 0;
  CenterOnForm(this, Editor);
  // show() returns at once and starts no event loop. The form then depends on the work calling
  // SetProgress to be redrawn and to notice clicks.
  show();
  raise();

  try {
    if (ExecuteProcedure) ExecuteProcedure();
  } catch (const std::exception& e) {
    qWarning("%s failed: %s", qPrintable(AActionName), e.what());
    Error = true;
  } catch (...) {
    Error = true;
  }

  StepMarker(AActionName, "_Enable");
  // The other windows are enabled before the form closes, so that one of them can take the focus.
  for (const QPointer<QWidget>& w : FDisabled)
    if (w) w->setEnabled(true);
  FDisabled.clear();
  for (int i = 1; i <= 3; ++i) StepAnimation(i)->Stop();
  // With Tag at 1 both closeEvent and reject let the close through. QDialog's own closeEvent calls
  // reject(), so Tag must not go back to 0 before close() returns.
  Tag = 1;
  close();
  Tag = 0;
  StepMarker(AActionName, "_End");
  // The taskbar shows no progress here, so there is nothing to reset.
  FRunning = false;
  return true;
}

void TkProgressForm::InitSteps(const QString& AStep1, const QString& AStep2, const QString& AStep3) {
  const QString texts[3] = {AStep1, AStep2, AStep3};
  TKLabel* labels[3] = {lbstep1, lbstep2, lbStep3};
  for (int i = 0; i < 3; ++i) {
    TKCharImage* img = StepImage(i + 1);
    StepAnimation(i + 1)->Stop();
    img->SetRotationAngle(0);
    img->SetImageIndex(giStepRunning);
    img->hide();
    labels[i]->SetCaption(texts[i]);
    labels[i]->setVisible(!texts[i].isEmpty());
  }
  // Restarts the clock, so preparation done before the steps were named does not lengthen the
  // estimate.
  FTimeStart = TickCount();
}

void TkProgressForm::StartStep(int AStep) {
  TKCharImage* img = StepImage(AStep);
  if (!img) return;
  img->SetImageIndex(giStepRunning);
  // Stopping first makes a second call for the same step begin its turn anew.
  StepAnimation(AStep)->Stop();
  StepAnimation(AStep)->Start();
  img->show();
}

void TkProgressForm::EndStep(int AStep) {
  TKCharImage* img = StepImage(AStep);
  if (!img) return;
  img->SetImageIndex(giStepDone);
  StepAnimation(AStep)->Stop();
  // The image is turned back upright, or the done glyph would stay at the angle where the spin
  // stopped.
  img->SetRotationAngle(0);
}

void TkProgressForm::SetProgress(int Value) {
  if (!isVisible() || Canceled) return;
  const int value = std::clamp(Value, 0, 100);
  lbprogress->SetValue(value);
  lbprogress->repaint();
  const uint32_t elapsed = TickCount() - FTimeStart;  // wraps like the tick counter
  // The first two seconds give no estimate, as it would jump too much, and a value of 0 would
  // divide by zero below.
  if (elapsed > 2000 && value > 0 && value < 100) {
    // Assumes steady progress: 25% after 10000 ms gives a total of 40000 ms and so 30000 ms
    // remaining. The product is made in 64 bits because 100 times a long run's milliseconds would
    // overflow 32 bits.
    const int64_t total = int64_t(elapsed) * 100 / value;
    const int64_t remaining = total - int64_t(elapsed);
    if (remaining < 1000) {
      lbRemaining->setText(QString());
      lbRemaining->hide();
    } else {
      lbRemaining->setText(RemainingText(remaining));
      lbRemaining->show();
    }
  }
  // Handlers run inside the work at this point, so the work must call SetProgress where its data
  // can stand that. Canceled may be true after the call.
  QApplication::processEvents();
}

void TkProgressForm::UserCancel() {
  Canceled = true;
  setWindowTitle(QStringLiteral("Canceling..."));
}

void TkProgressForm::btnCancelClick() { UserCancel(); }

void TkProgressForm::closeEvent(QCloseEvent* AEvent) {
  // The user's close only asks the work to stop; the end of the run closes the form.
  if (Tag == 0) {
    UserCancel();
    AEvent->ignore();
    return;
  }
  QDialog::closeEvent(AEvent);
}

// Escape reaches a dialog through reject() and not through closeEvent, so the same rule is needed
// here: during the work it just asks for a cancel.
void TkProgressForm::reject() {
  if (Tag == 0) {
    UserCancel();
    return;
  }
  QDialog::reject();
}

// Under the form, Execute catches what the work throws and sets Error. Without a form the
// exception reaches the caller, so callers have to be ready for both.
void RunInProgressForm(const QString& ACaption, const std::function<void()>& AWork) {
  if (kProgressForm) {
    kProgressForm->Canceled = false;
    kProgressForm->Execute(ACaption, AWork);
    return;
  }
  AWork();
}
