#include "properties/UKPropSketch.h"

TKPropSketch::TKPropSketch() {
  FPropertyType = ptSketch;
  FShapeName = QStringLiteral("Check");
}
