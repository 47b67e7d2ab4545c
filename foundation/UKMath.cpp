/*
 * Brings doubles to 64-bit integers and scales 32-bit integers through a 64-bit product. Round and
 * Trunc first make a whole double, then share Saturate, which keeps the final cast within range.
 */
#include "foundation/UKMath.h"

#include <cmath>

namespace {

constexpr double Int64Limit = 9223372036854775808.0;  // 2^63

int64_t Saturate(double AWhole) {
  if (std::isnan(AWhole)) return 0;
  // 2^63 itself must saturate, as the largest int64_t is one less; -2^63 fits and reaches the
  // cast.
  if (AWhole >= Int64Limit) return std::numeric_limits<int64_t>::max();
  if (AWhole < -Int64Limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(AWhole);
}

}  // namespace

int64_t Round(double AValue) {
  // Explicit rather than nearbyint: the result must not depend on the thread's rounding mode.
  double whole = std::floor(AValue);
  const double rest = AValue - whole;
  // Testing against 0 also catches negative odd floors: -2.5 has floor -3, fmod gives -1, and the
  // result is -2.
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return Saturate(whole);
}

int64_t Trunc(double AValue) { return Saturate(std::trunc(AValue)); }

int32_t MulDiv(int32_t ANumber, int32_t ANumerator, int32_t ADenominator) {
  if (ADenominator == 0) return -1;
  const int64_t product = int64_t(ANumber) * int64_t(ANumerator);
  int64_t quotient = product / ADenominator;
  const int64_t remainder = product % ADenominator;
  const int64_t absRemainder = remainder < 0 ? -remainder : remainder;
  const int64_t absDenominator = ADenominator < 0 ? -int64_t(ADenominator) : int64_t(ADenominator);
  // The sign comes from the operands because the truncated quotient can be 0: -1 * 1 / 2 gives 0
  // with remainder -1, and becomes -1.
  if (2 * absRemainder >= absDenominator) quotient += ((product < 0) != (ADenominator < 0)) ? -1 : 1;
  if (quotient > std::numeric_limits<int32_t>::max() || quotient < std::numeric_limits<int32_t>::min()) return -1;
  return static_cast<int32_t>(quotient);
}
