#pragma once
// The arithmetic every subsystem shares, so that results match to the last digit: Round rounds
// half to even, Trunc goes towards zero, Div and Mod are integer division with the remainder taking
// the dividend's sign, MulDiv multiplies in 64 bits and rounds the quotient, and Lerp eases a
// keyframe's number in single precision.

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

// Nearest integer, ties to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). NaN gives 0; values
// beyond the 64-bit range saturate.
int64_t Round(double AValue);
// The integer part, towards zero (-2.7 -> -2). NaN gives 0; values beyond the range saturate.
int64_t Trunc(double AValue);

// Integer quotient truncated towards zero. A zero divisor gives 0 (callers check divisors first);
// the one overflowing case (minimum / -1) wraps as the hardware would, without undefined behaviour.
template <std::integral A, std::integral B>
constexpr std::common_type_t<A, B> Div(A ANumerator, B ADenominator) {
  using T = std::common_type_t<A, B>;
  const T n = static_cast<T>(ANumerator);
  const T d = static_cast<T>(ADenominator);
  if (d == 0) return 0;
  if constexpr (std::is_signed_v<T>)
    if (d == -1) return static_cast<T>(T(0) - static_cast<std::make_unsigned_t<T>>(n));
  return n / d;
}

// Remainder with the sign of the dividend (-7 mod 3 = -1). A zero divisor gives 0.
template <std::integral A, std::integral B>
constexpr std::common_type_t<A, B> Mod(A ANumerator, B ADenominator) {
  using T = std::common_type_t<A, B>;
  const T n = static_cast<T>(ANumerator);
  const T d = static_cast<T>(ADenominator);
  if (d == 0) return 0;
  if constexpr (std::is_signed_v<T>)
    if (d == -1) return 0;
  return n % d;
}

// The value at APos between AFrom (0) and ATo (1) of a keyframe's number: AFrom + APos × (ATo − AFrom)
// in single precision. std::lerp computes it otherwise where the two have opposite signs and at
// APos 1, and differs in the last bit for about a quarter of random pairs.
constexpr float Lerp(float APos, float AFrom, float ATo) { return AFrom + APos * (ATo - AFrom); }

// ANumber * ANumerator / ADenominator with a 64-bit intermediate, rounded to the nearest integer
// (halves away from zero). -1 when ADenominator is 0 or the result does not fit in 32 bits.
int32_t MulDiv(int32_t ANumber, int32_t ANumerator, int32_t ADenominator);
