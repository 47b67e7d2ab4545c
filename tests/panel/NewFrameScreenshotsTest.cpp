// Screenshots of the HTML5 page, multiple selection, keystroke, caption, canvas size, marker and
// spoken-text frames as the panel shows them, expanded, for looking at (the output folder).

#include <QDir>
#include <QDataStream>

#include "PanelFixture.h"
#include "model/UKObject.h"

namespace {

class TNewFrameScreenshotsTest : public TPanelTest {};

TEST_F(TNewFrameScreenshotsTest, EachFrameExpanded) {
  Show();
  TKProject* project = NewProject();
  ASSERT_TRUE(project);
  // the spoken-text object needs audio: a second of silence (8 kHz, mono, 16 bit)
  QByteArray wave;
  QDataStream w(&wave, QIODevice::WriteOnly);
  // RIFF numbers are little-endian while QDataStream writes big-endian by default, so without this
  // each size and rate would be byte-swapped.
  w.setByteOrder(QDataStream::LittleEndian);
  w.writeRawData("RIFF", 4);
  // The RIFF size counts what follows it: 4 for "WAVE", 24 for the format chunk and 8 for the data
  // header make 36, plus 8000 samples of 2 bytes.
  w << quint32(36 + 16000);
  w.writeRawData("WAVEfmt ", 8);
  w << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
  w.writeRawData("data", 4);
  w << quint32(16000);
  // The silence goes straight into the array, past the stream's position, so nothing may be
  // written through the stream after this.
  wave.append(QByteArray(16000, '\0'));
  // The wave has to be on disk before the table below is built, because its initializers already
  // call AddAudioTTS.
  ASSERT_TRUE(WriteBytes(project->TempFolder + QStringLiteral("tts.wav"), wave));
  TKObject* shape = project->AddShape();
  shape->SetMarker(true);
  struct TCase {
    const char* Name;
    TKObject* Object;
    TKPropertyType Kind;
  } cases[] = {{"interactivity", shape, ptInteractivity},
               {"html-marker", shape, ptHTMLMarker},
               {"video-action", project->AddVideoAction(), ptVideoAction},
               {"keystroke", project->AddKeystroke(), ptKeystroke},
               {"caption", project->AddCaption(), ptCaption},
               {"spoken-text", project->AddAudioTTS(), ptAudioTTS},
               {"closed-captioning", project, ptClosedCaptioning},
               {"project-size", project, ptProjectSize}};
  QDir().mkpath(TestOutputFolder());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Object);
    if (TKPropBase* p = c.Object->GetProperty(c.Kind, true)) {
      p->SetChecked(true);
      p->SetExpanded(true);
    }
    Select(c.Object);
    // Two cases share the shape and two the project, so the remembered index is reset to have the
    // panel fill its frames again.
    c.Object->LastIndexShowProperties = -1;
    Panel->ShowSelectedProperties();
    QApplication::processEvents();
    TFrameProp* f = Panel->Frame(c.Object->ObjectType(), c.Kind);
    ASSERT_TRUE(f);
    EXPECT_GT(f->height(), 0);
    f->grab().save(TestOutputFolder() + QStringLiteral("/frame-") + QLatin1String(c.Name) + QStringLiteral(".png"));
  }
  // several selected objects show the multiple-selection frame
  project->AddShape();
  editor->actSelectAllExecute();
  QApplication::processEvents();
  // This frame is looked up under the project's type, whatever the types of the selected objects.
  TFrameProp* multi = Panel->Frame(otProject, ptMultiSelect);
  ASSERT_TRUE(multi);
  EXPECT_FALSE(multi->isHidden());
  multi->grab().save(TestOutputFolder() + QStringLiteral("/frame-multi-select.png"));
}

}  // namespace
