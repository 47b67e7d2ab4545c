#include "media/UMFApi.h"

bool MFAvailable = false;

void LoadMediaFoundation() { MFAvailable = true; }
