#include "properties/UKPropCursor.h"

TKPropCursor::TKPropCursor() {
  FPropertyType = ptCursor;
  FChecked = true;
  FExpanded = true;
}
