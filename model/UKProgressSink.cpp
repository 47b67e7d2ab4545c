/*
 * Keeps one pointer to the installed progress form and forwards the progress calls to it; while it
 * is null they return at once and ProgressCanceled answers false.
 */
#include "model/UKProgressSink.h"

namespace {
IKProgressSink* Sink = nullptr;
}

void SetProgressSink(IKProgressSink* ASink) { Sink = ASink; }
IKProgressSink* ProgressSink() { return Sink; }

void ProgressInitSteps(const QString& AStep1, const QString& AStep2, const QString& AStep3) {
  if (Sink) Sink->InitSteps(AStep1, AStep2, AStep3);
}
void ProgressStartStep(int AStep) {
  if (Sink) Sink->StartStep(AStep);
}
void ProgressEndStep(int AStep) {
  if (Sink) Sink->EndStep(AStep);
}
void ProgressSet(int AValue) {
  if (Sink) Sink->SetProgress(AValue);
}
bool ProgressCanceled() { return Sink && Sink->Canceled(); }
