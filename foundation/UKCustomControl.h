#pragma once
// Base of the editor's large drawing surfaces (scene and timeline): a widget with a back buffer of
// its own that is drawn through the shared drawing context and shown in paintEvent.

#include "foundation/UKDX12Base.h"

#include <QWidget>
#include <functional>

class TKCustomControl : public QWidget {
  Q_OBJECT
public:
  explicit TKCustomControl(QWidget* AOwner);

  // Fired by Paint when assigned; subclasses replace Paint with their own drawing.
  std::function<void(TKCustomControl* ASender)> FOnPaint;

  void InitializeResources();
  // S_FALSE when nothing had to be done (no drawing context, an empty size, or a back buffer of
  // the right size already); S_OK when a new back buffer was made.
  HRESULT UpdateSwapChain();
  ID2D1Bitmap1 TargetBitmap() const { return FTargetBitmap; }
  // The pixel ratio the back buffer is made for (the widget's own unless a test sets one).
  double PixelRatio() const;
  void SetPixelRatioForTest(double ARatio) { FRatioOverride = ARatio; }

protected:
  virtual void Paint();
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void Resize() { UpdateSwapChain(); }

private:
  ID2D1Bitmap1 FTargetBitmap;
  double FRatioOverride = 0;
};
