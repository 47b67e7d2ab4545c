#pragma once
// Projects of fixture objects placed at given times and tracks, an empty clipboard, no editor
// installed, and the comparison of a project's objects before and after Undo and Redo.

#include <QStringList>
#include <algorithm>
#include <functional>

#include "ModelFixture.h"
#include "ProjectFileFixture.h"
#include "foundation/UKClipboard.h"
#include "model/UKEditorHooks.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropTransition.h"

class TEditTest : public TProjectFileTest {
protected:
  void SetUp() override {
    TProjectFileTest::SetUp();
    AppClipboard.Clear();
    EditorHooks = TKEditorHooks{};
    project = std::make_unique<TKProject>();
  }
  void TearDown() override {
    EditorHooks = TKEditorHooks{};
    project.reset();
    AppClipboard.Clear();
    TProjectFileTest::TearDown();
  }

  // An object of AType spanning [AStart, AEnd] ms on ATrack, appended to AProject (the test's
  // project without one).
  TKObject* Add(TKObjectType AType, int32_t AStart, int32_t AEnd, int32_t ATrack = 0, TKProject* AProject = nullptr) {
    TKProject& p = AProject ? *AProject : *project;
    std::unique_ptr<TKObject> o = CreateObjectOfType(&p, AType);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    o->SetTimeStartField(AStart);
    o->SetTimeEnd(AEnd);
    o->SetTrack(ATrack);
    o->SetTimePosition(p.TimePosition());
    TKObject* added = o.get();
    p.Objects.push_back(std::move(o));
    return added;
  }
  // A shape of W × H centred at (X, Y), shown from 0 to 10 s.
  TKObject* AddShapeAt(float X, float Y, float W, float H, float ARotation = 0) {
    TKObject* o = Add(otShape, 0, 10000, int32_t(project->Objects.size()));
    TKPropPlacement* p = Placement(o);
    p->SetScale(1);
    p->SetPosition({X, Y});
    p->SetSize({W, H});
    p->SetRotationZ(ARotation);
    // A new shape has a border, which widens what aligning and the band see; these cases use the bare box.
    o->GetProperty(ptBackgroundBorder, true)->SetChecked(false);
    return o;
  }
  static TKPropPlacement* Placement(TKObject* AObject) {
    return AObject->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
  }
  static TKPropTransition* Tr(TKPropBase* AProperty) { return dynamic_cast<TKPropTransition*>(AProperty); }

  // The projects' objects as their "Object" elements, canonical and sorted by kind and id: an undo
  // brings a deleted object back on top, so the paint order is not part of the comparison.
  static QStringList ObjectsXml(TKProject& AProject) {
    TXmlDocument doc;
    TXmlNode root = doc.CreateRoot(QStringLiteral("Objects"));
    for (const auto& o : AProject.Objects) o->SaveToXML(root);
    QStringList out;
    for (const TXmlNode& n : root.ChildElements()) out << CanonicalXml(n);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Runs AStep as one undoable edit: Undo must give back the objects as they were before it and
  // Redo as they were after it.
  void ExpectUndoRedo(const std::function<void()>& AStep) {
    const QStringList before = ObjectsXml(*project);
    AStep();
    const QStringList after = ObjectsXml(*project);
    EXPECT_NE(after, before);
    ASSERT_TRUE(project->History_CanUndo());
    project->History_Undo();
    EXPECT_EQ(ObjectsXml(*project), before);
    project->History_Redo();
    EXPECT_EQ(ObjectsXml(*project), after);
  }
  // The objects as (start, end, track) in list order.
  static std::vector<std::array<int32_t, 3>> Spans(const TKProject& AProject) {
    std::vector<std::array<int32_t, 3>> out;
    for (const auto& o : AProject.Objects) out.push_back({o->TimeStart(), o->TimeEnd(), o->Track()});
    return out;
  }

  std::unique_ptr<TKProject> project;
};
