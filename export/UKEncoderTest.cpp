#include "export/UKEncoderTest.h"

void TestEncodersASync() {}
