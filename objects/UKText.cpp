/*
 * Builds on the shape's constructor, which runs first: its name is replaced here, its fill and
 * border defaults stay.
 */
#include "objects/UKText.h"

TKText::TKText(TKProject* AProject, TKObjectType AObjectType) : TKShape(AProject, AObjectType) {
  FObjectName = QStringLiteral("Text ") + QString::number(FObjectId);
  if (TKPropList* first = KeyframeProperties(0))
    if (TKPropBase* text = first->GetProperty(ptText)) {
      text->SetUseCheckBox(false);
      text->SetExpanded(true);
    }
}
