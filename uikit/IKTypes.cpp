/*
 * Computes on the kit's plain geometry, colour and pixel records, and moves animated values
 * between objects and their named Qt properties. Points are row vectors placed left of a matrix,
 * which fixes the order of products. Pixels changing format pass through one 32-bit ARGB word, so
 * a format needs just a read case and a write case. An animation step can read a property with
 * IKGetValue, blend it with IKInterpolateValue and store it with IKSetValue. Unaccepted kinds and
 * pfNone pixels raise std::runtime_error, while an unknown property name is told by the return
 * value. The free functions keep no state between calls.
 */
#include "uikit/IKTypes.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/UKMath.h"

namespace {

// Being noreturn, it can end a value-returning switch without a dummy return after it.
[[noreturn]] void Fail(const char* AMessage) { throw std::runtime_error(AMessage); }

// Saturates instead of wrapping: 3000000000 becomes 2147483647. The narrowing cast is exact
// because the clamp has already run.
int32_t ClampToInt32(int64_t AValue) {
  return int32_t(std::clamp<int64_t>(AValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// c x 255 rounded half to even; only the low byte is kept, so 1.2 gives 50.
uint32_t ColorByte(float AComponent) { return uint32_t(uint64_t(Round(double(AComponent) * 255.0)) & 0xFFu); }

// The tolerance is 1e-4 of the smaller magnitude, but at least 1e-4, so values near zero can still
// match. 1000 and 1000.05 are equal (tolerance 0.1), 1 and 1.05 are not. A NaN equals nothing,
// since the last comparison is then false.
bool RelativeEqual(float A, float B) {
  const float tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-4f, 1e-4f);
  return std::fabs(A - B) <= tolerance;
}

}  // namespace

// ---- Geometry ------------------------------------------------------------------------------------

TIKVector TIKMatrix::Row(int I) const {
  // Indexes are not checked: whatever is not 0 or 1 yields the third row.
  switch (I) {
    case 0:
      return {m11, m12, m13};
    case 1:
      return {m21, m22, m23};
    default:
      return {m31, m32, m33};
  }
}

TIKVector3D TIKMatrix3D::Row(int I) const {
  switch (I) {
    case 0:
      return {m11, m12, m13, m14};
    case 1:
      return {m21, m22, m23, m24};
    case 2:
      return {m31, m32, m33, m34};
    default:
      return {m41, m42, m43, m44};
  }
}

// Red sits in the low byte, the reverse of IKColorFToARGB. (1, 0.5, 0) gives bytes 255, 128 and 0,
// hence 0x000080FF.
TColor TIKColorF::ToColor() const { return ColorByte(R) | (ColorByte(G) << 8) | (ColorByte(B) << 16); }

// The size drives strides and addresses below, so pfNone, with 0 bytes, makes pixel offsets
// collapse to zero. The switch has no default, which lets a compiler warn when a new format is not
// handled.
int PixelFormatBytes(TIKPixelFormat AFormat) {
  switch (AFormat) {
    case TIKPixelFormat::pfNone:
      return 0;
    case TIKPixelFormat::pfRGB:
    case TIKPixelFormat::pfBGR:
      return 3;
    case TIKPixelFormat::pfRGBX:
    case TIKPixelFormat::pfRGBA:
    case TIKPixelFormat::pfBGRX:
    case TIKPixelFormat::pfBGRA:
      return 4;
  }
  return 0;
}

TIKPoint IKPoint(float X, float Y) { return {X, Y}; }
TIKVector IKVector(float X, float Y, float W) { return {X, Y, W}; }
TIKVector3D IKVector3D(float X, float Y, float Z, float W) { return {X, Y, Z, W}; }
TIKRect IKRect(float X, float Y, float Width, float Height) { return {X, Y, Width, Height}; }

TIKRect IKRectAtOrigin(const TIKRect& R) { return {0, 0, R.Width, R.Height}; }

TIKRect IKOffsetRect(const TIKRect& R, float DX, float DY) { return {R.X + DX, R.Y + DY, R.Width, R.Height}; }

// Moves each edge outward by its own amount, so the size grows by both opposite amounts: {10, 10,
// 20, 20} inflated by 2 on all sides is {8, 8, 24, 24}. Negative amounts shrink, and nothing stops
// the size from going below zero.
TIKRect IKInflateRect(const TIKRect& R, float Left, float Top, float Right, float Bottom) {
  return {R.X - Left, R.Y - Top, R.Width + Left + Right, R.Height + Top + Bottom};
}

TIKRect IKInflateRect(const TIKRect& R, float DX, float DY) { return IKInflateRect(R, DX, DY, DX, DY); }

// Grows a copy of A. Moving the left or top edge first widens the size by the same distance, which
// holds the opposite edge in place for the later comparison. With A from 10 to 20 and B from 0 to
// 30, X becomes 0 and Width 20, then Width 30. A zero-sized rectangle still counts by its
// position.
TIKRect IKUnionRect(const TIKRect& A, const TIKRect& B) {
  TIKRect r = A;
  if (r.X > B.X) {
    r.Width += r.X - B.X;
    r.X = B.X;
  }
  if (r.Y > B.Y) {
    r.Height += r.Y - B.Y;
    r.Y = B.Y;
  }
  if (B.X + B.Width > r.X + r.Width) r.Width = B.X + B.Width - r.X;
  if (B.Y + B.Height > r.Y + r.Height) r.Height = B.Y + B.Height - r.Y;
  return r;
}

namespace {
// Shared by points and vectors. It reads X and Y only, so a vector's W is neither used nor divided
// by. The extremes start at the far ends of the float range so that the first item replaces them;
// an empty list leaves them there and yields a size of minus infinity.
template <class T>
TIKRect Bounds(const std::vector<T>& AItems) {
  constexpr float big = 3.4028235e38f;
  float minX = big, minY = big, maxX = -big, maxY = -big;
  for (const T& p : AItems) {
    minX = std::min(minX, p.X);
    minY = std::min(minY, p.Y);
    maxX = std::max(maxX, p.X);
    maxY = std::max(maxY, p.Y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}
}  // namespace

TIKRect IKBoundsRect(const std::vector<TIKPoint>& Points) { return Bounds(Points); }
TIKRect IKBoundsRect(const std::vector<TIKVector>& Vectors) { return Bounds(Vectors); }

bool IKPointsEqual(const TIKPoint& A, const TIKPoint& B) { return RelativeEqual(A.X, B.X) && RelativeEqual(A.Y, B.Y); }

bool IKSizesEqual(const TIKSize& A, const TIKSize& B) {
  return RelativeEqual(A.Width, B.Width) && RelativeEqual(A.Height, B.Height);
}

// Compares position and size, not the right and bottom edges, each component with the tolerance of
// RelativeEqual. The records' own == is exact.
bool IKRectsEqual(const TIKRect& A, const TIKRect& B) {
  return IKPointsEqual(A.Pos(), B.Pos()) && IKSizesEqual(A.Size(), B.Size());
}

TIKMatrix IKScaleMatrix(float SX, float SY) {
  TIKMatrix m = IdentityMatrix;
  m.m11 = SX;
  m.m22 = SY;
  return m;
}

// The offsets go in the third row, which is multiplied by W: a vector with W = 1 moves, one with W
// = 0 does not.
TIKMatrix IKTranslateMatrix(float DX, float DY) {
  TIKMatrix m = IdentityMatrix;
  m.m31 = DX;
  m.m32 = DY;
  return m;
}

// The angle is taken to radians and through sine and cosine in double, then narrowed. At 90
// degrees the row (1, 0, 1) becomes (0, 1, 1) up to rounding, so positive angles turn from +X
// towards +Y.
TIKMatrix IKRotateMatrix(float Angle) {
  const double a = double(Angle) * M_PI / 180.0;
  TIKMatrix m = IdentityMatrix;
  m.m11 = float(std::cos(a));
  m.m12 = float(std::sin(a));
  m.m21 = float(-std::sin(a));
  m.m22 = float(std::cos(a));
  return m;
}

// Order matters. Scaling by 2 and then translating by 10 gives m11 = 2 and m31 = 10, so x = 3
// lands on 16; with the arguments swapped m31 is 20 and it lands on 26. The product is built in a
// separate record, so it may be assigned back to A or B.
TIKMatrix IKMultiplyMatrix(const TIKMatrix& A, const TIKMatrix& B) {
  TIKMatrix r;
  r.m11 = A.m11 * B.m11 + A.m12 * B.m21 + A.m13 * B.m31;
  r.m12 = A.m11 * B.m12 + A.m12 * B.m22 + A.m13 * B.m32;
  r.m13 = A.m11 * B.m13 + A.m12 * B.m23 + A.m13 * B.m33;
  r.m21 = A.m21 * B.m11 + A.m22 * B.m21 + A.m23 * B.m31;
  r.m22 = A.m21 * B.m12 + A.m22 * B.m22 + A.m23 * B.m32;
  r.m23 = A.m21 * B.m13 + A.m22 * B.m23 + A.m23 * B.m33;
  r.m31 = A.m31 * B.m11 + A.m32 * B.m21 + A.m33 * B.m31;
  r.m32 = A.m31 * B.m12 + A.m32 * B.m22 + A.m33 * B.m32;
  r.m33 = A.m31 * B.m13 + A.m32 * B.m23 + A.m33 * B.m33;
  return r;
}

// The resulting W is returned as computed. A caller using a matrix whose third column is not (0,
// 0, 1) has to divide by it.
TIKVector IKTransformVector(const TIKVector& V, const TIKMatrix& M) {
  return {V.X * M.m11 + V.Y * M.m21 + V.W * M.m31, V.X * M.m12 + V.Y * M.m22 + V.W * M.m32,
          V.X * M.m13 + V.Y * M.m23 + V.W * M.m33};
}

uint32_t IKColorFToARGB(const TIKColorF& C) {
  return (ColorByte(C.A) << 24) | (ColorByte(C.R) << 16) | (ColorByte(C.G) << 8) | ColorByte(C.B);
}

// Undoes IKColorFToARGB: a byte divided by 255 rounds back to the same byte. Components outside
// 0..1 do not survive the trip, as their high bits were dropped.
TIKColorF IKColorF(uint32_t ARGB) {
  return {float((ARGB >> 16) & 0xFF) / 255.0f, float((ARGB >> 8) & 0xFF) / 255.0f, float(ARGB & 0xFF) / 255.0f,
          float((ARGB >> 24) & 0xFF) / 255.0f};
}

// ---- Pixels --------------------------------------------------------------------------------------

int IKPixelsToBytes(TIKPixelFormat PixelFormat, int Count) { return Count * PixelFormatBytes(PixelFormat); }

// Y is widened before the multiplication, so large images do not overflow int where ptrdiff_t is
// 64 bits. A negative Pitch steps backwards through memory.
uint8_t* IKPixelRow(uint8_t* Bits, int Pitch, int Y) { return Bits + ptrdiff_t(Y) * Pitch; }

// For rows without padding, where the stride follows from the width: pfRGB at Width 5 has 15-byte
// rows, so row 2 starts at byte 30. Use IKPixelRow when rows are padded.
uint8_t* IKPackedPixelRow(uint8_t* Bits, TIKPixelFormat PixelFormat, int Width, int Y) {
  return Bits + ptrdiff_t(Y) * Width * PixelFormatBytes(PixelFormat);
}

// Pitch counts bytes and X counts pixels: with Pitch 64 and pfBGRA, X = 3 and Y = 2 give 128 + 12
// = 140.
uint8_t* IKPixelAt(uint8_t* Bits, TIKPixelFormat PixelFormat, int Pitch, int X, int Y) {
  return Bits + ptrdiff_t(Y) * Pitch + ptrdiff_t(X) * PixelFormatBytes(PixelFormat);
}

uint8_t* IKPackedPixelAt(uint8_t* Bits, TIKPixelFormat PixelFormat, int Width, int X, int Y) {
  const int bpp = PixelFormatBytes(PixelFormat);
  return Bits + ptrdiff_t(Y) * Width * bpp + ptrdiff_t(X) * bpp;
}

// Gathers the bytes into 0xAARRGGBB whatever their order in memory. Formats without alpha read as
// opaque, and the fourth byte of pfRGBX and pfBGRX is not looked at.
uint32_t IKReadPixel(const uint8_t* Src, TIKPixelFormat PixelFormat) {
  auto argb = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; };
  switch (PixelFormat) {
    case TIKPixelFormat::pfRGB:
    case TIKPixelFormat::pfRGBX:
      return argb(255, Src[0], Src[1], Src[2]);
    case TIKPixelFormat::pfRGBA:
      return argb(Src[3], Src[0], Src[1], Src[2]);
    case TIKPixelFormat::pfBGR:
    case TIKPixelFormat::pfBGRX:
      return argb(255, Src[2], Src[1], Src[0]);
    case TIKPixelFormat::pfBGRA:
      return argb(Src[3], Src[2], Src[1], Src[0]);
    case TIKPixelFormat::pfNone:
      break;
  }
  Fail("Invalid pixel format");
}

// Counterpart of IKReadPixel. The alpha formats store their extra byte, then fall through to share
// the colour bytes. For pfRGBX and pfBGRX the fourth byte keeps what it held, so clear the buffer
// first if that matters.
void IKWritePixel(uint32_t ARGB, uint8_t* Dst, TIKPixelFormat PixelFormat) {
  const uint8_t a = uint8_t(ARGB >> 24), r = uint8_t(ARGB >> 16), g = uint8_t(ARGB >> 8), b = uint8_t(ARGB);
  switch (PixelFormat) {
    case TIKPixelFormat::pfRGBA:
      Dst[3] = a;
      [[fallthrough]];
    case TIKPixelFormat::pfRGB:
    case TIKPixelFormat::pfRGBX:
      Dst[0] = r;
      Dst[1] = g;
      Dst[2] = b;
      return;
    case TIKPixelFormat::pfBGRA:
      Dst[3] = a;
      [[fallthrough]];
    case TIKPixelFormat::pfBGR:
    case TIKPixelFormat::pfBGRX:
      Dst[0] = b;
      Dst[1] = g;
      Dst[2] = r;
      return;
    case TIKPixelFormat::pfNone:
      break;
  }
  Fail("Invalid pixel format");
}

void IKConvertPixel(const uint8_t* Src, TIKPixelFormat SrcFormat, uint8_t* Dst, TIKPixelFormat DstFormat) {
  // Checked up front because two pfNone formats would otherwise match below and silently copy zero
  // bytes.
  if (SrcFormat == TIKPixelFormat::pfNone || DstFormat == TIKPixelFormat::pfNone) Fail("Invalid pixel format");
  // Equal formats are copied raw, which also carries the unused fourth byte over; the converting
  // path leaves that byte alone.
  if (SrcFormat == DstFormat)
    std::memcpy(Dst, Src, size_t(PixelFormatBytes(SrcFormat)));
  else
    IKWritePixel(IKReadPixel(Src, SrcFormat), Dst, DstFormat);
}

void IKConvertPixels(const uint8_t* Src, uint8_t* Dst, int Count, TIKPixelFormat SrcFormat, TIKPixelFormat DstFormat) {
  // Comes before the count check, so pfNone raises even for an empty run.
  if (SrcFormat == TIKPixelFormat::pfNone || DstFormat == TIKPixelFormat::pfNone) Fail("Invalid pixel format");
  if (Count <= 0) return;
  if (SrcFormat == DstFormat) {
    std::memcpy(Dst, Src, size_t(Count) * size_t(PixelFormatBytes(SrcFormat)));
    return;
  }
  // The two pointers advance by different strides when the sizes differ, for example 3 and 4 bytes
  // from pfRGB to pfBGRA.
  const int sb = PixelFormatBytes(SrcFormat), db = PixelFormatBytes(DstFormat);
  for (int i = 0; i < Count; ++i, Src += sb, Dst += db) IKWritePixel(IKReadPixel(Src, SrcFormat), Dst, DstFormat);
}

// ---- Gaussian kernel -----------------------------------------------------------------------------

void IKGaussianKernel(TIKGaussianKernel& Kernel, float Sigma) {
  double w[201];
  // The negated test also catches NaN, which fails every comparison. Zero would make the centre 0
  // / 0, and an infinite Sigma would make all weights equal. A negative Sigma passes and acts as
  // its absolute value, because x is squared.
  if (!(std::fabs(Sigma) > 0.0f) || !std::isfinite(Sigma)) {
    // No spread (or no number): the kernel keeps the centre only.
    std::fill(std::begin(w), std::end(w), 0.0);
    w[100] = 1.0;
  } else {
    for (int i = -100; i <= 100; ++i) {
      const double x = double(i) / double(Sigma);
      w[i + 100] = float(std::exp(-x * x / 2.0));
    }
  }
  double sum = 0;
  for (double v : w) sum += v;
  // Scales the 201 weights to a sum of 1, so that the tail below can be measured as a share of the
  // whole.
  for (int i = 0; i < 201; ++i) Kernel.Weights[i] = float(w[i] / sum);
  int k = 100;
  double tail = 0;
  // Drops pairs of weights from the outside in until their total reaches 1/510, about 0.00196. For
  // Sigma = 1 offsets 100 to 4 add up to about 0.0003; the pair at 3 brings it to about 0.009,
  // ending with k = 2. The pair that crosses the limit is dropped too. The radius stays at least
  // 1, even for the centre-only kernel, and at most 100, so it fits a byte.
  while (tail < 1.0 / 510.0 && k > 1) {
    tail += 2.0 * double(Kernel.Weights[k + 100]);
    --k;
  }
  Kernel.Radius = uint8_t(k);
  // The kept weights fall short of 1 (about 0.991 for Sigma = 1), which would darken a blurred
  // image, so they are scaled up again. Weights beyond Radius keep their earlier values and must
  // not be read as part of the kernel.
  double kept = 0;
  for (int i = -k; i <= k; ++i) kept += Kernel.Weights[i + 100];
  for (int i = -k; i <= k; ++i) Kernel.Weights[i + 100] = float(double(Kernel.Weights[i + 100]) / kept);
}

// ---- Textures and dictionaries -------------------------------------------------------------------

TIKTexture::TIKTexture(TIKTextureAttrs AAttrs, int AWidth, int AHeight, TIKPixelFormat APixelFormat)
    : FWidth(AWidth),
      FHeight(AHeight),
      FBytesPerPixel(PixelFormatBytes(APixelFormat)),
      FPixelFormat(APixelFormat),
      FAttrs(AAttrs) {}

TIKObjectDictionary::~TIKObjectDictionary() { Clear(); }

bool TIKObjectDictionary::Add(const QString& Key, QObject* Value) { return Insert(Key, Value); }

// An unknown key is ignored, unlike a bad index given to Delete.
void TIKObjectDictionary::Remove(const QString& Key) {
  const int i = IndexOf(Key);
  if (i >= 0) Delete(i);
}

// Searches linearly, since the items are sorted by key. It stops at the first match, so the same
// value under another key stays listed.
void TIKObjectDictionary::RemoveByValue(QObject* Value) {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].second == Value) {
      Delete(int(i));
      return;
    }
}

void TIKObjectDictionary::Delete(int Index) {
  if (Index < 0 || size_t(Index) >= FItems.size()) throw std::out_of_range("List index out of bounds");
  // The entry leaves the list before the object is destroyed, so code run by the object's
  // destructor no longer finds it here.
  QObject* value = FItems[size_t(Index)].second;
  FItems.erase(FItems.begin() + Index);
  if (FOwned) delete value;
}

void TIKObjectDictionary::Clear() {
  std::vector<std::pair<QString, QObject*>> items;
  // The list is emptied first, so destructors that call back into this dictionary see no
  // half-deleted entries.
  items.swap(FItems);
  if (FOwned)
    for (auto& item : items) delete item.second;
}

// ---- Values --------------------------------------------------------------------------------------

float TIKValue::AsFloat() const {
  switch (FKind) {
    case ivNull:
      return 0;
    case ivFloat:
      return Get<float>();
    case ivInt:
      // Large integers lose their low digits: 16777217 becomes 16777216.
      return float(Get<int32_t>());
    default:
      Fail("Invalid float value");
  }
}

int32_t TIKValue::AsInt() const {
  switch (FKind) {
    case ivNull:
      return 0;
    case ivInt:
      return Get<int32_t>();
    case ivFloat:
      // Rounds, then saturates: 2.6 gives 3, and 3e9 gives the largest int32_t.
      return ClampToInt32(Round(double(Get<float>())));
    default:
      Fail("Invalid int value");
  }
}

// From here on the getters accept their own kind only. A null value raises, where AsFloat and
// AsInt would give 0; an object value holding a null pointer is returned as it is.
QObject* TIKValue::AsObject() const {
  if (FKind != ivObject) Fail("Invalid instance value");
  return Get<QObject*>();
}

TIKPoint TIKValue::AsPoint() const {
  if (FKind != ivPoint) Fail("Invalid Point value");
  return Get<TIKPoint>();
}

TIKRect TIKValue::AsRect() const {
  if (FKind != ivRect) Fail("Invalid Rect value");
  return Get<TIKRect>();
}

TIKSize TIKValue::AsSize() const {
  if (FKind != ivSize) Fail("Invalid Size value");
  return Get<TIKSize>();
}

TIKColorF TIKValue::AsColor() const {
  if (FKind != ivColor) Fail("Invalid color value");
  return Get<TIKColorF>();
}

TIKMatrix TIKValue::AsMatrix() const {
  if (FKind != ivMatrix) Fail("Invalid matrix value");
  return Get<TIKMatrix>();
}

TIKMatrix3D TIKValue::AsMatrix3D() const {
  if (FKind != ivMatrix3D) Fail("Invalid 3D matrix value");
  return Get<TIKMatrix3D>();
}

// T = 0 gives A exactly. T outside 0..1 extrapolates, as an overshooting animation needs: 10 to 20
// at T = 1.2 is 22.
double IKLerp(double A, double B, double T) { return A + (B - A) * T; }

TIKPoint IKLerpPoint(const TIKPoint& A, const TIKPoint& B, double T) {
  return {float(IKLerp(A.X, B.X, T)), float(IKLerp(A.Y, B.Y, T))};
}

TIKColorF IKLerpColor(const TIKColorF& A, const TIKColorF& B, double T) {
  return {float(IKLerp(A.R, B.R, T)), float(IKLerp(A.G, B.G, T)), float(IKLerp(A.B, B.B, T)),
          float(IKLerp(A.A, B.A, T))};
}

// Copies the records to flat arrays so one loop can blend all 16 elements; this relies on the
// 64-byte size asserted in the header. The blend is per element, so halfway between two rotations
// is not generally a rotation: identity and a half turn about Z average to m11 = m22 = 0.
TIKMatrix3D IKLerpMatrix3D(const TIKMatrix3D& A, const TIKMatrix3D& B, double T) {
  float a[16], b[16], r[16];
  std::memcpy(a, &A, sizeof a);
  std::memcpy(b, &B, sizeof b);
  for (int i = 0; i < 16; ++i) r[i] = float(IKLerp(a[i], b[i], T));
  TIKMatrix3D m;
  std::memcpy(&m, r, sizeof r);
  return m;
}

// ToValue is converted to the kind of FromValue, so for numbers a null target counts as 0.
// Starting from int 0 towards float 2.6, the target first rounds to 3, and T = 0.5 gives 1.5,
// stored as 2. For point, colour and 3D matrix the target must have the same kind or its getter
// raises. Other kinds cannot be blended and give a null value.
TIKValue IKInterpolateValue(const TIKValue& FromValue, const TIKValue& ToValue, double T) {
  switch (FromValue.Kind()) {
    case ivFloat:
      return TIKValue(float(IKLerp(FromValue.AsFloat(), ToValue.AsFloat(), T)));
    case ivInt:
      return TIKValue(ClampToInt32(Round(IKLerp(FromValue.AsInt(), ToValue.AsInt(), T))));
    case ivPoint:
      return TIKValue(IKLerpPoint(FromValue.AsPoint(), ToValue.AsPoint(), T));
    case ivColor:
      return TIKValue(IKLerpColor(FromValue.AsColor(), ToValue.AsColor(), T));
    case ivMatrix3D:
      return TIKValue(IKLerpMatrix3D(FromValue.AsMatrix3D(), ToValue.AsMatrix3D(), T));
    default:
      return TIKValue::Null();
  }
}

// ---- Property access -----------------------------------------------------------------------------

namespace {

// Sorts property types by how a TIKValue exchanges data with them. The last two are both refused,
// but with different messages.
enum class TPropertyKind { Integer, Float, Object, KitRecord, OtherRecord, Other };

// AKitKind is written only when the result is KitRecord. Types matched by no test, such as bool
// and QString, end as Other.
TPropertyKind KindOf(const QMetaType& AType, TIKValueKind* AKitKind = nullptr) {
  const int id = AType.id();
  switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return TPropertyKind::Integer;
    case QMetaType::Float:
    case QMetaType::Double:
      return TPropertyKind::Float;
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QLine:
    case QMetaType::QLineF:
    case QMetaType::QColor:
    case QMetaType::QTransform:
      return TPropertyKind::OtherRecord;
    default:
      break;
  }
  if (AType.flags() & QMetaType::PointerToQObject) return TPropertyKind::Object;
  // The kit's records, in the order they are tried.
  const std::pair<QMetaType, TIKValueKind> kit[] = {
      {QMetaType::fromType<TIKRect>(), ivRect},     {QMetaType::fromType<TIKColorF>(), ivColor},
      {QMetaType::fromType<TIKPoint>(), ivPoint},   {QMetaType::fromType<TIKSize>(), ivSize},
      {QMetaType::fromType<TIKMatrix>(), ivMatrix}, {QMetaType::fromType<TIKMatrix3D>(), ivMatrix3D}};
  for (const auto& [type, kind] : kit)
    if (type == AType) {
      if (AKitKind) *AKitKind = kind;
      return TPropertyKind::KitRecord;
    }
  const QMetaType::TypeFlags flags = AType.flags();
  // Registered types outside Qt's own range count as records unless they are enumerations or
  // pointers, which fall through to Other.
  if (id >= QMetaType::User && !(flags & (QMetaType::IsEnumeration | QMetaType::IsPointer)))
    return TPropertyKind::OtherRecord;
  return TPropertyKind::Other;
}

// The property named AName: the exact name first, then any letter case, the most derived class
// first.
int FindPropertyIndex(const QMetaObject* AMeta, const QString& AName) {
  const QByteArray latin = AName.toLatin1();
  const int exact = AMeta->indexOfProperty(latin.constData());
  if (exact >= 0) return exact;
  // Ancestors' properties have the lower indexes, so counting down meets the most derived class
  // first. If a base declares opacity and its descendant Opacity, then OPACITY finds the
  // descendant's, while opacity has already matched the base's exactly.
  for (int i = AMeta->propertyCount() - 1; i >= 0; --i)
    if (QLatin1String(AMeta->property(i).name()).compare(AName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace

// The callback runs before this returns, so lambdas may capture locals by reference, and what they
// throw reaches the caller. Without a callback this is a plain existence test.
bool IKFindProperty(const QObject* Instance, const QString& AName, const TIKPropertyCallback& Callback) {
  if (!Instance || AName.isEmpty()) return false;
  const QMetaObject* meta = Instance->metaObject();
  const int index = FindPropertyIndex(meta, AName);
  if (index < 0) return false;
  if (Callback) Callback(meta->property(index));
  return true;
}

TIKValue IKGetValue(const QObject* Instance, const QString& AName) {
  TIKValue result;
  IKFindProperty(Instance, AName, [&](const QMetaProperty& AProperty) {
    TIKValueKind kitKind = ivNull;
    const QMetaType type = AProperty.metaType();
    const TPropertyKind kind = KindOf(type, &kitKind);
    // Types are refused before the read, so the getter of an unsupported property is not run.
    if (kind == TPropertyKind::Other) Fail("Invalid property type");
    if (kind == TPropertyKind::OtherRecord) Fail("Unsupported structure");
    const QVariant v = AProperty.read(Instance);
    switch (kind) {
      case TPropertyKind::Integer:
        result = TIKValue(int32_t(v.toLongLong()));
        break;
      case TPropertyKind::Float:
        result = TIKValue(v.toFloat());
        break;
      case TPropertyKind::Object:
        result = TIKValue(qvariant_cast<QObject*>(v));
        break;
      case TPropertyKind::KitRecord:
        switch (kitKind) {
          case ivRect:
            result = TIKValue(v.value<TIKRect>());
            break;
          case ivColor:
            result = TIKValue(v.value<TIKColorF>());
            break;
          case ivPoint:
            result = TIKValue(v.value<TIKPoint>());
            break;
          case ivSize:
            result = TIKValue(v.value<TIKSize>());
            break;
          case ivMatrix:
            result = TIKValue(v.value<TIKMatrix>());
            break;
          case ivMatrix3D:
            result = TIKValue(v.value<TIKMatrix3D>());
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  });
  return result;
}

// The value is turned into a variant first, so a wrong kind raises before a read-only property
// does. Nothing is written until both checks pass.
bool IKSetValue(QObject* Instance, const QString& AName, const TIKValue& Value) {
  return IKFindProperty(Instance, AName, [&](const QMetaProperty& AProperty) {
    const QMetaType type = AProperty.metaType();
    QVariant v;
    switch (KindOf(type)) {
      case TPropertyKind::Integer:
        v = QVariant(qlonglong(Value.AsInt()));
        break;
      case TPropertyKind::Float:
        v = QVariant(double(Value.AsFloat()));
        break;
      case TPropertyKind::Object:
        v = QVariant::fromValue(Value.AsObject());
        break;
      // The payload taken as the property's own record, whatever the value's kind; every kit
      // record fits the payload and is plain data.
      case TPropertyKind::KitRecord:
        // No kind is checked here: a size of 30 by 40 written to a TIKPoint property becomes X =
        // 30, Y = 40. A null value writes a zeroed record, because an unset payload is all zeros.
        v = QVariant(type, Value.Payload());
        break;
      case TPropertyKind::OtherRecord:
        Fail("Unsupported structure");
      case TPropertyKind::Other:
        Fail("Invalid property type");
    }
    if (!AProperty.isWritable()) Fail("Read-only property");
    // Brings the wide number or plain QObject pointer to the property's declared type; an object
    // of an unrelated class fails here.
    if (!v.convert(type)) Fail("Invalid property type");
    if (!AProperty.write(Instance, v)) Fail("Invalid property type");
  });
}

// ValueChanged also follows a name that is no property, even if SetCustomValue ignores it. When
// the write raises, neither of the two is called.
void TIKPersistent::SetValue(const QString& AName, const TIKValue& Value) {
  if (!IKSetValue(this, AName, Value)) SetCustomValue(AName, Value);
  ValueChanged();
}

// Built on first use and kept, since the list depends only on the class. Starting at
// propertyOffset leaves inherited properties out, though SetValue still reaches them. The returned
// reference lives as long as this object.
const QStringList& TIKPersistent::PropertyNames() const {
  if (!FNames) {
    FNames = std::make_unique<QStringList>();
    const QMetaObject* meta = metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
      FNames->append(QString::fromLatin1(meta->property(i).name()));
  }
  return *FNames;
}
