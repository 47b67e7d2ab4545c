// The shared arithmetic: half-to-even rounding, truncation, integer division, MulDiv and Lerp.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/UKMath.h"

TEST(MathTest, RoundHalfToEvenAndTrunc) {
  struct TCase {
    double Value;
    int64_t Round;
    int64_t Trunc;
  };
  const TCase cases[] = {
      {0.5, 0, 0},     {1.5, 2, 1},       {2.5, 2, 2},
      {3.5, 4, 3},     {-0.5, 0, 0},      {-1.5, -2, -1},
      {-2.5, -2, -2},  {2.4999999, 2, 2}, {2.5000001, 3, 2},
      {-2.7, -3, -2},  {4.5, 4, 4},       {7.5, 8, 7},
      {29.97, 30, 29}, {0.48, 0, 0},      {1066.6666, 1067, 1066},
      {0.0, 0, 0},     {-0.0, 0, 0},      {4503599627370497.0, 4503599627370497, 4503599627370497},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Round(c.Value), c.Round) << c.Value;
    EXPECT_EQ(Trunc(c.Value), c.Trunc) << c.Value;
  }
  // Single-precision values round as stored: 0.1f * 5 lies just above one half.
  EXPECT_EQ(Round(double(2.5f)), 2);
  EXPECT_EQ(Round(0.1 * 5), 0);
  EXPECT_EQ(Round(double(0.1f) * 5), 1);
  // Nothing undefined at the edges.
  EXPECT_EQ(Round(std::nan("")), 0);
  EXPECT_EQ(Trunc(std::nan("")), 0);
  EXPECT_EQ(Round(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Trunc(-1e300), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(Round(std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::max());
}

TEST(MathTest, DivAndModTruncateTowardsZero) {
  struct TCase {
    int N, D, Div, Mod;
  };
  const TCase cases[] = {{7, 3, 2, 1},    {-7, 3, -2, -1},     {7, -3, -2, 1},
                         {-7, -3, 2, -1}, {999, 1000, 0, 999}, {3723456, 1000, 3723, 456},
                         {5, 0, 0, 0}};
  for (const TCase& c : cases) {
    EXPECT_EQ(Div(c.N, c.D), c.Div) << c.N << " div " << c.D;
    EXPECT_EQ(Mod(c.N, c.D), c.Mod) << c.N << " mod " << c.D;
  }
  EXPECT_EQ(Div(std::numeric_limits<int>::min(), -1), std::numeric_limits<int>::min());
  EXPECT_EQ(Mod(std::numeric_limits<int>::min(), -1), 0);
  EXPECT_EQ(Div(int64_t(1) << 40, 1000), int64_t(1099511627));
  static_assert(Div(-9, 2) == -4 && Mod(-9, 2) == -1);
}

TEST(MathTest, MulDivRoundsHalvesAwayFromZero) {
  struct TCase {
    int32_t A, B, C, Result;
  };
  const TCase cases[] = {
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {3, 1, 2, 2},
      {5, 1, 2, 3},
      {10, 144, 96, 15},
      {11, 144, 96, 17},
      {7, 120, 96, 9},
      {100, 192, 96, 200},
      {1, 1, 3, 0},
      {2, 1, 3, 1},
      {-2, 1, 3, -1},
      {2, -1, -3, 1},
      {1, 2, -4, -1},
      {2000000000, 2, 4, 1000000000},
      {5, 5, 0, -1},
      {2000000000, 2, 1, -1},
      {-2000000000, 2, 1, -1},
  };
  for (const TCase& c : cases) EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Result) << c.A << " * " << c.B << " / " << c.C;
}

// A keyframe's number eases as AFrom + APos × (ATo − AFrom) in single precision, to the last bit:
// where the ends have opposite signs, and at APos 1, std::lerp would give another value.
TEST(MathTest, LerpKeepsTheSinglePrecisionFormula) {
  struct TCase {
    float Pos, From, To, Value;
  };
  const TCase cases[] = {
      {0.720324516f, -82.9779968f, 497.184814f, 334.927521f},  // std::lerp: 334.92749
      {1.0f, -474.073761f, 431.540833f, 431.540863f},         // std::lerp: the end itself
      {0.25f, 2.0f, 6.0f, 3.0f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pos);
    EXPECT_EQ(Lerp(c.Pos, c.From, c.To), c.Value);
  }
}
