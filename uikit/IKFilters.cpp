#include "uikit/IKFilters.h"

void IKRegisterFilters() {}
