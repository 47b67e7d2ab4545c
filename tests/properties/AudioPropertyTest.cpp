// Volume and fades of audio and of a clip's sound track, and the spoken-text settings: defaults and
// the XML form under either decimal separator.

#include "TestSupport.h"
#include "properties/UKPropAudio.h"
#include "properties/UKPropAudioTTS.h"

namespace {

// Checks the starting values of the sound properties, then sends changed values through XML and
// reads them into new objects. SaveToXML puts a Property element under a root. FirstProperty
// parses text into a document the caller supplies and returns the Property child of its root,
// ready for OpenFromXML. A failed load is recorded but does not stop the test, so later value
// checks may fail as a result.
TXmlNode FirstProperty(TXmlDocument& ADocument, const QByteArray& AText) {
  EXPECT_TRUE(ADocument.LoadFromXML(AText));
  return ADocument.DocumentElement().ChildNode(QStringLiteral("Property"));
}

TEST(AudioPropertyTest, NewSoundPlaysUnchangedWithoutFades) {
  TKPropAudio audio;
  TKPropAudioV track;
  // The clip track is viewed through its base type, so both kinds go through the same checks. The
  // type numbers differ and are compared after the loop.
  for (TKPropAudio* a : {&audio, static_cast<TKPropAudio*>(&track)}) {
    EXPECT_EQ(a->Volume(), 1.0f);
    EXPECT_EQ(a->FadeIN(), 0.f);
    EXPECT_EQ(a->FadeOUT(), 0.f);
    EXPECT_FALSE(a->UseCheckBox());
    EXPECT_TRUE(a->GetChecked());
    EXPECT_TRUE(a->Expanded());
    EXPECT_FALSE(a->HasEaseTo());
  }
  EXPECT_EQ(audio.PropType(), ptAudio);
  EXPECT_EQ(track.PropType(), ptAudioV);

  TKPropAudioTTS tts;
  EXPECT_EQ(tts.PropType(), ptAudioTTS);
  EXPECT_FALSE(tts.UseCheckBox());
  EXPECT_EQ(tts.Text(), QStringLiteral("Sample text"));
  const TKTTSRecord& r = tts.TTSRecord();
  EXPECT_EQ(r.API, 0);
  EXPECT_TRUE(r.SAPI_Voice.IsEmpty());
  EXPECT_EQ(r.SAPI_Rate, 0);
  EXPECT_EQ(r.SAPI_Volume, 100);
  EXPECT_EQ(r.Google_Lang, 12);
  EXPECT_EQ(r.Google_Voice, 80);
  EXPECT_EQ(r.Google_Rate, 100);
  EXPECT_EQ(r.Google_Volume, 0);
}

TEST(AudioPropertyTest, ACommaDocumentReadsTheSameVolumeAsAPointOne) {
  // Written where the separator is ",": the document records it and the values carry it.
  TKPropAudio source;
  source.SetVolume(0.75f);
  source.SetFadeIN(250.5f);
  source.SetFadeOUT(1000);
  TXmlDocument comma;
  ASSERT_TRUE(comma.SetDecimalSeparator(QLatin1Char(',')));
  TXmlNode root = comma.CreateRoot(QStringLiteral("Project"));
  // The reading documents below are default-constructed and receive nothing but the text, so this
  // attribute is how they learn of the comma.
  root.SetAttribute(QStringLiteral("Decimal"), QStringLiteral(","));
  source.SaveToXML(root);
  const QByteArray text = comma.SaveToXML();
  // The separator shows in 250.5 and 0.75, while the whole number 1000 is written without one.
  EXPECT_TRUE(text.contains("FadeIn=\"250,5\" Volume=\"0,75\" FadeOut=\"1000\"")) << text.constData();

  const QByteArray point =
      R"(<Project Decimal="."><Property Type="18" FadeIn="250.5" Volume="0.75" FadeOut="1000"/></Project>)";
  for (const QByteArray& document : {text, point}) {
    SCOPED_TRACE(document.constData());
    TXmlDocument doc;
    TKPropAudio read;
    read.OpenFromXML(FirstProperty(doc, document), false);
    EXPECT_EQ(read.Volume(), 0.75f);
    EXPECT_EQ(read.FadeIN(), 250.5f);
    EXPECT_EQ(read.FadeOUT(), 1000.f);
  }
  // Attributes that are missing keep what was there.
  TXmlDocument doc;
  TKPropAudioV partial;
  partial.SetFadeOUT(40);
  // Volume is the one attribute present, so it becomes 2 and the fade of 40 set beforehand
  // survives.
  partial.OpenFromXML(FirstProperty(doc, R"(<P><Property Volume="2"/></P>)"), false);
  EXPECT_EQ(partial.Volume(), 2.f);
  EXPECT_EQ(partial.FadeOUT(), 40.f);
}

TEST(AudioPropertyTest, SpokenTextSettingsKeepTheirOrderAndAVoiceNameIsCutAtACharacter) {
  TKPropAudioTTS tts;
  TKTTSRecord r = tts.TTSRecord();
  r.API = 1;
  r.SAPI_Voice.Set(QStringLiteral("en-gb"));
  r.SAPI_Rate = -3;
  r.Google_Lang = 4;
  tts.SetTTSRecord(r);
  tts.SetText(QStringLiteral("Hello\r\nworld"));
  TXmlDocument doc;
  tts.SaveToXML(doc.CreateRoot(QStringLiteral("T")));
  const QByteArray text = doc.SaveToXML();
  // Starting at -1 lets the first attribute sit at any index. A missing one yields -1, which is
  // not greater than the previous position and fails. The leading space and the trailing equals
  // sign keep "API" from matching inside "SAPI_Voice".
  qsizetype at = -1;
  for (const char* name : {"Text", "API", "SAPI_Voice", "SAPI_Rate", "SAPI_Volume", "Google_Lang", "Google_Voice",
                           "Google_Rate", "Google_Volume"}) {
    const QByteArray attribute = QByteArray(" ") + name + "=\"";
    const qsizetype next = text.indexOf(attribute);
    EXPECT_GT(next, at) << name;
    at = next;
  }
  TXmlDocument back;
  TKPropAudioTTS read;
  read.OpenFromXML(FirstProperty(back, text), false);
  EXPECT_EQ(read.Text(), tts.Text());
  EXPECT_EQ(read.TTSRecord().API, 1);
  EXPECT_EQ(read.TTSRecord().SAPI_Voice.Get(), QStringLiteral("en-gb"));
  EXPECT_EQ(read.TTSRecord().SAPI_Rate, -3);
  EXPECT_EQ(read.TTSRecord().Google_Lang, 4);

  // 200 two-byte letters are 400 bytes: 127 of them fit the record's 255 bytes.
  const QString longName(200, QChar(0x00E9));
  TXmlDocument longDoc;
  TXmlNode node = longDoc.CreateRoot(QStringLiteral("T")).AddChild(QStringLiteral("Property"));
  node.SetAttribute(QStringLiteral("SAPI_Voice"), longName);
  TKPropAudioTTS cut;
  cut.OpenFromXML(node, true);
  // 127 letters take 254 bytes. The one byte left cannot hold half a letter, so it stays unused.
  EXPECT_EQ(cut.TTSRecord().SAPI_Voice.Get(), QString(127, QChar(0x00E9)));
  EXPECT_EQ(cut.Text(), QStringLiteral("Sample text"));  // pasting keeps the spoken text
}

}  // namespace
