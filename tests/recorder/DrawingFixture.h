#pragma once
// A recorder panel with its capture window and drawing palette, as the program makes them, for the
// tests of drawing mode, the palette, the drawing button and the hot keys.

#include <memory>

#include "RecorderFixture.h"
#include "recorder/UKDrawer.h"
#include "recorder/UKRecordDrawer.h"
#include "recorder/UKRecordWindow.h"

class DrawingFixture : public RecorderFixture {
protected:
  void SetUp() override {
    RecorderFixture::SetUp();
    KRecorder = Panel.get();
    Frame = std::make_unique<TrecordWindow>();
    recordWindow = Frame.get();
    Palette = std::make_unique<Tdrawerbuttons>();
    drawerbuttons = Palette.get();
  }
  void TearDown() override {
    RecorderFixture::TearDown();
    KRecorder = nullptr;
    drawerbuttons = nullptr;
    Palette.reset();
    recordWindow = nullptr;
    Frame.reset();
  }

  std::unique_ptr<TrecordWindow> Frame;
  std::unique_ptr<Tdrawerbuttons> Palette;
};
