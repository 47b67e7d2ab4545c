#include "properties/UKPropBackgroundBorder.h"

TKPropBackgroundBorder::TKPropBackgroundBorder() {
  FPropertyType = ptBackgroundBorder;
}
