#pragma once
// A main window with the real property pages. A plain frame on the frame protocol stands in for
// the frames of the property kinds that a test asks for: a check-box panel with one numeric edit,
// counting its fills, reading and writing what the test gives it.

#include <functional>

#include "../editor/EditorFixture.h"
#include "model/UKPropBase.h"
#include "panel/UKFrameProp.h"
#include "panel/UKPropName.h"
#include "panel/UKPropertiesPage.h"
#include "uikit/IKAnimation.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKPageViewer.h"

class TTestFrame final : public TFrameProp {
public:
  TTestFrame(QWidget* AParent, TKPropertyType AKind) : TFrameProp(AParent) {
    panelTest = new TKGPPanelEx(this);
    panelTest->setObjectName(QStringLiteral("panelTest"));
    panelTest->KCaption()->SetCaption(GetPropertyCaption(AKind));
    auto* box = new TKPanel(panelTest);
    box->setObjectName(QStringLiteral("container"));
    box->FrameSides = 0;
    box->resize(300, 60);
    edValue = new TKGPEditEx(box);
    edValue->setObjectName(QStringLiteral("edValue"));
    edValue->KCaption()->SetCaption(QStringLiteral("Value"));
    edValue->setGeometry(0, 18, 300, 25);
    edValue->Animate = false;
    edValue->OnChange = [this](QObject*) { WriteProperties(); };
    resize(300, panelTest->height());
    SetPanel(panelTest, box, 4);
  }
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override {
    if (AObject && AProperty) ++Fills;
    TFrameProp::ShowProperties(AObject, AProperty);
  }

  TKGPPanelEx* panelTest;
  TKGPEditEx* edValue;
  int Fills = 0;
  std::function<double(TKPropBase*)> Read;
  std::function<void(TKPropBase*, double)> Write;
  TUndoType Undo = undoInit;

protected:
  void FillWidgets() override {
    if (Read) edValue->SetValue(Read(FProperty));
  }
  void StoreWidgets() override {
    if (Write) Write(FProperty, edValue->Value());
  }
  TUndoType UndoType() const override { return Undo; }
};

class TPanelTest : public TEditorTest {
protected:
  void SetUp() override {
    TEditorTest::SetUp();
    AnimationThread()->SetManualClock(true);
    editor.reset();
    Panel = std::make_unique<TKPropertiesPages>();
    SetPropertyPages(Panel.get());
  }
  void TearDown() override {
    editor.reset();
    AnimationThread()->StopAll();
    SetPropertyPages(nullptr);
    Panel.reset();
    TEditorTest::TearDown();
  }
  // Plain frames for the kinds given (before the window is made).
  void StandIn(std::initializer_list<TKPropertyType> AKinds) {
    for (const TKPropertyType k : AKinds)
      Panel->SetFrameMaker(k, [](QWidget* AParent, TKPropertyType AKind, TKObjectType) -> TFrameProp* {
        return new TTestFrame(AParent, AKind);
      });
  }
  // Plain frames for every kind that has none of its own.
  void StandInForAll() {
    for (int k = ptProjectSize; k < ptEnd; ++k)
      if (k != ptProjectBackground) StandIn({TKPropertyType(k)});
  }
  // The window with its pages, showing.
  void Show(QSize ASize = {1280, 800}) {
    MakeEditor(ASize);
    editor->show();
    QApplication::processEvents();
  }
  TTestFrame* Test(TKObjectType AObjectType, TKPropertyType AKind) const {
    return dynamic_cast<TTestFrame*>(Panel->Frame(AObjectType, AKind));
  }
  TFramePropName* Name(TKObjectType AObjectType) const { return Panel->NameFrame(AObjectType); }
  // Selects an object as a click on it would.
  void Select(TKObject* AObject) { editor->SetSelectedObject(AObject, true); }

  std::unique_ptr<TKPropertiesPages> Panel;
};

// The window with a new project and one object of it selected, as the frame tests start: the
// object's frames and properties, a fresh show of it, the steps recorded since base and typing
// into a numeric edit.
class TPanelObjectTest : public TPanelTest {
protected:
  // AAdd makes the object (a shape when none is given).
  void Start(const std::function<TKObject*(TKProject*)>& AAdd = {}) {
    Show();
    project = NewProject();
    ASSERT_TRUE(project);
    object = AAdd ? AAdd(project) : project->AddShape();
    ASSERT_TRUE(object);
    Select(object);
  }
  template <class T>
  T* Frame(TKPropertyType AKind) const {
    return dynamic_cast<T*>(Panel->Frame(object->ObjectType(), AKind));
  }
  template <class T>
  T* Prop(TKPropertyType AKind) const {
    return dynamic_cast<T*>(object->GetProperty(AKind, true));
  }
  void Reshow() {
    object->LastIndexShowProperties = -1;
    Panel->ShowSelectedProperties();
  }
  size_t Steps() const { return project->m_Undo_List.size() - base; }
  static void Type(TKSpinEdit* AEdit, const QString& AText) {
    AEdit->setFocus();
    AEdit->selectAll();
    QTest::keyClicks(AEdit, AText);
    QTest::keyClick(AEdit, Qt::Key_Return);
  }

  TKProject* project = nullptr;
  TKObject* object = nullptr;
  size_t base = 0;
};
