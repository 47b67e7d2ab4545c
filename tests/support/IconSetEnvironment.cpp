// The tests of a folder that calls orl_test_uses_icon_set draw with the icon set the build copied into the depot.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "uikit/UKIconSet.h"

namespace {

class TIconSetEnvironment final : public ::testing::Environment {
public:
  void SetUp() override { ASSERT_TRUE(LoadIconSet(TestIconDir())) << TestIconDir().toStdString(); }
};

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TIconSetEnvironment);

}  // namespace
