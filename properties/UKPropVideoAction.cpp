#include "properties/UKPropVideoAction.h"

TKPropVideoAction::TKPropVideoAction() {
  FPropertyType = ptVideoAction;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}
