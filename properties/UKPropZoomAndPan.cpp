#include "properties/UKPropZoomAndPan.h"

TKPropZoomAndPan::TKPropZoomAndPan() {
  FPropertyType = ptZoomAndPan;
}
