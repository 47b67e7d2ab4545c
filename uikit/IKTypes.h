#pragma once
// The kit's shared vocabulary: single-precision geometry and colour records, pixel formats and
// pixel routines, matrix helpers, render states, abstract textures and programs, name-keyed
// dictionaries, and the animated value with name-based property access.

#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/UKStyle.h"
#include "foundation/UKTypes.h"

// ---- Geometry -------------------------------------------------------------------------------

struct TIKPoint {
  float X = 0, Y = 0;
  float& operator[](int I) { return I == 0 ? X : Y; }
  float operator[](int I) const { return I == 0 ? X : Y; }
  friend bool operator==(const TIKPoint&, const TIKPoint&) = default;
};

struct TIKPoint3D {
  float X = 0, Y = 0, Z = 0;
  friend bool operator==(const TIKPoint3D&, const TIKPoint3D&) = default;
};

// A homogeneous 2-D point.
struct TIKVector {
  float X = 0, Y = 0, W = 0;
  friend bool operator==(const TIKVector&, const TIKVector&) = default;
};

struct TIKVector3D {
  float X = 0, Y = 0, Z = 0, W = 0;
  TIKPoint3D P() const { return {X, Y, Z}; }
  friend bool operator==(const TIKVector3D&, const TIKVector3D&) = default;
};

// Row by row; a point is the row (x, y, w) times the matrix.
struct TIKMatrix {
  float m11 = 0, m12 = 0, m13 = 0;
  float m21 = 0, m22 = 0, m23 = 0;
  float m31 = 0, m32 = 0, m33 = 0;
  TIKVector Row(int I) const;
  friend bool operator==(const TIKMatrix&, const TIKMatrix&) = default;
};

struct TIKMatrix3D {
  float m11 = 0, m12 = 0, m13 = 0, m14 = 0;
  float m21 = 0, m22 = 0, m23 = 0, m24 = 0;
  float m31 = 0, m32 = 0, m33 = 0, m34 = 0;
  float m41 = 0, m42 = 0, m43 = 0, m44 = 0;
  TIKVector3D Row(int I) const;
  friend bool operator==(const TIKMatrix3D&, const TIKMatrix3D&) = default;
};

struct TIKSize {
  float Width = 0, Height = 0;
  friend bool operator==(const TIKSize&, const TIKSize&) = default;
};

struct TIKRect {
  float X = 0, Y = 0, Width = 0, Height = 0;
  TIKPoint Pos() const { return {X, Y}; }
  TIKSize Size() const { return {Width, Height}; }
  friend bool operator==(const TIKRect&, const TIKRect&) = default;
};

struct TIKVertex {
  TIKPoint Pos;
  TIKPoint UV;  // texture coordinates
};

using TIKVertexArray = std::vector<TIKVertex>;
using TIKIndexArray = std::vector<uint16_t>;

// Components 0..1, premultiplied wherever the renderer blends them.
struct TIKColorF {
  float R = 0, G = 0, B = 0, A = 0;
  // 0x00BBGGRR, alpha dropped.
  TColor ToColor() const;
  friend bool operator==(const TIKColorF&, const TIKColorF&) = default;
};

static_assert(sizeof(TIKMatrix) == 36 && sizeof(TIKMatrix3D) == 64 && sizeof(TIKColorF) == 16);

constexpr TIKColorF ColorFTransparent{0, 0, 0, 0};
constexpr TIKColorF ColorFBlack{0, 0, 0, 1};
constexpr TIKColorF ColorFRed{1, 0, 0, 1};
constexpr TIKColorF ColorFWhite{1, 1, 1, 1};
constexpr TIKMatrix IdentityMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};

Q_DECLARE_METATYPE(TIKPoint)
Q_DECLARE_METATYPE(TIKRect)
Q_DECLARE_METATYPE(TIKSize)
Q_DECLARE_METATYPE(TIKColorF)
Q_DECLARE_METATYPE(TIKMatrix)
Q_DECLARE_METATYPE(TIKMatrix3D)

// ---- Render states and pixel formats ------------------------------------------------------------

enum class TIKPixelFormat { pfNone, pfRGB, pfRGBX, pfRGBA, pfBGR, pfBGRX, pfBGRA };
enum class TIKCullMode { cmNone, cmFront, cmBack };
enum class TIKBlendMode { bmDisable, bmNormal, bmAdditive };
enum class TIKDepthTest { dtEnabled, dtDisabled };
enum class TIKTextureAttr { taAntialias, taMultisampling, taTileRepeat, taClampBorder, taDepthStencil };
enum class TIKProgramType { ptVertex, ptPixel };

// A set of texture attributes.
struct TIKTextureAttrs {
  uint8_t Bits = 0;
  TIKTextureAttrs() = default;
  TIKTextureAttrs(std::initializer_list<TIKTextureAttr> AAttrs) {
    for (TIKTextureAttr a : AAttrs) Bits |= uint8_t(1u << int(a));
  }
  bool Contains(TIKTextureAttr A) const { return (Bits >> int(A)) & 1u; }
  friend bool operator==(const TIKTextureAttrs&, const TIKTextureAttrs&) = default;
};

// Bytes per pixel of each format.
int PixelFormatBytes(TIKPixelFormat AFormat);

// ---- Record makers and helpers ----------------------------------------------------------------

TIKPoint IKPoint(float X, float Y);
TIKVector IKVector(float X, float Y, float W);
TIKVector3D IKVector3D(float X, float Y, float Z, float W);
TIKRect IKRect(float X, float Y, float Width, float Height);

TIKRect IKRectAtOrigin(const TIKRect& R);
TIKRect IKOffsetRect(const TIKRect& R, float DX, float DY);
TIKRect IKInflateRect(const TIKRect& R, float Left, float Top, float Right, float Bottom);
TIKRect IKInflateRect(const TIKRect& R, float DX, float DY);
TIKRect IKUnionRect(const TIKRect& A, const TIKRect& B);
TIKRect IKBoundsRect(const std::vector<TIKPoint>& Points);
TIKRect IKBoundsRect(const std::vector<TIKVector>& Vectors);
bool IKPointsEqual(const TIKPoint& A, const TIKPoint& B);
bool IKSizesEqual(const TIKSize& A, const TIKSize& B);
bool IKRectsEqual(const TIKRect& A, const TIKRect& B);

TIKMatrix IKScaleMatrix(float SX, float SY);
TIKMatrix IKTranslateMatrix(float DX, float DY);
TIKMatrix IKRotateMatrix(float Angle);                               // degrees
TIKMatrix IKMultiplyMatrix(const TIKMatrix& A, const TIKMatrix& B);  // apply A, then B
TIKVector IKTransformVector(const TIKVector& V, const TIKMatrix& M);

// 0xAARRGGBB; each component x 255 rounded half to even, only the low 8 bits kept.
uint32_t IKColorFToARGB(const TIKColorF& C);
TIKColorF IKColorF(uint32_t ARGB);

// ---- Pixels -------------------------------------------------------------------------------------
// No bounds checks: the caller gives valid addresses. pfNone raises "Invalid pixel format".

int IKPixelsToBytes(TIKPixelFormat PixelFormat, int Count);
uint8_t* IKPixelRow(uint8_t* Bits, int Pitch, int Y);
uint8_t* IKPackedPixelRow(uint8_t* Bits, TIKPixelFormat PixelFormat, int Width, int Y);
uint8_t* IKPixelAt(uint8_t* Bits, TIKPixelFormat PixelFormat, int Pitch, int X, int Y);
uint8_t* IKPackedPixelAt(uint8_t* Bits, TIKPixelFormat PixelFormat, int Width, int X, int Y);
uint32_t IKReadPixel(const uint8_t* Src, TIKPixelFormat PixelFormat);
void IKWritePixel(uint32_t ARGB, uint8_t* Dst, TIKPixelFormat PixelFormat);
void IKConvertPixel(const uint8_t* Src, TIKPixelFormat SrcFormat, uint8_t* Dst, TIKPixelFormat DstFormat);
void IKConvertPixels(const uint8_t* Src, uint8_t* Dst, int Count, TIKPixelFormat SrcFormat, TIKPixelFormat DstFormat);

// ---- Gaussian kernel ----------------------------------------------------------------------------

struct TIKGaussianKernel {
  uint8_t Radius = 0;
  float Weights[201] = {};  // index -100..100 at Weights[i + 100]
  float Weight(int I) const { return Weights[I + 100]; }
};

void IKGaussianKernel(TIKGaussianKernel& Kernel, float Sigma);

// ---- Textures and programs ----------------------------------------------------------------------

class TIKTexture {
public:
  virtual ~TIKTexture() = default;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TIKPixelFormat PixelFormat() const { return FPixelFormat; }
  TIKTextureAttrs Attrs() const { return FAttrs; }
  TRect Extent() const { return {0, 0, FWidth, FHeight}; }

  // Creates a texture and then its device objects. Descendants release them in their own
  // destructor (ReleaseResources), since a base destructor cannot reach them.
  template <class T, class... Args>
  static std::unique_ptr<T> Make(Args&&... AArgs) {
    auto texture = std::make_unique<T>(std::forward<Args>(AArgs)...);
    texture->CreateResources();
    return texture;
  }

  virtual void CreateResources() {}
  virtual void ReleaseResources() {}
  virtual void Activate(int Channel) { (void)Channel; }
  virtual void Deactivate(int Channel) { (void)Channel; }

protected:
  TIKTexture(TIKTextureAttrs AAttrs, int AWidth, int AHeight, TIKPixelFormat APixelFormat);
  int FWidth = 0;
  int FHeight = 0;
  int FBytesPerPixel = 0;
  TIKPixelFormat FPixelFormat = TIKPixelFormat::pfNone;
  TIKTextureAttrs FAttrs;
};

// A texture the processor writes.
class TIKMapTexture : public TIKTexture {
public:
  virtual void Map(void*& Bits, int& Pitch) = 0;
  virtual void Unmap() = 0;

protected:
  using TIKTexture::TIKTexture;
};

// A texture the device renders into.
class TIKRenderTexture : public TIKTexture {
public:
  virtual void ReadPixels(void* Bits, const TRect& Rect, bool Flip) = 0;

protected:
  using TIKTexture::TIKTexture;
};

// A shader program; Index selects an element of an array variable.
class TIKProgram {
public:
  virtual ~TIKProgram() = default;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void SetInt(const QString& Name, uint32_t Value, int Index) = 0;
  virtual void SetValue(const QString& Name, float Value, int Index) = 0;
  virtual void SetValue(const QString& Name, const TIKVector3D& Value, int Index) = 0;
  virtual void SetValue(const QString& Name, const TIKColorF& Value, int Index) = 0;
  virtual void SetValue(const QString& Name, const TIKMatrix& Value) = 0;
  virtual void SetValue(const QString& Name, const TIKMatrix3D& Value) = 0;
};

// ---- Dictionaries -------------------------------------------------------------------------------

// Sorted keys compared without regard to case; adding a key that exists keeps the first value.
template <class V>
class TIKSortedDictionary {
public:
  int Count() const { return int(FItems.size()); }
  const QString& Key(int I) const { return FItems.at(size_t(I)).first; }
  V Value(int I) const { return FItems.at(size_t(I)).second; }
  bool ContainsKey(const QString& Key) const { return IndexOf(Key) >= 0; }
  bool TryGetValue(const QString& Key, V& Value) const {
    const int i = IndexOf(Key);
    if (i < 0) return false;
    Value = FItems[size_t(i)].second;
    return true;
  }
  int IndexOf(const QString& Key) const {
    const auto it = LowerBound(Key);
    if (it == FItems.end() || it->first.compare(Key, Qt::CaseInsensitive) != 0) return -1;
    return int(it - FItems.begin());
  }

protected:
  // False when the key exists.
  bool Insert(const QString& Key, V Value) {
    const auto it = LowerBound(Key);
    if (it != FItems.end() && it->first.compare(Key, Qt::CaseInsensitive) == 0) return false;
    FItems.insert(it, {Key, Value});
    return true;
  }
  typename std::vector<std::pair<QString, V>>::const_iterator LowerBound(const QString& Key) const {
    return std::lower_bound(FItems.begin(), FItems.end(), Key, [](const auto& AItem, const QString& AKey) {
      return AItem.first.compare(AKey, Qt::CaseInsensitive) < 0;
    });
  }
  std::vector<std::pair<QString, V>> FItems;
};

class TIKDictionary : public TIKSortedDictionary<void*> {
public:
  void Add(const QString& Key, void* Value) { Insert(Key, Value); }
};

class TIKObjectDictionary : public TIKSortedDictionary<QObject*> {
public:
  explicit TIKObjectDictionary(bool Owned) : FOwned(Owned) {}
  ~TIKObjectDictionary();
  TIKObjectDictionary(const TIKObjectDictionary&) = delete;
  TIKObjectDictionary& operator=(const TIKObjectDictionary&) = delete;
  bool Owned() const { return FOwned; }
  // False when the key exists: the value is then not stored and stays the caller's.
  bool Add(const QString& Key, QObject* Value);
  void Remove(const QString& Key);
  void RemoveByValue(QObject* Value);
  // Raises std::out_of_range for an index outside the list.
  void Delete(int Index);
  void Clear();

private:
  bool FOwned;
};

// ---- Animated values ----------------------------------------------------------------------------

enum TIKValueKind : uint8_t {
  ivNull,
  ivObject,
  ivFloat,
  ivInt,
  ivPoint,
  ivRect,
  ivSize,
  ivColor,
  ivMatrix,
  ivMatrix3D
};

// Any animatable quantity: a kind and one payload, copied bitwise, owning nothing.
class TIKValue {
public:
  static constexpr size_t PayloadSize = sizeof(TIKMatrix3D);

  TIKValue() = default;
  TIKValue(QObject* AValue) : FKind(ivObject) { Put(AValue); }
  TIKValue(float AValue) : FKind(ivFloat) { Put(AValue); }
  TIKValue(double AValue) : FKind(ivFloat) { Put(float(AValue)); }
  TIKValue(int32_t AValue) : FKind(ivInt) { Put(AValue); }
  TIKValue(const TIKPoint& AValue) : FKind(ivPoint) { Put(AValue); }
  TIKValue(const TIKRect& AValue) : FKind(ivRect) { Put(AValue); }
  TIKValue(const TIKSize& AValue) : FKind(ivSize) { Put(AValue); }
  TIKValue(const TIKColorF& AValue) : FKind(ivColor) { Put(AValue); }
  TIKValue(const TIKMatrix& AValue) : FKind(ivMatrix) { Put(AValue); }
  TIKValue(const TIKMatrix3D& AValue) : FKind(ivMatrix3D) { Put(AValue); }
  TIKValue(bool) = delete;

  static TIKValue Null() { return {}; }
  bool IsNull() const { return FKind == ivNull; }
  TIKValueKind Kind() const { return FKind; }

  // Each raises std::runtime_error with the kit's message when the kind is not accepted.
  float AsFloat() const;
  int32_t AsInt() const;
  QObject* AsObject() const;
  TIKPoint AsPoint() const;
  TIKRect AsRect() const;
  TIKSize AsSize() const;
  TIKColorF AsColor() const;
  TIKMatrix AsMatrix() const;
  TIKMatrix3D AsMatrix3D() const;

  const unsigned char* Payload() const { return FData; }

private:
  template <class T>
  void Put(const T& AValue) {
    static_assert(sizeof(T) <= PayloadSize && std::is_trivially_copyable_v<T>);
    std::memcpy(FData, &AValue, sizeof(T));
  }
  template <class T>
  T Get() const {
    T v;
    std::memcpy(static_cast<void*>(&v), FData, sizeof(T));
    return v;
  }

  TIKValueKind FKind = ivNull;
  alignas(8) unsigned char FData[PayloadSize] = {};
};

double IKLerp(double A, double B, double T);
TIKPoint IKLerpPoint(const TIKPoint& A, const TIKPoint& B, double T);
TIKColorF IKLerpColor(const TIKColorF& A, const TIKColorF& B, double T);
TIKMatrix3D IKLerpMatrix3D(const TIKMatrix3D& A, const TIKMatrix3D& B, double T);
// Dispatches on the kind of FromValue; T is not clamped.
TIKValue IKInterpolateValue(const TIKValue& FromValue, const TIKValue& ToValue, double T);

// Property access by name through the object's meta-object: Qt properties of the class and its
// ancestors, names compared without regard to case.
using TIKPropertyCallback = std::function<void(const QMetaProperty&)>;
bool IKFindProperty(const QObject* Instance, const QString& AName, const TIKPropertyCallback& Callback = {});
// Null for an unknown name.
TIKValue IKGetValue(const QObject* Instance, const QString& AName);
// False for an unknown name; true after writing.
bool IKSetValue(QObject* Instance, const QString& AName, const TIKValue& Value);

// The base of objects whose parameters are read and written by name.
class TIKPersistent : public QObject {
  Q_OBJECT
public:
  explicit TIKPersistent(QObject* AParent = nullptr) : QObject(AParent) {}
  TIKValue GetValue(const QString& AName) const { return IKGetValue(this, AName); }
  // Writes the property, or hands a name that is no property to SetCustomValue; then ValueChanged.
  void SetValue(const QString& AName, const TIKValue& Value);
  bool PropertyExists(const QString& AName) const { return IKFindProperty(this, AName); }
  // The properties declared by the instance's own class, built once.
  const QStringList& PropertyNames() const;

  virtual TIKValue GetCustomValue(const QString& AName) {
    (void)AName;
    return {};
  }
  virtual void SetCustomValue(const QString& AName, const TIKValue& Value) {
    (void)AName;
    (void)Value;
  }
  virtual void ValueChanged() {}

private:
  mutable std::unique_ptr<QStringList> FNames;
};
