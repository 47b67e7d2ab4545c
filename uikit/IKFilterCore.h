/*
 * Declares filters that take an image through a QPointer and deliver their result from
 * GetOutputImage. The crop, the affine transform and the single blur pass supply a shader of their
 * own through MakeKernel. The rotation and the two-pass blur declare no MakeKernel; they own other
 * filters through unique_ptr, an affine transform in one case and a vertical and a horizontal pass
 * in the other. The inline setters of the affine, rotation and single-pass filters only store
 * their value, while those of the crop and of the full blur also announce the change.
 */
#pragma once
// The geometry filters (crop, affine transform and its clamped form, rotation) and the Gaussian
// blurs, made of two single-direction passes.

#include "uikit/IKImage.h"

class TIKCropFilter : public TIKFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "GeometryAdjustment")
  Q_PROPERTY(TIKRect InputRect READ InputRect WRITE SetInputRect)
  Q_PROPERTY(TIKImage* InputImage READ InputImage WRITE SetInputImage)
public:
  Q_INVOKABLE explicit TIKCropFilter(QObject* AParent = nullptr);
  void Defaults() override;
  TIKRect InputRect() const { return FInputRect; }
  // Each stores a value that differs and then calls ValueChanged.
  void SetInputRect(const TIKRect& AValue);
  TIKImage* InputImage() const { return Input(FInputImage); }
  void SetInputImage(TIKImage* AValue);

protected:
  TIKImage* GetOutputImage() override;
  std::unique_ptr<TDXShader> MakeKernel() const override;

private:
  TIKRect FInputRect;
  // A QPointer does not own the image and turns null when the image is destroyed, so whoever made
  // the image must keep it alive as long as the filter is to use it.
  QPointer<TIKImage> FInputImage;
};

class TIKAffineTransformFilter : public TIKFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "GeometryAdjustment")
  Q_PROPERTY(TIKImage* InputImage READ InputImage WRITE SetInputImage)
  Q_PROPERTY(TIKMatrix InputTransform MEMBER FInputTransform)
public:
  Q_INVOKABLE explicit TIKAffineTransformFilter(QObject* AParent = nullptr);
  void Defaults() override;
  TIKImage* InputImage() const { return Input(FInputImage); }
  // Stores the pointer and nothing more; unlike the crop filter's setter it does not call
  // ValueChanged.
  void SetInputImage(TIKImage* AValue) { FInputImage = AValue; }
  const TIKMatrix& InputTransform() const { return FInputTransform; }
  void SetInputTransform(const TIKMatrix& AValue) { FInputTransform = AValue; }

protected:
  TIKImage* GetOutputImage() override;
  std::unique_ptr<TDXShader> MakeKernel() const override;
  void AffineParams(TIKProgram* AProgram, int AStage);

  // The state from here on is protected, not private, because the clamped form derives from this
  // class and works with the same image and matrix.
  QPointer<TIKImage> FInputImage;
  TIKMatrix FInputTransform = IdentityMatrix;
  TIKPoint FInflateLeftTop, FInflateRightBottom;
  TIKRect FOutputExtent;
};

// The transform inside the frame InputRect; the output keeps the input's extent.
class TIKAffineClampFilter : public TIKAffineTransformFilter {
  Q_OBJECT
  Q_PROPERTY(TIKRect InputRect MEMBER FInputRect)
public:
  Q_INVOKABLE explicit TIKAffineClampFilter(QObject* AParent = nullptr);
  void Defaults() override;

protected:
  // The output step is replaced but MakeKernel is not, so this form draws with the shader of the
  // base class.
  TIKImage* GetOutputImage() override;

private:
  TIKRect FInputRect;
};

class TIKRotationFilter : public TIKFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "GeometryAdjustment")
  Q_PROPERTY(float InputAngle MEMBER FInputAngle)
  Q_PROPERTY(float InputAngle_Min READ InputAngle_Min CONSTANT)
  Q_PROPERTY(float InputAngle_Max READ InputAngle_Max CONSTANT)
  Q_PROPERTY(TIKImage* InputImage READ InputImage WRITE SetInputImage)
public:
  Q_INVOKABLE explicit TIKRotationFilter(QObject* AParent = nullptr);
  ~TIKRotationFilter() override;
  void Defaults() override;
  void ValueChanged() override;
  // The two bounds are published as constant properties for callers to read. InputAngle is a
  // MEMBER property, so a write through the property system goes to the field without passing a
  // setter that could apply them.
  float InputAngle_Min() const { return -180; }
  float InputAngle_Max() const { return 180; }
  TIKImage* InputImage() const { return Input(FInputImage); }
  void SetInputImage(TIKImage* AValue) { FInputImage = AValue; }

protected:
  TIKImage* GetOutputImage() override;

private:
  float FInputAngle = 0;
  QPointer<TIKImage> FInputImage;
  // Owned here and released with the rotation filter; no accessor hands it out.
  std::unique_ptr<TIKAffineTransformFilter> FAffineFilter;
};

// One direction of the Gaussian blur: taps Quality texels apart, weights of IKGaussianKernel.
class TIKCustomGaussionFilter : public TIKFilter {
  Q_OBJECT
  Q_PROPERTY(TIKImage* InputImage READ InputImage WRITE SetInputImage)
  Q_PROPERTY(float InputRadius MEMBER FInputRadius)
public:
  // Takes the direction as its first argument and is not Q_INVOKABLE, so the meta-object system
  // cannot construct this class; the two subclasses below provide constructors it can call.
  explicit TIKCustomGaussionFilter(bool AVertical, QObject* AParent = nullptr);
  TIKImage* InputImage() const { return Input(FInputImage); }
  void SetInputImage(TIKImage* AValue) { FInputImage = AValue; }
  float InputRadius() const { return FInputRadius; }
  void SetInputRadius(float AValue) { FInputRadius = AValue; }
  void SetClamp(bool AValue) { FClamp = AValue; }
  // The margin the pass adds on either side of its axis.
  int Margin() const;

protected:
  TIKImage* GetOutputImage() override;
  std::unique_ptr<TDXShader> MakeKernel() const override;
  void KernelParams(TIKProgram* AProgram, int AStage);

  QPointer<TIKImage> FInputImage;
  float FInputRadius = 0;
  bool FClamp = false;
  // Has no initialiser, unlike the fields above, so the constructor must set it before anything
  // reads it.
  bool FVertical;
};

// Adds no behaviour beyond its constructor, which leaves the parent as the only argument, so that
// an instance can be made from the meta-object.
class TIKGaussianHFilter : public TIKCustomGaussionFilter {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TIKGaussianHFilter(QObject* AParent = nullptr);
};

class TIKGaussianVFilter : public TIKCustomGaussionFilter {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TIKGaussianVFilter(QObject* AParent = nullptr);
};

class TIKGaussianBlurFilter : public TIKFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "Blur")
  Q_PROPERTY(TIKImage* InputImage READ InputImage WRITE SetInputImage)
  Q_PROPERTY(float InputRadius READ InputRadius WRITE SetInputRadius)
  Q_PROPERTY(float InputRadius_Min READ InputRadius_Min CONSTANT)
  Q_PROPERTY(float InputRadius_Max READ InputRadius_Max CONSTANT)
public:
  Q_INVOKABLE explicit TIKGaussianBlurFilter(QObject* AParent = nullptr);
  ~TIKGaussianBlurFilter() override;
  void Defaults() override;
  void ValueChanged() override;
  TIKImage* InputImage() const { return Input(FInputImage); }
  // Each stores a value that differs (the radius beyond the kit's tolerance) and calls ValueChanged.
  void SetInputImage(TIKImage* AValue);
  float InputRadius() const { return FInputRadius; }
  void SetInputRadius(float AValue);
  float InputRadius_Min() const { return 0; }
  float InputRadius_Max() const { return 100; }
  // The blur keeps ownership of both passes; the returned pointers must not be deleted and are
  // good only while the blur exists.
  TIKGaussianHFilter* HorizontalPass() const { return FBlurH.get(); }
  TIKGaussianVFilter* VerticalPass() const { return FBlurV.get(); }

protected:
  TIKImage* GetOutputImage() override;
  void SetClamp();

private:
  QPointer<TIKImage> FInputImage;
  // The starting radius lies inside the range of 0 to 100 that the two bound properties report.
  float FInputRadius = 5;
  // Members are destroyed in reverse order of declaration, so the horizontal pass goes before the
  // vertical one; keep that in mind if the two are reordered.
  std::unique_ptr<TIKGaussianVFilter> FBlurV;
  std::unique_ptr<TIKGaussianHFilter> FBlurH;
};

// The blur within the input's extent.
class TIKGaussianBlurClampFilter : public TIKGaussianBlurFilter {
  Q_OBJECT
public:
  // This class overrides no method, so whatever sets it apart from the plain blur has to be
  // arranged during construction; the protected SetClamp of the base is within its reach.
  Q_INVOKABLE explicit TIKGaussianBlurClampFilter(QObject* AParent = nullptr);
};

void IKRegisterFilterCore();
