// The click-area and video-action models: their defaults, their XML, and pasting them.

#include "TestSupport.h"
#include "foundation/UKClipboard.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "properties/UKPropInteractivity.h"
#include "properties/UKPropVideoAction.h"

namespace {

// Exercises the click-area and video-action properties as new objects hold them, as XML text and
// through the clipboard. Saved and Read are the two halves of the XML path: one writes a property
// below a root element and returns the bytes, the other parses bytes and hands the Property node
// to a property. Settings and AppClipboard are global, so SetUp puts both in a known state and
// TearDown clears the clipboard again, which keeps copied properties from reaching a later test.
class InteractivityTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterObjectKinds();
    Settings = TKSettings{};
    Settings.DefaultObjectDuration = 5;
    Settings.DefaultAnimationDuration = 500;
    AppClipboard.Clear();
  }
  void TearDown() override { AppClipboard.Clear(); }
};

QByteArray Saved(const TKPropBase& AProperty) {
  TXmlDocument doc;
  AProperty.SaveToXML(doc.CreateRoot(QStringLiteral("Transformation")));
  return doc.SaveToXML();
}

// Text that does not parse ends just this function, and the caller goes on with the property as it
// was. The document is gone on return, so what a test checks afterwards is held by the property
// itself.
void Read(TKPropBase& AProperty, const QByteArray& AText) {
  TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromXML(AText)) << AText.constData();
  AProperty.OpenFromXML(doc.DocumentElement().ChildNode(QStringLiteral("Property")), false);
}

}  // namespace

TEST_F(InteractivityTest, ANewShapeIsNoClickAreaUntilChecked) {
  TKProject project;
  TKObject* shape = project.AddShape();
  ASSERT_TRUE(shape);
  auto* area = shape->GetPropertyAs<TKPropInteractivity>(ptInteractivity, true);
  ASSERT_TRUE(area);
  EXPECT_TRUE(area->UseCheckBox());
  EXPECT_FALSE(area->GetChecked());
  EXPECT_FALSE(area->Expanded());
  EXPECT_EQ(area->HandCursor(), 1);
  EXPECT_EQ(area->Event(), 0);
  EXPECT_EQ(area->Action(), 1);
  EXPECT_EQ(area->Window(), 1);
  EXPECT_EQ(area->MarkerCode(), 0);
  EXPECT_EQ(area->URL(), QStringLiteral("https://"));

  TKObject* action = project.AddVideoAction();
  auto* va = action->GetPropertyAs<TKPropVideoAction>(ptVideoAction, true);
  ASSERT_TRUE(va);
  // No check box is offered, yet GetChecked is true, so code that tests it treats a video action
  // as on from the start.
  EXPECT_FALSE(va->UseCheckBox());
  EXPECT_TRUE(va->GetChecked());
  EXPECT_TRUE(va->Expanded());
  EXPECT_EQ(va->Action(), 0);
  EXPECT_EQ(va->Window(), 1);
  EXPECT_EQ(va->MarkerCode(), 0);
  EXPECT_EQ(va->URL(), QStringLiteral("https://"));
}

TEST_F(InteractivityTest, TheAttributesFollowTheBaseInOrderAndEachIsOptional) {
  TKPropInteractivity area;
  area.SetChecked(true);
  // The values set here differ from those of a new area, such as Window 2 against 1, so an
  // attribute skipped in writing or reading would show.
  area.SetHandCursor(0);
  area.SetEvent(2);
  area.SetAction(3);
  area.SetURL(QStringLiteral("https://example.org/a?b=\"c\"&d=é"));
  area.SetWindow(2);
  area.SetMarkerCode(3004);
  const QByteArray text = Saved(area);
  // The match runs from Expanded to the closing slash, so it fixes the order of the attributes and
  // leaves no room for another between them. Quotes and the ampersand in the URL are escaped, and
  // é is written as its two UTF-8 bytes.
  EXPECT_TRUE(
      text.contains("Expanded=\"false\" HandCursor=\"0\" Event=\"2\" Action=\"3\" URL=\"https://example.org/"
                    "a?b=&quot;c&quot;&amp;d=\xC3\xA9\" Window=\"2\" MarkerCode=\"3004\"/>"))
      << text.constData();
  TKPropInteractivity back;
  Read(back, text);
  EXPECT_TRUE(back.GetChecked());
  EXPECT_EQ(back.HandCursor(), 0);
  EXPECT_EQ(back.Event(), 2);
  EXPECT_EQ(back.Action(), 3);
  EXPECT_EQ(back.URL(), area.URL());
  EXPECT_EQ(back.Window(), 2);
  EXPECT_EQ(back.MarkerCode(), 3004);

  TKPropVideoAction action;
  action.SetAction(2);
  action.SetMarkerCode(1000000);
  action.SetWindow(0);
  action.SetURL(QStringLiteral("mailto:a@b.c"));
  const QByteArray actionText = Saved(action);
  EXPECT_TRUE(
      actionText.contains("Expanded=\"true\" Action=\"2\" URL=\"mailto:a@b.c\" Window=\"0\" MarkerCode=\"1000000\"/>"))
      << actionText.constData();

  // Only "Action": the other values keep their defaults.
  TKPropVideoAction only;
  Read(only, "<T><Property Type=\"27\" Action=\"1\"/></T>");
  EXPECT_EQ(only.Action(), 1);
  EXPECT_EQ(only.URL(), QStringLiteral("https://"));
  EXPECT_EQ(only.Window(), 1);
  EXPECT_EQ(only.MarkerCode(), 0);
  // A value that is no number is an error of the file, as for every model.
  TKPropVideoAction bad;
  // The XML is well formed, so the ASSERT in Read passes; the exception comes from reading the
  // attribute and has to travel out through Read uncaught.
  EXPECT_THROW(Read(bad, "<T><Property Type=\"27\" Window=\"new\"/></T>"), std::exception);
}

TEST_F(InteractivityTest, PastingCopiesEveryValueOfBothKinds) {
  TKProject project;
  TKObject* from = project.AddShape();
  TKObject* to = project.AddShape();
  auto* area = from->GetPropertyAs<TKPropInteractivity>(ptInteractivity, true);
  area->SetChecked(true);
  area->SetHandCursor(0);
  area->SetEvent(1);
  area->SetAction(2);
  area->SetURL(QStringLiteral("http://x.y/ü"));
  area->SetWindow(0);
  area->SetMarkerCode(2001);
  from->CopyCurrentPropertiesToClipBoard();
  TKPropertiesChecked only{};
  only[ptInteractivity] = true;
  to->PastePropertiesFromClipboard(only);
  auto* pasted = to->GetPropertyAs<TKPropInteractivity>(ptInteractivity, true);
  EXPECT_TRUE(pasted->GetChecked());
  EXPECT_EQ(pasted->HandCursor(), 0);
  EXPECT_EQ(pasted->Event(), 1);
  EXPECT_EQ(pasted->Action(), 2);
  EXPECT_EQ(pasted->URL(), QStringLiteral("http://x.y/ü"));
  EXPECT_EQ(pasted->Window(), 0);
  EXPECT_EQ(pasted->MarkerCode(), 2001);

  TKObject* source = project.AddVideoAction();
  TKObject* target = project.AddVideoAction();
  auto* action = source->GetPropertyAs<TKPropVideoAction>(ptVideoAction, true);
  action->SetAction(3);
  action->SetURL(QStringLiteral("https://example.org/"));
  action->SetWindow(2);
  action->SetMarkerCode(1000000);
  // The clipboard still holds the shape's properties here; this copy has to supply the video
  // action's for the paste below.
  source->CopyCurrentPropertiesToClipBoard();
  TKPropertiesChecked actions{};
  actions[ptVideoAction] = true;
  target->PastePropertiesFromClipboard(actions);
  auto* copied = target->GetPropertyAs<TKPropVideoAction>(ptVideoAction, true);
  EXPECT_EQ(copied->Action(), 3);
  EXPECT_EQ(copied->URL(), QStringLiteral("https://example.org/"));
  EXPECT_EQ(copied->Window(), 2);
  EXPECT_EQ(copied->MarkerCode(), 1000000);
}
