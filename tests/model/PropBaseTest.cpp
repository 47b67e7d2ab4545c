/*
 * Checks the property sets that objects carry: how a set is filled from its kind's row in
 * ObjectPropertyTable, saved to XML, read back, copied, pasted and interpolated. Tests fill a
 * TKPropList or a single property, change it, and then look at its values or at the XML it writes.
 * Reading a property has two modes, chosen by the second argument of OpenFromXML: a paste leaves
 * texts and the UseCheckBox setting alone, a plain read takes them. CopyFrom and PasteFrom show
 * the same split for whole lists. The last tests deal with the colour stops of a fill, which
 * reading keeps at two or more.
 */
#include "ModelFixture.h"
#include "properties/UKPropAudio.h"
#include "properties/UKPropAudioTTS.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropCaption.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropText.h"

#include <set>

namespace {

class PropListTest : public TModelTest {};

// The kinds a keyframe set holds: the row of its object kind without the page-only entries.
std::set<int> HeldKinds(TKObjectType AKind) {
  // A set drops order and repeats, so comparing with it tells which kinds are present and nothing
  // about their place in the row.
  std::set<int> kinds;
  for (const TKPropertyType t : ObjectPropertyTable[AKind])
    if (t != ptBase && t != ptName && t != ptTrIn && t != ptTrOut && t != ptHTMLMarker && t != ptAudioV)
      kinds.insert(t);
  return kinds;
}

// The node returned belongs to ADoc, which the caller must keep for as long as the node is used.
TXmlNode SaveList(TXmlDocument& ADoc, const TKPropList& AList) {
  TXmlNode root = ADoc.CreateRoot(QStringLiteral("Transformation"));
  AList.SaveToXML(root);
  return root;
}

TEST_F(PropListTest, EveryObjectKindGetsTheKindsOfItsRowEachInItsOwnSlot) {
  // Both ends are included, so the table needs a row for otBase and for otEnd as well.
  for (int k = otBase; k <= otEnd; ++k) {
    const auto kind = TKObjectType(k);
    SCOPED_TRACE(k);
    TKPropList list;
    list.CreateObjectProperties(ObjectPropertyTable[kind], kind);
    EXPECT_EQ(list.ObjectType(), kind);
    const std::set<int> expected = HeldKinds(kind);
    std::set<int> held;
    // Walks all the slots and not just the expected kinds, so a surplus property or one stored
    // under another kind's index is found too.
    for (int t = 0; t < TKPropList::SlotCount; ++t)
      if (const TKPropBase* p = list.GetProperty(TKPropertyType(t))) {
        held.insert(t);
        EXPECT_EQ(p->PropType(), t) << "slot " << t;
      }
    EXPECT_EQ(held, expected);
  }
  // The loop takes its expectations from the same table that fills the lists, so it would accept a
  // wrong row. These two rows are written out to pin the table itself.
  EXPECT_EQ(HeldKinds(otAudio), (std::set<int>{ptAudio}));
  EXPECT_EQ(HeldKinds(otProject),
            (std::set<int>{ptProjectSize, ptBackgroundFill, ptClosedCaptioning, ptProgressBar, ptMultiSelect}));
  // The screen recording's row is full; every used row starts with the name page.
  EXPECT_EQ(ObjectPropertyTable[otScreenRecorder][19], ptAudioV);
  for (int k = otProject; k <= otEnd; ++k) EXPECT_EQ(ObjectPropertyTable[size_t(k)][0], ptName);
}

TEST_F(PropListTest, TheFactorySkipsKindsTheObjectHoldsAndReplacesAnExistingProperty) {
  TKPropList list;
  // Kinds for which no property is made, and at the end a number cast to the type. GetProperty is
  // asked for each of them too, so it has to answer null for such a number instead of reading past
  // its slots.
  for (const TKPropertyType t : {ptBase, ptName, ptProjectBackground, ptTrIn, ptTrOut, ptHTMLMarker, ptAudioV, ptEnd,
                                 TKPropertyType(200)}) {
    list.CreatePropertyOfType(t);
    EXPECT_EQ(list.GetProperty(t), nullptr) << int(t);
  }
  list.CreatePropertyOfType(ptText);
  auto* first = list.Get<TKPropText>(ptText);
  ASSERT_NE(first, nullptr);
  first->SetText(QStringLiteral("changed"));
  // Making a kind that is already there puts a new property with default values in the slot. The
  // pointer in first must not be used after this line, which is why the property is fetched again.
  list.CreatePropertyOfType(ptText);
  ASSERT_NE(list.Get<TKPropText>(ptText), nullptr);
  EXPECT_EQ(list.Get<TKPropText>(ptText)->Text(), QStringLiteral("Sample text"));
}

TEST_F(PropListTest, CaptionsOfTheKinds) {
  // The ampersand is doubled because a single one in a label marks the shortcut letter; the user
  // sees one.
  EXPECT_EQ(GetPropertyCaption(ptPlacement), QStringLiteral("Placement && Opacity"));
  EXPECT_EQ(GetPropertyCaption(ptZoomAndPan), QStringLiteral("Zoom && Pan"));
  EXPECT_EQ(GetPropertyCaption(ptAudio), QStringLiteral("Volume Control"));
  EXPECT_EQ(GetPropertyCaption(ptAudioV), QStringLiteral("Volume Control"));
  EXPECT_EQ(GetPropertyCaption(ptHTMLMarker), QStringLiteral("HTML Marker"));
  for (const TKPropertyType t : {ptBase, ptName, ptProjectBackground, ptMultiSelect, ptClosedCaptioning, ptBlur, ptEnd})
    EXPECT_TRUE(GetPropertyCaption(t).isEmpty()) << int(t);
}

TEST_F(PropListTest, APropertyWithoutCheckBoxCountsAsOnButSavesItsStoredState) {
  TKPropAudio audio;  // no check box
  // SetChecked does nothing without a check box, so the box is switched on just long enough to
  // store false.
  audio.SetUseCheckBox(true);
  audio.SetChecked(false);
  audio.SetUseCheckBox(false);
  // Two answers from here on: GetChecked gives true because there is no box to clear, while
  // StoredChecked keeps the false from above.
  EXPECT_TRUE(audio.GetChecked());
  audio.SetChecked(true);  // ignored
  EXPECT_FALSE(audio.StoredChecked());
  TXmlDocument doc;
  // The file gets the stored false and not the effective true, so the user's earlier choice is
  // still there if the box is switched on again.
  const TXmlNode node = audio.SaveToXML(doc.CreateRoot(QStringLiteral("R")));
  EXPECT_EQ(node.Attribute(QStringLiteral("Checked")), QStringLiteral("false"));
  EXPECT_EQ(node.Attribute(QStringLiteral("UseCheckBox")), QStringLiteral("false"));
  EXPECT_EQ(node.Attribute(QStringLiteral("Type")), QStringLiteral("18"));
  EXPECT_EQ(node.Attribute(QStringLiteral("Version")), QStringLiteral("1"));
}

TEST_F(PropListTest, BaseAttributesAreReadWhenPresentAndUseCheckBoxOnlyWhenNotPasting) {
  TXmlDocument doc;
  // Three spellings of a boolean in one element: capitals, a digit and mixed case. All of them
  // have to be understood.
  ASSERT_TRUE(doc.LoadFromXML(R"(<Property Type="6" UseCheckBox="FALSE" Checked="1" Expanded="False"/>)"));
  TKPropBackgroundFill fill;  // check box, unchecked, expanded
  // Read as a paste: Checked and Expanded are taken over, but the FALSE for UseCheckBox is passed
  // by. The plain read of the same element below does apply it.
  fill.OpenFromXML(doc.DocumentElement(), true);
  EXPECT_TRUE(fill.UseCheckBox());
  EXPECT_TRUE(fill.StoredChecked());
  EXPECT_FALSE(fill.Expanded());
  fill.OpenFromXML(doc.DocumentElement(), false);
  EXPECT_FALSE(fill.UseCheckBox());

  TXmlDocument empty;
  ASSERT_TRUE(empty.LoadFromXML("<Property/>"));
  TKPropBackgroundFill other;
  other.SetRotation(33);
  // The element has no attributes at all, so each value must stay as it was, including the
  // rotation of 33 set just before.
  other.OpenFromXML(empty.DocumentElement(), false);
  EXPECT_TRUE(other.UseCheckBox());
  EXPECT_FALSE(other.StoredChecked());
  EXPECT_TRUE(other.Expanded());
  EXPECT_EQ(other.Rotation(), 33.0f);
}

TEST_F(PropListTest, SavedInAscendingKindOrderAndUnknownKindsAreSkippedOnReading) {
  TKPropList list;
  list.CreateObjectProperties(ObjectPropertyTable[otImage], otImage);
  TXmlDocument doc;
  const TXmlNode root = SaveList(doc, list);
  EXPECT_EQ(root.Attribute(QStringLiteral("ObjectType")), QStringLiteral("3"));
  int previous = -1;
  for (const TXmlNode& child : root.ChildElements()) {
    // Compared as numbers, since as text 18 would sort before 6. Starting from -1 lets the first
    // entry have any type from 0 up.
    const int type = XmlStrToInt(child.Attribute(QStringLiteral("Type")));
    EXPECT_GT(type, previous);
    previous = type;
  }

  TXmlDocument in;
  // The entry to be read, type 6, comes last, so the reader must get past a missing Type, a
  // negative one, a foreign element and a comment to reach it. If the 0.1 of the first entry ended
  // up in the fill, the check for 0.5 would fail.
  ASSERT_TRUE(in.LoadFromXML(R"(<Transformation ObjectType="99">
      <Property Type="37" Opacity="0.1"/><Property Type="-1"/><Property Volume="9"/><Color/>
      <Property Type="18" Volume="9"/>
      <!-- a comment --><Property Type="6" Opacity="0.5"/></Transformation>)"));
  list.OpenFromXML(in.DocumentElement());
  EXPECT_EQ(list.ObjectType(), otImage);  // 99 names no kind
  EXPECT_EQ(list.Get<TKPropBackgroundFill>(ptBackgroundFill)->Opacity(), 0.5f);
}

TEST_F(PropListTest, ACopyIsWhatSavingAndReadingGivesAndAPasteTakesOnlyTheChosenKindsWithoutTexts) {
  TKPropList source;
  source.CreateObjectProperties(ObjectPropertyTable[otText], otText);
  source.Get<TKPropPlacement>(ptPlacement)->SetPosition({12.5f, -3});
  source.Get<TKPropText>(ptText)->SetText(QStringLiteral("Hello"));
  source.Get<TKPropText>(ptText)->SetChecked(true);
  source.Get<TKPropBackgroundFill>(ptBackgroundFill)->SetUseCheckBox(false);
  source.Get<TKPropBackgroundFill>(ptBackgroundFill)->SetOpacity(0.25f);

  TKPropList copy;
  // Starts out as an image with other kinds than the source, so the copy has to add what is
  // missing and also change the object kind.
  copy.CreateObjectProperties(ObjectPropertyTable[otImage], otImage);
  copy.CopyFrom(&source);
  // A null source changes nothing: the checks that follow still find the values of the copy before
  // it.
  copy.CopyFrom(nullptr);
  EXPECT_EQ(copy.ObjectType(), otText);
  EXPECT_EQ(copy.Get<TKPropPlacement>(ptPlacement)->Position(), (D2D1_POINT_2F{12.5f, -3}));
  EXPECT_EQ(copy.Get<TKPropText>(ptText)->Text(), QStringLiteral("Hello"));
  EXPECT_FALSE(copy.Get<TKPropBackgroundFill>(ptBackgroundFill)->UseCheckBox());
  // Kinds the source lacks keep what the list had.
  EXPECT_NE(copy.GetProperty(ptMask), nullptr);

  TKPropList target;
  target.CreateObjectProperties(ObjectPropertyTable[otImage], otImage);
  TKPropertiesChecked none{};
  // Nothing is chosen, yet the object kind is taken over; the placement stays at 0, 0 although the
  // source has 12.5, -3.
  target.PasteFrom(&source, none);
  EXPECT_EQ(target.ObjectType(), otText);
  EXPECT_EQ(target.Get<TKPropPlacement>(ptPlacement)->Position(), (D2D1_POINT_2F{0, 0}));

  // The flags are indexed by property kind. Placement stays unset, so its position must still be
  // untouched after this second paste.
  TKPropertiesChecked chosen{};
  chosen[ptText] = true;
  chosen[ptBackgroundFill] = true;
  target.PasteFrom(&source, chosen);
  // The property is pasted without its text: the checked state on the next line arrives, the
  // source's Hello does not.
  EXPECT_EQ(target.Get<TKPropText>(ptText)->Text(), QStringLiteral("Sample text"));  // the text stays
  EXPECT_TRUE(target.Get<TKPropText>(ptText)->GetChecked());
  EXPECT_TRUE(target.Get<TKPropBackgroundFill>(ptBackgroundFill)->UseCheckBox());  // kept when pasting
  EXPECT_EQ(target.Get<TKPropBackgroundFill>(ptBackgroundFill)->Opacity(), 0.25f);
  EXPECT_EQ(target.Get<TKPropPlacement>(ptPlacement)->Position(), (D2D1_POINT_2F{0, 0}));
}

TEST_F(PropListTest, SpokenTextAndCaptionKeepTheirTextsWhenPastedAndGetCrLf) {
  TXmlDocument doc;
  // The line break is written as a character reference because XML turns a bare one inside an
  // attribute into a blank. It is read as a single line feed and stored as carriage return plus
  // line feed.
  ASSERT_TRUE(doc.LoadFromXML(R"(<R><Property Type="24" Text="pasted" SAPI_Rate="3" Google_Voice="81"/>)"
                              R"(<Property Type="33" Caption="one&#10;two" Bold="true"/></R>)"));
  const QList<TXmlNode> children = doc.DocumentElement().ChildElements();
  TKPropAudioTTS tts;
  tts.OpenFromXML(children[0], true);
  EXPECT_EQ(tts.Text(), QStringLiteral("Sample text"));
  // A paste holds back the text alone; the voice settings of the same element are taken.
  EXPECT_EQ(tts.TTSRecord().SAPI_Rate, 3);
  EXPECT_EQ(tts.TTSRecord().Google_Voice, 81);
  tts.OpenFromXML(children[0], false);
  EXPECT_EQ(tts.Text(), QStringLiteral("pasted"));

  TKPropCaption caption;
  caption.OpenFromXML(children[1], false);
  EXPECT_EQ(caption.Caption(), QStringLiteral("one\r\ntwo"));
  EXPECT_TRUE(caption.Bold());
}

// ---- colour stops ----

struct TStopsCase {
  const char* Name;
  const char* Xml;
  std::vector<TKColor> Expected;  // empty: the defaults stay
};

TEST_F(PropListTest, ColourStopsAreTheElementChildrenAndAListIsNeverShorterThanTwo) {
  const std::vector<TKColor> defaults = {{0xFFFFFF, 0, 1}, {0x0000FF, 1, 1}};
  // An attribute a stop lacks is taken from the stop before it: in the first case the second stop
  // gets opacity 0.5 that way, and in the second case Y, which has none, repeats X in full. The
  // first stop falls back to position 0 and opacity 1. Colours are decimal here, so 16711680 is
  // 0xFF0000 and 65280 is 0x00FF00.
  const TStopsCase cases[] = {
      {"two stops, the second without opacity",
       R"(<Property Type="6"><Color Color="255" Position="0.2" Opacity="0.5"/><Color Color="16711680" Position="0.8"/></Property>)",
       {{255, 0.2f, 0.5f}, {0xFF0000, 0.8f, 0.5f}}},
      {"any element name counts",
       R"(<Property Type="6"><Stop Color="1"/><X Position="0.5"/><Y/></Property>)",
       {{1, 0, 1}, {1, 0.5f, 1}, {1, 0.5f, 1}}},
      {"a comment and text are no stops", R"(<Property Type="6"><!-- note -->text</Property>)", {}},
      {"no children", R"(<Property Type="6"/>)", {}},
      {"one stop is doubled", R"(<Property Type="6"><!-- c --><Color Color="65280" Position="0.3" Opacity="0.7"/></Property>)",
       {{0x00FF00, 0.3f, 0.7f}, {0x00FF00, 0.3f, 0.7f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromXML(c.Xml));
    TKPropBackgroundFill fill;
    fill.OpenFromXML(doc.DocumentElement(), false);
    EXPECT_EQ(fill.Colors().Colors(), c.Expected.empty() ? defaults : c.Expected);
    EXPECT_GE(fill.NrColors(), 2);
  }

  // A garbage value keeps the stops the property had and reports the error.
  TXmlDocument bad;
  // The first stop is valid and the error comes at the second. The stops must not be replaced
  // until all have been read, or the 12 would be left behind in a half-read list.
  ASSERT_TRUE(bad.LoadFromXML(R"(<Property Type="6"><Color Color="12"/><Color Position="half"/></Property>)"));
  TKPropBackgroundFill fill;
  EXPECT_THROW(fill.OpenFromXML(bad.DocumentElement(), false), EConvertError);
  EXPECT_EQ(fill.Colors().Colors(), defaults);

  TKColor c;
  // There are two stops, so index 5 is past the end and leaves a default colour; SetColor ignores
  // both 5 and -1.
  fill.GetColor(5, c);
  EXPECT_EQ(c, TKColor());
  fill.SetColor(5, 1, 1, 1);
  fill.SetColor(-1, 1, 1, 1);
  EXPECT_EQ(fill.Colors().Colors(), defaults);
}

TEST_F(PropListTest, AFillInterpolatesPositionsAndOpacitiesButNotColoursAndFadesWhenOneSideIsOff) {
  TKPropBackgroundFill a, b, dest;
  a.SetChecked(true);
  b.SetChecked(true);
  a.BeginAddColors();
  a.AddColor(0x111111, 0, 1);
  a.EndAddColors();  // a single stop: interpolation must still find two
  b.SetRotation(90);
  b.SetOpacity(0.5f);
  b.SetBrushStyle(brsGradientLinear);
  // Both sides are on, so numbers meet halfway: rotation 0 and 90 give 45, opacity 1 and 0.5 give
  // 0.75. The brush style cannot be mixed and comes from a, the starting side.
  a.EaseTo(0.5f, &b, &dest);
  EXPECT_EQ(dest.BrushStyle(), brsSolid);
  EXPECT_EQ(dest.Rotation(), 45.0f);
  EXPECT_EQ(dest.Opacity(), 0.75f);
  ASSERT_GE(dest.NrColors(), 2);
  TKColor first, second;
  dest.GetColor(0, first);
  dest.GetColor(1, second);
  EXPECT_EQ(first, (TKColor{0x111111, 0, 1}));
  EXPECT_EQ(second, (TKColor{0, 0.5f, 0.5f}));  // from a missing stop (zeros) towards b's red at 1

  b.SetChecked(false);
  a.SetOpacity(0.8f);
  // With b off the fill fades out: a's 0.8 times the remaining 0.75 gives 0.6.
  a.EaseTo(0.25f, &b, &dest);
  EXPECT_FLOAT_EQ(dest.Opacity(), 0.6f);
  a.SetChecked(false);
  b.SetChecked(true);
  // With a off the fill fades in: b's 0.5 times 0.25 gives 0.125, and the style now comes from b.
  a.EaseTo(0.25f, &b, &dest);
  EXPECT_FLOAT_EQ(dest.Opacity(), 0.125f);
  EXPECT_EQ(dest.BrushStyle(), brsGradientLinear);
  b.SetChecked(false);
  // A marker value: dest is reused from the steps above, so 0.3 surviving the call shows that
  // nothing was written.
  dest.SetOpacity(0.3f);
  a.EaseTo(0.5f, &b, &dest);
  EXPECT_EQ(dest.Opacity(), 0.3f);  // neither on: nothing written
}

}  // namespace
