#include "editor/UKTimeline.h"

#include <algorithm>

#include "foundation/UKScreen.h"

TKTimeline::TKTimeline(QWidget* AOwner)
    : TKCustomControl(AOwner), TrackHeight(ScalePPI(28)), TopSpace(ScalePPI(30)), LeftSpace(ScalePPI(17)) {
  setObjectName(QStringLiteral("Timeline"));
  resize(100, 100);
  ClearSelection();
}

void TKTimeline::SetProject(TKProject* AValue) {
  FProject = AValue;
  ClearSelection();
  update();
}

void TKTimeline::ClearSelection() {
  SelectionStart = -1;
  SelectionEnd = -1;
}

void TKTimeline::AddNewHelperLine(int ATime) {
  if (std::find(HelperLines.begin(), HelperLines.end(), ATime) == HelperLines.end()) HelperLines.push_back(ATime);
}

bool TKTimeline::ClearHelperLines() {
  const bool any = !HelperLines.empty();
  HelperLines.clear();
  return any;
}

void TKTimeline::Paint() {
  if (D2DContext) D2DContext->Clear(ColorF(0x20262F, 1));
}
