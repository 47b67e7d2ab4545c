#pragma once
// A home with a working-folder root, the object kinds and the drawing layer ready, and a scene of
// 800 × 600 showing a fresh project.

#include <QMouseEvent>
#include <QTest>

#include "TestSupport.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "model/UKEditorHooks.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "properties/UKPropPlacement.h"

class TSceneTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    RegisterObjectKinds();
    Settings = TKSettings{};
    Settings.DefaultObjectDuration = 5;
    NextTempFolderNumber = 1;
    SetUpTempRootFolder();
    if (!GraphicsReady) InitializeGraphics();
    project = std::make_unique<TKProject>();
    scene = std::make_unique<TKScene>(nullptr);
    scene->resize(800, 600);
    scene->SetProject(project.get());
    // The project's selections and the scene's guides, as the main window routes them.
    EditorHooks.SetSelectedObject = [this](TKProject* AProject, TKObject* AObject, bool AUnSelect) {
      if (AProject != scene->Project()) return false;
      scene->SelectObject(AObject, AUnSelect);
      return true;
    };
    EditorHooks.AddSceneHelperLine = [this](float AX, float AY, float BX, float BY, float SX, float SY, bool ASel) {
      scene->AddNewHelperLine(AX, AY, BX, BY, SX, SY, ASel);
    };
  }
  void TearDown() override {
    EditorHooks = TKEditorHooks{};
    scene.reset();
    project.reset();
    UnlockAllTempFolders();
    TempRootFolder.clear();
    TTempHomeTest::TearDown();
  }

  // A shape of W × H centred at (X, Y) on the canvas, selected in the scene.
  TKObject* AddShapeAt(float X, float Y, float W, float H, bool ASelect = true) {
    TKObject* o = project->AddShape();
    // without the border a new shape has, so that the outline is the box itself
    o->GetProperty(ptBackgroundBorder, true)->SetChecked(false);
    TKPropPlacement* p = ObjectPlacement(o);
    p->SetScale(1);
    p->SetPosition({X, Y});
    p->SetSize({W, H});
    if (ASelect) {
      project->SelectedObject = o;
      scene->SelectionTool->SetObject(o);
    }
    return o;
  }
  // Paints once so the scene's transform is the one the hit tests use.
  void Layout() { scene->RenderToImage(); }
  // Where a canvas point shows in the scene.
  QPoint OnScreen(float X, float Y) const {
    const D2D1_POINT_2F p = scene->mtransform.TransformPoint({X, Y});
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
  }

  void Press(QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QTest::mousePress(scene.get(), Qt::LeftButton, M, P);
  }
  void MoveTo(QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseMove, QPointF(P), scene->mapToGlobal(QPointF(P)), Qt::NoButton, Qt::LeftButton, M);
    QApplication::sendEvent(scene.get(), &e);
  }
  void Release(QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QTest::mouseRelease(scene.get(), Qt::LeftButton, M, P);
  }

  std::unique_ptr<TKProject> project;
  std::unique_ptr<TKScene> scene;
};
