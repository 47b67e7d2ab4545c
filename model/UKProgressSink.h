#pragma once
// The modal progress form lives above the model; long model operations report to it through this.

#include <QString>

class IKProgressSink {
public:
  virtual ~IKProgressSink() = default;
  virtual void InitSteps(const QString& AStep1, const QString& AStep2, const QString& AStep3) = 0;
  virtual void StartStep(int AStep) = 0;
  virtual void EndStep(int AStep) = 0;
  virtual void SetProgress(int AValue) = 0;
  virtual bool Canceled() const = 0;
};

// The form the editor installs; nullptr (no reporting, never cancelled) until then.
void SetProgressSink(IKProgressSink* ASink);
IKProgressSink* ProgressSink();

// Shorthands that do nothing without a sink.
void ProgressInitSteps(const QString& AStep1, const QString& AStep2, const QString& AStep3 = QString());
void ProgressStartStep(int AStep);
void ProgressEndStep(int AStep);
void ProgressSet(int AValue);
bool ProgressCanceled();
