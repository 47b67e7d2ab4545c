#pragma once
// The shared progress form: runs a long operation on the main thread while it shows up to three
// named steps, a circular percentage, a remaining-time estimate and a Cancel button.

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class TIKPropertyAnimation;
class TKCharImage;
class TKCircleProgress;
class TKLabel;
class TKPanel;

using TExecuteProcedure = std::function<void()>;

class TkProgressForm : public QDialog {
  Q_OBJECT
public:
  explicit TkProgressForm(QWidget* AParent = nullptr);
  ~TkProgressForm() override;

  // Runs the work under the form with every other window disabled; an exception of the work is
  // swallowed (and counts as an error). Returns true; the work's success is read from Error,
  // Canceled or the caller's own fields.
  bool Execute(const QString& AActionName, const TExecuteProcedure& ExecuteProcedure);
  // Names up to three steps (an empty text hides its row) and starts the remaining-time clock.
  void InitSteps(const QString& AStep1, const QString& AStep2, const QString& AStep3);
  // Step 1, 2 or 3 starts running or is done; other values do nothing.
  void StartStep(int AStep);
  void EndStep(int AStep);
  // 0 to 100: shows the percentage and the remaining time and lets the application process its
  // events; nothing while the form is hidden or the work was canceled.
  void SetProgress(int Value);

  void btnCancelClick();

  bool Canceled = false;
  bool Error = false;
  int Tag = 0;
  // Milliseconds of a running clock for the remaining-time estimate; tests replace it.
  std::function<uint32_t()> TickCount;
  bool Running() const { return FRunning; }

  TKCircleProgress* lbprogress;
  TKCharImage* img1;
  TKCharImage* img2;
  TKCharImage* img3;
  TKLabel* lbstep1;
  TKLabel* lbstep2;
  TKLabel* lbStep3;
  TKLabel* lbRemaining;
  TKPanel* pBottom;
  QPushButton* btnCancel;

protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void reject() override;

private:
  TKCharImage* StepImage(int AStep) const;
  TIKPropertyAnimation* StepAnimation(int AStep) const;
  void UserCancel();

  uint32_t FTimeStart = 0;
  bool FRunning = false;
  std::unique_ptr<TIKPropertyAnimation> FStepAnimations[3];
  std::vector<QPointer<QWidget>> FDisabled;
};

// Created once at start, kept for the whole run.
extern TkProgressForm* kProgressForm;

// Runs AWork under the progress form with ACaption, or straight away when there is no form.
void RunInProgressForm(const QString& ACaption, const std::function<void()>& AWork);
