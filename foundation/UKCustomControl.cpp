#include "foundation/UKCustomControl.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

TKCustomControl::TKCustomControl(QWidget* AOwner) : QWidget(AOwner) {
  // The back buffer covers the whole widget: nothing to erase, nothing to compose under it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  InitializeResources();
}

void TKCustomControl::InitializeResources() { UpdateSwapChain(); }

double TKCustomControl::PixelRatio() const { return FRatioOverride > 0 ? FRatioOverride : devicePixelRatioF(); }

HRESULT TKCustomControl::UpdateSwapChain() {
  if (!D2DContext || !DXGIAdapterFactory) return S_FALSE;
  if (width() <= 0 || height() <= 0) {
    // a control has a back buffer only while it has an area
    if (FTargetBitmap && D2DContext->GetTarget() == FTargetBitmap) D2DContext->SetTarget(nullptr);
    FTargetBitmap.reset();
    return S_FALSE;
  }
  const double ratio = PixelRatio();
  const auto pw = uint32_t(std::ceil(width() * ratio - 1e-6)), ph = uint32_t(std::ceil(height() * ratio - 1e-6));
  float dpi = 0;
  if (FTargetBitmap) FTargetBitmap->GetDpi(&dpi, nullptr);
  if (FTargetBitmap && FTargetBitmap->GetPixelSize() == D2D1_SIZE_U{pw, ph} && dpi == float(96 * ratio)) return S_FALSE;
  // a target that the context still holds is let go before a new one is made
  if (FTargetBitmap && D2DContext->GetTarget() == FTargetBitmap) D2DContext->SetTarget(nullptr);
  FTargetBitmap.reset();
  FTargetBitmap = DXGIAdapterFactory->CreateBackBuffer(*D2DContext, width(), height(), ratio);
  return FTargetBitmap ? S_OK : E_FAIL;
}

void TKCustomControl::Paint() {
  if (FOnPaint) FOnPaint(this);
}

void TKCustomControl::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  Resize();
}

void TKCustomControl::paintEvent(QPaintEvent*) {
  if (!FTargetBitmap || !D2DContext) return;
  const ID2D1Image previous = D2DContext->GetTarget();
  D2DContext->SetTarget(FTargetBitmap);
  D2DContext->BeginDraw();
  try {
    D2DContext->Clear({0, 0, 0, 0});
    Paint();
  } catch (...) {
    // a failing subclass leaves a partly drawn frame, never an exception in the event loop
  }
  D2DContext->EndDraw();
  D2DContext->SetTarget(previous);
  QImage shown = FTargetBitmap->Image();
  shown.setDevicePixelRatio(PixelRatio());
  QPainter p(this);
  p.drawImage(QPointF(0, 0), shown);
}
