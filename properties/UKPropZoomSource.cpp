#include "properties/UKPropZoomSource.h"

TKPropZoomSource::TKPropZoomSource() {
  FPropertyType = ptZoomSource;
  FUseCheckBox = false;
  FChecked = true;
}
