/*
 * Only tags the property with its type; everything else is inherited.
 */
#include "properties/UKPropMultiSelect.h"

TKPropMultiSelect::TKPropMultiSelect() {
  FPropertyType = ptMultiSelect;
}
