/*
 * Gathers the registration of the filter groups in one function and starts the kit by touching the
 * shared render device and then the filter registry. A new group becomes available by name once
 * its call is added to IKRegisterFilters.
 */
#include "uikit/IKFilters.h"

#include "uikit/IKFilterBlur.h"
#include "uikit/IKFilterChain.h"
#include "uikit/IKFilterColorAdjustment.h"
#include "uikit/IKFilterColorEffect.h"
#include "uikit/IKFilterComposite.h"
#include "uikit/IKFilterCore.h"
#include "uikit/IKFilterGenerator.h"
#include "uikit/IKFilterSharpen.h"
#include "uikit/IKFilterStylize.h"
#include "uikit/IKImage.h"
#include "uikit/IKRender.h"

void IKRegisterFilters() {
  IKRegisterFilterCore();
  IKRegisterFilterBlur();
  IKRegisterFilterColorEffect();
  IKRegisterFilterComposite();
  IKRegisterFilterChain();
  IKRegisterFilterGenerator();
  IKRegisterFilterColorAdjustment();
  IKRegisterFilterStylize();
  IKRegisterFilterSharpen();
}

void IKInitializeImageKit() {
  // The result is not used; the call is made for its effect and comes before the registry is
  // touched.
  TDXRenderContext::SharedDevice();
  FilterRegistry();  // registers the kit's filters on first use
}
