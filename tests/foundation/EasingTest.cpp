// The 29 easing curves at their end points and at the values they are known by.

#include <gtest/gtest.h>

#include "foundation/UKEasing.h"

TEST(EasingTest, EveryCurveRunsFromStartToEnd) {
  // End values with b = 0 and c = 1; the exponential In curve stops 0.001 short by design.
  const double ends[EasingCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.999,
                                    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < EasingCount; ++i) {
    EXPECT_NEAR(ApplyEasing(0.0, i), 0.0, 1e-12) << "curve " << i;
    EXPECT_NEAR(ApplyEasing(1.0, i), ends[i], 1e-12) << "curve " << i;
    // b and c shift and scale the curve (the elastic and exponential end points give c alone).
    EXPECT_NEAR(ApplyEasing(0.3, i, 10, 4), 10 + 4 * ApplyEasing(0.3, i), 1e-9) << "curve " << i;
  }
  EXPECT_EQ(ApplyEasing(0.0, 14), 0.0);
  EXPECT_EQ(ApplyEasing(1.0, 15), 1.0);
  EXPECT_EQ(ApplyEasing(1.0, 12, 5, 1), 1.0);
  EXPECT_EQ(ApplyEasing(0.0, 13, 5, 0), 0.0);
}

TEST(EasingTest, KnownValues) {
  struct TCase {
    int Index;
    double T;
    double Value;
    double Tolerance;
  };
  const TCase cases[] = {
      {17, 0.5, 0.25, 1e-15},
      {18, 0.5, 0.75, 1e-15},
      {0, 0.5, 0.5, 0},
      {29, 0.5, 0.5, 0},
      {-1, 0.5, 0.5, 0},
      {1000, 0.25, 0.25, 0},
      {1, 0.5, -0.0876975, 1e-12},
      {2, 0.5, 1.0876975, 1e-12},
      {5, 0.5, 0.765625, 1e-15},
      {4, 0.5, 0.234375, 1e-15},
      {12, 0.5, 0.03125, 1e-12},
      {13, 0.5, 0.96875, 1e-12},
      {13, 0.01, 0.0963, 5e-5},
      {14, 0.5, 0.03025, 1e-12},
      {15, 0.5, 0.96971875, 1e-12},
      {26, 0.5, 0.29289321881345254, 1e-12},
      {6, 0.5, 0.1339745962155614, 1e-12},
      {16, 0.5, 0.50025, 1e-12},
      {19, 0.25, 0.125, 1e-15},
      {19, 0.75, 0.875, 1e-15},
      {11, 0.5, 0.5, 1e-15},
      {22, 0.5, 0.5, 1e-15},
      {25, 0.5, 0.5, 1e-15},
      {28, 0.5, 0.5, 1e-15},
      {27, 0.5, 0.7071067811865476, 1e-12},
      {3, 0.25, -0.09968184375, 1e-12},
      {8, 0.25, 0.0669872981077807, 1e-12},
  };
  for (const TCase& c : cases)
    EXPECT_NEAR(ApplyEasing(c.T, c.Index), c.Value, c.Tolerance) << "curve " << c.Index << " at " << c.T;
}

TEST(EasingTest, MenuCaptions) {
  EXPECT_STREQ(EasingMenuEntry(0).Family, "Linear");
  EXPECT_STREQ(EasingMenuEntry(5).Family, "Bounce");
  EXPECT_STREQ(EasingMenuEntry(5).Kind, "Out");
  EXPECT_STREQ(EasingMenuEntry(14).Family, "Expo");
  EXPECT_STREQ(EasingMenuEntry(28).Kind, "InOut");
  EXPECT_STREQ(EasingMenuEntry(29).Family, "Linear");
}
