/*
 * Builds the rotation, skew, perspective and 4x4 matrices and inverts the 3x2 one. The builders
 * take angles in degrees and return a new matrix, so calls chain through operator*; Invert alone
 * changes the matrix it is called on. Angles are worked in double and narrowed to float once the
 * sine, cosine or tangent is known.
 */
#include "platform/d2d/D2DTypes.h"

D2D1_MATRIX_3X2_F D2D1_MATRIX_3X2_F::Rotation(float angle, D2D1_POINT_2F c) {
  const double r = double(angle) * 0.017453292519943295;
  const float cs = float(std::cos(r)), sn = float(std::sin(r));
  // about c: move c to the origin, turn, move back
  return {cs, sn, -sn, cs, c.x - cs * c.x + sn * c.y, c.y - sn * c.x - cs * c.y};
}

D2D1_MATRIX_3X2_F D2D1_MATRIX_3X2_F::Skew(float angleX, float angleY, D2D1_POINT_2F c) {
  const float tx = float(std::tan(double(angleX) * 0.017453292519943295));
  const float ty = float(std::tan(double(angleY) * 0.017453292519943295));
  // The last two terms cancel the shift at c. With angleX 45 and c (0, 10), tx is 1: a point at y
  // = 10 moves by 10 - 10 = 0, one at y = 15 by 5.
  return {1, ty, tx, 1, -c.y * tx, -c.x * ty};
}

bool D2D1_MATRIX_3X2_F::Invert() {
  const double det = double(_11) * _22 - double(_12) * _21;
  // Leaves before anything is written, so a matrix without an inverse keeps its old values.
  if (std::fabs(det) < 1e-12) return false;
  const double i11 = _22 / det, i12 = -_12 / det, i21 = -_21 / det, i22 = _11 / det;
  // The old translation goes through the inverted 2x2 part and is negated: scale 2 with shift 10
  // becomes scale 0.5 with shift -5, which takes 14 back to 2.
  const double i31 = -(_31 * i11 + _32 * i21), i32 = -(_31 * i12 + _32 * i22);
  *this = {float(i11), float(i12), float(i21), float(i22), float(i31), float(i32)};
  return true;
}

D2D1_MATRIX_4X4_F D2D1_MATRIX_4X4_F::Translation(float x, float y, float z) {
  D2D1_MATRIX_4X4_F r;
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

D2D1_MATRIX_4X4_F D2D1_MATRIX_4X4_F::Scale(float x, float y, float z) {
  D2D1_MATRIX_4X4_F r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

D2D1_MATRIX_4X4_F D2D1_MATRIX_4X4_F::RotationX(float degree) {
  const double a = double(degree) * 0.017453292519943295;
  const float c = float(std::cos(a)), s = float(std::sin(a));
  D2D1_MATRIX_4X4_F r;
  // Row 1 is where the y axis lands: at 90 degrees it turns onto +z.
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

D2D1_MATRIX_4X4_F D2D1_MATRIX_4X4_F::RotationY(float degree) {
  const double a = double(degree) * 0.017453292519943295;
  const float c = float(std::cos(a)), s = float(std::sin(a));
  D2D1_MATRIX_4X4_F r;
  r.m[0][0] = c;
  // The minus sits in row 0 here, unlike the other two axes, so that 90 degrees turns z onto +x
  // and x onto -z.
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

D2D1_MATRIX_4X4_F D2D1_MATRIX_4X4_F::RotationZ(float degree) {
  const double a = double(degree) * 0.017453292519943295;
  const float c = float(std::cos(a)), s = float(std::sin(a));
  D2D1_MATRIX_4X4_F r;
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

D2D1_MATRIX_4X4_F D2D1_MATRIX_4X4_F::PerspectiveProjection(float depth) {
  D2D1_MATRIX_4X4_F r;
  // Makes w = 1 - z / depth. With depth 100 a point at z = 50 gets w = 0.5, and dividing by w
  // doubles its x and y. A depth of zero or less leaves the identity, which is no perspective.
  if (depth > 0) r.m[2][3] = -1.f / depth;
  return r;
}

D2D1_MATRIX_4X4_F operator*(const D2D1_MATRIX_4X4_F& a, const D2D1_MATRIX_4X4_F& b) {
  D2D1_MATRIX_4X4_F r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}
