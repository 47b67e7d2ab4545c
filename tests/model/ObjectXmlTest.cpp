/*
 * Checks how objects are written to XML and read back. In the round trip an object is filled,
 * saved, parsed again from text into a fresh object and saved once more, and the two elements are
 * compared. The other tests give handwritten elements to OpenFromXML on an object that counts
 * media openings. The root's Decimal attribute sets the sign with which fractions are read. An
 * attribute missing from the Object element leaves its field alone, while a value that cannot be
 * converted ends the read with EConvertError.
 */
#include "ModelFixture.h"
#include "properties/UKPropAudio.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropTransition.h"

namespace {

class ObjectXmlTest : public TModelTest {
protected:
  void SetUp() override {
    TModelTest::SetUp();
    Owner = std::make_unique<TKProject>();
  }
  // The project is the parent, but the object is not put into its list, so the caller owns it.
  std::unique_ptr<TKObject> Make(TKObjectType AKind) { return CreateObjectOfType(Owner.get(), AKind); }
  std::unique_ptr<TKProject> Owner;
};

// Counts the media openings the element reader asks for.
class TCountingObject : public TKObject {
public:
  // Built without a parent project, so the reader has to manage without one.
  TCountingObject() : TKObject(nullptr, otShape) {}
  bool OpenMedia() override {
    ++Opened;
    return true;
  }
  int Opened = 0;
};

// The caller supplies the document, which thus lives on while the returned node is in use. A parse
// failure is recorded with the parser's message but does not end the test.
TXmlNode Parse(TXmlDocument& ADoc, const QByteArray& AXml) {
  QString error;
  EXPECT_TRUE(ADoc.LoadFromXML(AXml, &error)) << error.toStdString();
  return ADoc.DocumentElement();
}

// Writes AObject as the only element of a document, saves it as text and reads it into a fresh
// object of the same kind; returns both elements as canonical text.
std::pair<QString, QString> RoundTrip(TKObject& AObject, TKObject& AFresh, QChar ASeparator) {
  TXmlDocument doc;
  TXmlNode root = doc.CreateRoot(QStringLiteral("Objects"));
  // The separator is given twice: the attribute travels in the text, where the reader finds it,
  // and SetDecimalSeparator governs how this document's numbers are written. If the two differed,
  // fractions would be read with the wrong sign.
  root.SetAttribute(QStringLiteral("Decimal"), QString(ASeparator));
  doc.SetDecimalSeparator(ASeparator);
  AObject.SaveToXML(root);
  TXmlDocument parsed;
  const TXmlNode element = Reparse(parsed, doc).ChildNode(QStringLiteral("Object"));
  EXPECT_EQ(parsed.DecimalSeparator(), ASeparator);
  AFresh.OpenFromXML(element);
  TXmlDocument again;
  // This root gets no Decimal attribute, which does not matter because only the Object element
  // below it is compared.
  TXmlNode againRoot = again.CreateRoot(QStringLiteral("Objects"));
  again.SetDecimalSeparator(ASeparator);
  AFresh.SaveToXML(againRoot);
  return {CanonicalXml(element), CanonicalXml(againRoot.ChildNode(QStringLiteral("Object")))};
}

TEST_F(ObjectXmlTest, EveryKindRoundTripsItsFieldsKeyframesTransitionsAndVolume) {
  // Make has to give an object for each value in this range, because the result is used without a
  // null check.
  for (int k = otShape; k < otEnd; ++k) {
    const auto kind = TKObjectType(k);
    SCOPED_TRACE(k);
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
      auto object = Make(kind);
      // Quotes, angle brackets and the ampersand need escaping in an attribute. The line break
      // needs character references, because an XML parser turns raw line breaks in attribute
      // values into spaces.
      object->SetObjectName(QStringLiteral("Näme \"1\" <&>\r\nline"));
      object->SetObjectId(42);
      object->SetMarker(true);
      object->SetVisibility(false);
      // 1,234 ms is frame 37.02 and so off the grid. SetTimeStartField stores it as given, and it
      // has to come back without being snapped.
      object->SetTimeStartField(1234);
      object->SetTimeEnd(9000);
      object->SetTrack(7);
      object->SetMediaName(QStringLiteral("m1_2_clip.mp4"));
      object->SetMediaOffset(-33);
      object->SetMediaStart(100);
      object->SetMediaEnd(5100);
      object->SetCursorName(QStringLiteral("c.qcf"));
      object->SetAudioName(QStringLiteral("a.m4a"));
      object->AddNewTransformation(2000);
      object->AddNewTransformation(4000);
      object->Transformations()[1].Ease = 12;
      object->Transformations()[2].AnimateDuration = 733;
      // Kinds differ in the properties they carry; Get gives null for an absent one and the block
      // is skipped.
      if (auto* p = object->Transformations()[1].Properties->Get<TKPropPlacement>(ptPlacement)) {
        p->SetPosition({-12.25f, 0.1f});
        p->SetRotationZ(33.3f);
        p->SetAspectRatio(true);
      }
      if (auto* f = object->Transformations()[2].Properties->Get<TKPropBackgroundFill>(ptBackgroundFill)) {
        f->BeginAddColors();
        // The stops lie at 0, 1/3 and 2/3. A third has no exact binary or decimal form, so its
        // text must stay the same after being read and written again.
        for (int i = 0; i < 3; ++i) f->AddColor(TColor(0x10203 * i), i / 3.0f, 0.3f);
        f->SetChecked(true);
      }
      if (auto* a = object->Transformations()[0].Properties->Get<TKPropAudio>(ptAudio)) a->SetFadeIN(250.5f);
      auto* in = dynamic_cast<TKPropTransition*>(object->TrIn());
      in->SetName(QStringLiteral("Circle Open"));
      in->SetDuration(700);
      in->SetCenterX(-0.5f);
      in->SetSpin(true);
      dynamic_cast<TKPropTransition*>(object->TrOut())->SetChecked(false);
      dynamic_cast<TKPropAudio*>(object->AudioV())->SetVolume(1.75f);

      const auto fresh = Make(kind);
      TKObject* freshObject = fresh.get();
      const auto [written, reread] = RoundTrip(*object, *fresh, separator);
      // Equal texts would also result if neither save wrote a field, which is why values are
      // compared one by one after this.
      EXPECT_EQ(written, reread);
      EXPECT_EQ(freshObject->ObjectName(), object->ObjectName());
      EXPECT_EQ(freshObject->ObjectId(), 42);
      EXPECT_TRUE(freshObject->Marker());
      EXPECT_FALSE(freshObject->Visibility());
      EXPECT_EQ(freshObject->TimeStart(), 1234);
      EXPECT_EQ(freshObject->TimeEnd(), 9000);
      EXPECT_EQ(freshObject->Track(), 7);
      EXPECT_EQ(freshObject->MediaOffset(), -33);
      EXPECT_EQ(freshObject->AudioName(), QStringLiteral("a.m4a"));
      ASSERT_EQ(freshObject->Transformations().size(), 3u);
      EXPECT_EQ(freshObject->Transformations()[1].Ease, 12);
      EXPECT_EQ(freshObject->Transformations()[2].AnimateDuration, 733);
      EXPECT_EQ(dynamic_cast<TKPropTransition*>(freshObject->TrIn())->Name(), QStringLiteral("Circle Open"));
      EXPECT_FALSE(freshObject->TrOut()->GetChecked());
      EXPECT_EQ(dynamic_cast<TKPropAudio*>(freshObject->AudioV())->Volume(), 1.75f);
      // A matching read does not show which sign was written, so the text itself is searched.
      if (separator == QLatin1Char(',')) {
        EXPECT_TRUE(written.contains(QStringLiteral("Volume=\"1,75\"")));
      }
    }
  }
}

// Read turns a field into text, so that numbers, flags and strings can share one table.
struct TAttributeRow {
  const char* Attribute;
  const char* Text;
  std::function<QString(const TKObject&)> Read;
  const char* Expected;
};

TEST_F(ObjectXmlTest, EachAttributeIsReadWhenPresentInTheConventionsForms) {
  // The readers below hold this by reference. It is declared before the table and therefore
  // outlives them.
  auto number = [](auto AValue) { return QString::number(AValue); };
  const TAttributeRow rows[] = {
      {"Id", "17", [&](const TKObject& o) { return number(o.ObjectId()); }, "17"},
      {"Name", " spaced ", [](const TKObject& o) { return o.ObjectName(); }, " spaced "},
      {"Marker", "TRUE", [](const TKObject& o) { return XmlBoolToStr(o.Marker()); }, "true"},
      {"Marker", "1", [](const TKObject& o) { return XmlBoolToStr(o.Marker()); }, "true"},
      {"Visibility", "False", [](const TKObject& o) { return XmlBoolToStr(o.Visibility()); }, "false"},
      {"Visibility", "0", [](const TKObject& o) { return XmlBoolToStr(o.Visibility()); }, "false"},
      {"TimeStart", "1010", [&](const TKObject& o) { return number(o.TimeStart()); }, "1010"},  // not snapped
      {"TimeEnd", "7777", [&](const TKObject& o) { return number(o.TimeEnd()); }, "7777"},
      {"Track", "3", [&](const TKObject& o) { return number(o.Track()); }, "3"},
      {"MediaName", "m.png", [](const TKObject& o) { return o.MediaName(); }, "m.png"},
      {"MediaOffset", "-5", [&](const TKObject& o) { return number(o.MediaOffset()); }, "-5"},
      {"MediaStart", "6", [&](const TKObject& o) { return number(o.MediaStart()); }, "6"},
      {"MediaEnd", "8", [&](const TKObject& o) { return number(o.MediaEnd()); }, "8"},
      {"MediaSpeed", "1,5", [&](const TKObject& o) { return number(o.MediaSpeed()); }, "1.5"},
      {"CursorName", "c", [](const TKObject& o) { return o.CursorName(); }, "c"},
      {"AudioName", "a", [](const TKObject& o) { return o.AudioName(); }, "a"},
      {"Type", "8", [&](const TKObject& o) { return number(int(o.ObjectType())); }, "8"},
      {"Type", "40", [&](const TKObject& o) { return number(int(o.ObjectType())); }, "2"},  // no such kind
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Attribute + std::string("=") + row.Text);
    TXmlDocument doc;
    // With a comma as the root's sign, the MediaSpeed text 1,5 is read as 1.5. The expected text
    // has a point because QString::number does not follow the document's sign.
    const TXmlNode element = Parse(doc, "<Project Decimal=\",\"><Object " + QByteArray(row.Attribute) + "=\"" +
                                            QByteArray(row.Text) + "\"/></Project>");
    // A fresh object for each row, so a value left by an earlier row cannot hide a failed read.
    TCountingObject object;
    object.OpenFromXML(element.ChildNode(QStringLiteral("Object")));
    EXPECT_EQ(row.Read(object), QString::fromUtf8(row.Expected));
  }
}

TEST_F(ObjectXmlTest, AnEmptyElementKeepsTheDefaultsAndGivesOneKeyframeWithoutOpeningMedia) {
  TCountingObject object;
  object.SetObjectName(QStringLiteral("kept"));
  // Gives the read something to drop. Fields without an attribute keep their values, but the
  // keyframes are replaced even if the element lists none: two become the single one at 0.
  object.AddNewTransformation(3000);
  TXmlDocument doc;
  object.OpenFromXML(Parse(doc, "<Object/>"));
  EXPECT_EQ(object.ObjectName(), QStringLiteral("kept"));
  EXPECT_EQ(object.TimeEnd(), 5000);
  ASSERT_EQ(object.Transformations().size(), 1u);
  EXPECT_EQ(object.Transformations()[0].Time, 0);
  EXPECT_EQ(object.Opened, 0);
  object.OpenFromXML(TXmlNode());  // nothing happens
  EXPECT_EQ(object.Transformations().size(), 1u);

  // Saved again, "Version" is 1 whatever was read.
  TXmlDocument doc2;
  object.OpenFromXML(Parse(doc2, "<Object Version=\"9\"/>"));
  TXmlDocument out;
  EXPECT_EQ(object.SaveToXML(out.CreateRoot(QStringLiteral("Objects"))).Attribute(QStringLiteral("Version")),
            QStringLiteral("1"));
}

TEST_F(ObjectXmlTest, TransitionsAudioAndKeyframesAreReadAsTheElementSays) {
  TCountingObject object;
  TXmlDocument doc;
  // The Type attribute decides where a transition goes: the third Property, with Type 12, becomes
  // the out transition, while Type 30 and the one without a type are passed over. XML comments
  // between the elements are skipped, so the audio Property after one still counts as the first.
  object.OpenFromXML(Parse(doc, R"(<Object>
      <Transitions>
        <Property Type="30" Name="not a transition"/>
        <Property Name="no type"/>
        <!-- c -->
        <Property Type="12" Name="Swirl" Duration="1200"/>
      </Transitions>
      <Audio><!-- c --><Property Type="11" Volume="0.5"/><Property Type="30" Volume="0.9"/></Audio>
      <Transformations>
        <Transformation Time="0" Duration="300" Ease="4"><Property Type="4"><Position X="1" Y="2"/></Property></Transformation>
        <!-- c -->
        <Transformation Duration="200"><Property Type="4"><Position X="5"/></Property></Transformation>
        <Transformation Time="900"/>
      </Transformations></Object>)"));
  EXPECT_EQ(dynamic_cast<TKPropTransition*>(object.TrIn())->Name(), QStringLiteral("Custom"));
  EXPECT_EQ(dynamic_cast<TKPropTransition*>(object.TrOut())->Name(), QStringLiteral("Swirl"));
  EXPECT_EQ(dynamic_cast<TKPropTransition*>(object.TrOut())->Duration(), 1200);
  EXPECT_EQ(dynamic_cast<TKPropAudio*>(object.AudioV())->Volume(), 0.5f);  // the first, whatever its type
  const auto& t = object.Transformations();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].AnimateDuration, 300);
  EXPECT_EQ(t[0].Ease, 4);
  EXPECT_EQ(t[1].Time, 0);  // missing: 0, also when not the first
  EXPECT_EQ(t[1].Ease, 0);
  // The missing Y gives 0 and not the 2 of the keyframe before. Unlike AddNewTransformation,
  // reading does not start from the previous keyframe's look.
  EXPECT_EQ(t[1].Properties->Get<TKPropPlacement>(ptPlacement)->Position(), (D2D1_POINT_2F{5, 0}));
  EXPECT_EQ(t[2].Time, 900);
  // A missing Duration gives 0, not the 500 that a newly added keyframe gets, so nothing is
  // animated towards this one.
  EXPECT_EQ(t[2].AnimateDuration, 0);
  // Media is opened once for the whole read, not once for each keyframe.
  EXPECT_EQ(object.Opened, 1);
}

TEST_F(ObjectXmlTest, AGarbageNumberStopsTheReadWithAnErrorAndLeavesThatFieldAsItWas) {
  // The numbers are the state expected after the failed read. The object begins with 0, 5,000 and
  // two keyframes.
  struct TCase {
    const char* Xml;
    int TimeStart, TimeEnd;
    size_t Keyframes;
  };
  // What was read before the bad value stays. In the first case TimeStart is already 100 when
  // TimeEnd fails, whereas a bad Marker stops the read before TimeStart, which remains 0. Errors
  // in attributes leave the two old keyframes in place. Once the keyframes themselves are being
  // read the old ones are gone, and one is left even if the very first element was bad.
  const TCase cases[] = {
      {R"(<Object TimeStart="100" TimeEnd="soon"><Transformations><Transformation/></Transformations></Object>)",
       100, 5000, 2},
      {R"(<Object Marker="maybe" TimeStart="100"/>)", 0, 5000, 2},
      {R"(<Object MediaSpeed="1.5.5"/>)", 0, 5000, 2},
      {R"(<Object><Transformations><Transformation Time="x"/></Transformations></Object>)", 0, 5000, 1},
      {R"(<Object><Transformations><Transformation/><Transformation><Property Type="4"><Opacity>lots</Opacity></Property></Transformation></Transformations></Object>)",
       0, 5000, 1},
      {R"(<Object><Transformations><Transformation><Property Type="zero"/></Transformation></Transformations></Object>)",
       0, 5000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Xml);
    TCountingObject object;
    object.AddNewTransformation(1000);
    TXmlDocument doc;
    EXPECT_THROW(object.OpenFromXML(Parse(doc, c.Xml)), EConvertError);
    EXPECT_EQ(object.TimeStart(), c.TimeStart);
    EXPECT_EQ(object.TimeEnd(), c.TimeEnd);
    EXPECT_EQ(object.MediaSpeed(), 1.0f);
    EXPECT_EQ(object.Transformations().size(), c.Keyframes);
    // The error comes before the point where media would be opened.
    EXPECT_EQ(object.Opened, 0);
    // At least one keyframe is left in these cases, so the position can still select one and a
    // property can be looked up.
    object.SetTimePosition(500);  // still usable
    EXPECT_NE(object.GetProperty(ptPlacement, false), nullptr);
  }
}

}  // namespace
