// The small value models: project size, zoom source, multi-selection, caption, closed captions and
// keystroke.

#include "TestSupport.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "properties/UKPropCaption.h"
#include "properties/UKPropClosedCaptioning.h"
#include "properties/UKPropKeystroke.h"
#include "properties/UKPropMultiSelect.h"
#include "properties/UKPropProjectSize.h"
#include "properties/UKPropZoomSource.h"

namespace {

// Takes each property model through three checks: the values a new object holds, the XML text it
// saves, and what an object holds after reading such text. Saved and Read carry a property through
// a document in the two directions, and Read's paste flag selects between opening a file and
// pasting onto a property that already has values. The zoom test also builds a real object through
// the factory, so the fixture registers the object kinds and resets the global Settings before
// each test.
class ValueModelsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterObjectKinds();
    // Settings is global: replacing the whole record keeps one test's values from reaching the
    // next.
    Settings = TKSettings{};
    Settings.DefaultObjectDuration = 5;
    // The zoom test depends on this 500: its moment 250 before the keyframe is halfway only with
    // this duration.
    Settings.DefaultAnimationDuration = 500;
  }
};

// AProperty saved into a fresh document, as text.
QByteArray Saved(const TKPropBase& AProperty) {
  TXmlDocument doc;
  // The property adds its own "Property" element below the root it is given, which is where
  // ReadBack looks for it.
  AProperty.SaveToXML(doc.CreateRoot(QStringLiteral("Transformation")));
  return doc.SaveToXML();
}

// The "Property" element of AText (a "Transformation" with one property).
TXmlNode ReadBack(TXmlDocument& ADocument, const QByteArray& AText) {
  // EXPECT and not ASSERT, because a function that returns a value cannot use gtest's fatal
  // checks.
  EXPECT_TRUE(ADocument.LoadFromXML(AText)) << AText.constData();
  return ADocument.DocumentElement().ChildNode(QStringLiteral("Property"));
}

void Read(TKPropBase& AProperty, const QByteArray& AText, bool APaste = false) {
  // The document lives here, in the caller of ReadBack, so that it is still there while
  // OpenFromXML reads the node.
  TXmlDocument doc;
  AProperty.OpenFromXML(ReadBack(doc, AText), APaste);
}

}  // namespace

TEST_F(ValueModelsTest, TheProjectSizeStartsAt640By480AndKeepsWhatAFileLeavesOut) {
  TKPropProjectSize size;
  EXPECT_EQ(size.PropType(), ptProjectSize);
  EXPECT_FALSE(size.UseCheckBox());
  // A property without a check box counts as checked.
  EXPECT_TRUE(size.GetChecked());
  EXPECT_TRUE(size.Expanded());
  EXPECT_EQ(size.Width(), 640);
  EXPECT_EQ(size.Height(), 480);
  EXPECT_EQ(size.OriginalWidth(), 640);
  EXPECT_EQ(size.OriginalHeight(), 480);

  size.SetProjectSize(1920, 1080);
  size.SetProjectOriginalSize(2560, 1440);
  const QByteArray text = Saved(size);
  // The match runs up to the closing "/>", so these four attributes must come last and in this
  // order.
  EXPECT_TRUE(text.contains("Width=\"1920\" Height=\"1080\" OriginalWidth=\"2560\" OriginalHeight=\"1440\"/>"))
      << text.constData();
  TKPropProjectSize back;
  Read(back, text);
  EXPECT_EQ(back.Width(), 1920);
  EXPECT_EQ(back.OriginalHeight(), 1440);

  // Without the original size the property keeps its own.
  Read(back, "<T><Property Type=\"2\" Width=\"800\" Height=\"600\"/></T>");
  // The object still holds 1920x1080 and 2560x1440 from the first reading. What survives below is
  // therefore the earlier original size, not the 640x480 of a new property.
  EXPECT_EQ(back.Width(), 800);
  EXPECT_EQ(back.Height(), 600);
  EXPECT_EQ(back.OriginalWidth(), 2560);
  EXPECT_EQ(back.OriginalHeight(), 1440);

  // Its values hold between keyframes.
  TKPropProjectSize held;
  // Halfway from 800 to 1920 a moving width would be 1360; the result stays at the start's 800.
  back.EaseTo(0.5f, &size, &held);
  EXPECT_EQ(held.Width(), 800);
}

TEST_F(ValueModelsTest, AZoomSourceMovesLinearlyBetweenKeyframes) {
  TKPropZoomSource source;
  EXPECT_EQ(source.PropType(), ptZoomSource);
  EXPECT_FALSE(source.UseCheckBox());
  EXPECT_TRUE(source.GetChecked());
  EXPECT_FALSE(source.Expanded());
  EXPECT_EQ(source.Zoom(), 2.f);
  EXPECT_EQ(source.CenterPosition(), Point2F(0, 0));
  EXPECT_EQ(source.Rotation(), 0.f);

  // Halfway through the animation between zoom 2 at the centre and zoom 4 at (0.5, -0.5).
  TKProject project;
  // Set before the area is created: the sum further down counts 1000 as the area's start.
  project.SetTimePosition(1000);
  project.Objects.push_back(CreateObjectOfType(&project, otZoomArea));
  TKObject& area = *project.Objects.back();
  // A new zoom area looks near the top left corner; this one starts at the centre.
  dynamic_cast<TKPropZoomSource*>(area.Transformations()[0].Properties->GetProperty(ptZoomSource))
      ->SetCenterPosition({0, 0});
  area.AddNewTransformation(2000);
  auto* to = dynamic_cast<TKPropZoomSource*>(area.Transformations()[1].Properties->GetProperty(ptZoomSource));
  ASSERT_NE(to, nullptr);
  to->SetZoom(4);
  to->SetCenterPosition({0.5f, -0.5f});
  to->SetRotation(90);
  // With Ease at 0 the values at half time are the plain averages of the two keyframes.
  area.Transformations()[1].Ease = 0;
  // The second keyframe is at 3000 and its animation lasts 500, so it runs from 2500. At 2750 half
  // is done: zoom (2 + 4) / 2 = 3, centre (0.25, -0.25), rotation 45.
  project.SetTimePosition(1000 + 2000 - 250);
  ASSERT_TRUE(area.InAnimation());
  // Asks for the value at the project's time, which belongs to neither keyframe.
  const auto* now = area.GetPropertyAs<TKPropZoomSource>(ptZoomSource, false);
  ASSERT_NE(now, nullptr);
  EXPECT_FLOAT_EQ(now->Zoom(), 3);
  EXPECT_FLOAT_EQ(now->CenterX(), 0.25f);
  EXPECT_FLOAT_EQ(now->CenterY(), -0.25f);
  EXPECT_FLOAT_EQ(now->Rotation(), 45);

  // Saved as numbers, read also when pasting.
  const QByteArray text = Saved(*to);
  EXPECT_TRUE(text.contains("Zoom=\"4\" CenterX=\"0.5\" CenterY=\"-0.5\" Rotation=\"90\"/>")) << text.constData();
  TKPropZoomSource pasted;
  Read(pasted, text, true);
  EXPECT_EQ(pasted.Zoom(), 4.f);
  EXPECT_EQ(pasted.CenterPosition(), Point2F(0.5f, -0.5f));
}

TEST_F(ValueModelsTest, TheMultiSelectionPropertyHasOnlyTheBaseAttributes) {
  TKPropMultiSelect multi;
  EXPECT_EQ(multi.PropType(), ptMultiSelect);
  EXPECT_TRUE(multi.UseCheckBox());
  EXPECT_FALSE(multi.StoredChecked());
  EXPECT_FALSE(multi.Expanded());
  // The element closes right after Expanded, so an attribute of the property's own would break the
  // match.
  EXPECT_TRUE(Saved(multi).contains(
      "<Property Type=\"28\" Version=\"1\" UseCheckBox=\"true\" Checked=\"false\" Expanded=\"false\"/>"))
      << Saved(multi).constData();
}

TEST_F(ValueModelsTest, CaptionsReadWithCrLfLineBreaksAndPastingKeepsTheText) {
  TKPropCaption caption;
  EXPECT_EQ(caption.Caption(), QStringLiteral("Caption"));
  EXPECT_FALSE(caption.UseCheckBox());
  EXPECT_TRUE(caption.Expanded());
  // Holds the characters XML must escape. The line break has to be saved as character references,
  // since a parser turns a raw one inside an attribute into a space.
  caption.SetCaption(QStringLiteral("one & <two>\r\nthree"));
  caption.SetBold(true);
  const QByteArray text = Saved(caption);
  EXPECT_TRUE(text.contains("Caption=\"one &amp; &lt;two&gt;&#xd;&#xa;three\" Bold=\"true\" Italic=\"false\"/>"))
      << text.constData();
  TKPropCaption back;
  Read(back, text);
  EXPECT_EQ(back.Caption(), caption.Caption());
  EXPECT_TRUE(back.Bold());

  struct TRow {
    const char* Stored;
    bool Paste;
    QString Expected;
  };
  // Lone LFs become CR LF, but one CR anywhere in the text turns the conversion off, so the last
  // LF of the second row stays alone. In the pasted row the stored "new" is ignored.
  const TRow rows[] = {
      {"a&#xa;b&#xa;c", false, QStringLiteral("a\r\nb\r\nc")},
      {"a&#xd;&#xa;b&#xa;c", false, QStringLiteral("a\r\nb\nc")},  // holds a CR already: as it is
      {"new", true, QStringLiteral("kept\r\nline")},
  };
  for (const TRow& row : rows) {
    TKPropCaption c;
    // Set with a lone LF: the pasted row expects this text kept, yet with its break turned into CR
    // LF.
    c.SetCaption(QStringLiteral("kept\nline"));
    Read(c, QByteArray("<T><Property Type=\"33\" Italic=\"1\" Caption=\"") + row.Stored + "\"/></T>", row.Paste);
    EXPECT_EQ(c.Caption(), row.Expected) << row.Stored;
    // "1" is read as true although saving writes "true", and the style is taken when pasting too.
    EXPECT_TRUE(c.Italic()) << row.Stored;
  }
}

TEST_F(ValueModelsTest, ClosedCaptionsAreOnUntilSwitchedOffAndKeepTheirLook) {
  TKPropClosedCaptioning cc;
  EXPECT_EQ(cc.PropType(), ptClosedCaptioning);
  EXPECT_TRUE(cc.UseCheckBox());
  EXPECT_TRUE(cc.GetChecked());
  EXPECT_FALSE(cc.Expanded());
  EXPECT_EQ(cc.FontName(), QStringLiteral("Arial"));
  EXPECT_EQ(cc.FontColor(), clWhite);
  EXPECT_EQ(cc.FontSize(), 32.f);
  EXPECT_EQ(cc.BackColor(), clBlack);
  EXPECT_EQ(cc.BackOpacity(), 75.f);
  EXPECT_EQ(cc.WindowColor(), clBlack);
  EXPECT_EQ(cc.WindowOpacity(), 0.f);
  EXPECT_EQ(cc.AlignmentH(), 2);

  cc.SetFontName(QStringLiteral("DejaVu Sans"));
  // Colours are saved in decimal: 0x00FFFF as 65535, 0x102030 as 1056816 and 0x0000FF as 255.
  cc.SetFontColor(0x00FFFF);
  cc.SetFontSize(28.5f);
  cc.SetBackColor(0x102030);
  cc.SetBackOpacity(50);
  cc.SetWindowColor(0x0000FF);
  cc.SetWindowOpacity(20);
  cc.SetAlignmentH(0);
  // The default is on, so the false read back below can only come from the file.
  cc.SetChecked(false);
  const QByteArray text = Saved(cc);
  EXPECT_TRUE(
      text.contains("FontName=\"DejaVu Sans\" FontColor=\"65535\" FontSize=\"28.5\" BackColor=\"1056816\" "
                    "BackOpacity=\"50\" WindowColor=\"255\" WindowOpacity=\"20\" AlignmentH=\"0\"/>"))
      << text.constData();
  TKPropClosedCaptioning back;
  Read(back, text);
  EXPECT_FALSE(back.GetChecked());
  EXPECT_EQ(back.FontName(), cc.FontName());
  EXPECT_EQ(back.FontColor(), cc.FontColor());
  EXPECT_EQ(back.FontSize(), cc.FontSize());
  EXPECT_EQ(back.BackColor(), cc.BackColor());
  EXPECT_EQ(back.BackOpacity(), cc.BackOpacity());
  EXPECT_EQ(back.WindowColor(), cc.WindowColor());
  EXPECT_EQ(back.WindowOpacity(), cc.WindowOpacity());
  EXPECT_EQ(back.AlignmentH(), 0);

  // An alignment the text layout does not know is not taken.
  Read(back, "<T><Property Type=\"32\" AlignmentH=\"9\" FontSize=\"40\"/></T>");
  // The 0 is the value from the reading before, not the default 2. The bad attribute does not stop
  // the rest of the element: the font size still changes to 40.
  EXPECT_EQ(back.AlignmentH(), 0);
  EXPECT_EQ(back.FontSize(), 40.f);
}

TEST_F(ValueModelsTest, PastingAKeystrokeTakesTheLookButKeepsTheKeys) {
  TKPropKeystroke keys;
  EXPECT_EQ(keys.PropType(), ptKeystroke);
  EXPECT_FALSE(keys.UseCheckBox());
  EXPECT_TRUE(keys.Expanded());
  EXPECT_EQ(keys.Keys(), (TKHotkey{2, 75}));
  EXPECT_EQ(keys.Style(), QStringLiteral("Outline"));
  EXPECT_FALSE(keys.SoundEffect());
  EXPECT_EQ(keys.SoundVolume(), 100.f);

  TKPropKeystroke source;
  source.SetKeys({5, 0x70});
  source.SetStyle(QStringLiteral("Dark"));
  source.SetSoundEffect(true);
  source.SetSoundVolume(35);
  const QByteArray text = Saved(source);
  EXPECT_TRUE(text.contains("KeysM=\"5\" KeysK=\"112\" Style=\"Dark\" SoundEffect=\"true\" SoundVolume=\"35\"/>"))
      << text.constData();

  TKPropKeystroke opened;
  // The same text is opened here and pasted below; only the flag differs.
  Read(opened, text);
  EXPECT_EQ(opened.Keys(), (TKHotkey{5, 0x70}));
  TKPropKeystroke pasted;
  Read(pasted, text, true);
  // The pasted object was new, so the keys it keeps are the default pair and not the source's {5,
  // 0x70}.
  EXPECT_EQ(pasted.Keys(), (TKHotkey{2, 75}));
  EXPECT_EQ(pasted.Style(), QStringLiteral("Dark"));
  EXPECT_TRUE(pasted.SoundEffect());
  EXPECT_EQ(pasted.SoundVolume(), 35.f);
}
