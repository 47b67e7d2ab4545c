// SubRip caption files: reading them in every encoding and line end, where reading stops, and the
// project's import, export and deletion of its captions.

#include <QFile>
#include <limits>

#include "ProjectFileFixture.h"
#include "foundation/UKClipboard.h"
#include "foundation/UKLimits.h"
#include "model/UKProjectCaptions.h"
#include "model/UKSubRip.h"
#include "platform/SafeFile.h"
#include "properties/UKPropCaption.h"

namespace {

// Writes the byte-order mark first, then both bytes of each UTF-16 unit in the matching order.
// Characters outside the basic plane need no special care, since their two surrogates are simply
// two units.
QByteArray Utf16(const QString& AText, bool ABigEndian) {
  QByteArray b;
  b += ABigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
  for (const QChar c : AText) {
    const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
    b.append(ABigEndian ? hi : lo);
    b.append(ABigEndian ? lo : hi);
  }
  return b;
}

// Only what the tests' texts need of Windows-1252.
QByteArray Windows1252(const QString& AText) {
  // From 0xA0 to 0xFF the code page agrees with Unicode, so ü (U+00FC) becomes the byte FC. The
  // punctuation has to be mapped by hand. A character missing here fails the test instead of
  // quietly vanishing from the input.
  QByteArray b;
  for (const QChar c : AText) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
      b += char(u);
    else if (u == 0x2013)
      b += '\x96';
    else if (u == 0x201E)
      b += '\x84';
    else if (u == 0x201C)
      b += '\x93';
    else if (u == 0x20AC)
      b += '\x80';
    else
      ADD_FAILURE() << "not in the table: " << int(u);
  }
  return b;
}

// AEnd follows the last line too. An empty string as the last item therefore produces an empty
// line, which is how the expected output closes its final block.
QString Lines(std::initializer_list<const char*> ALines, const QString& AEnd) {
  QString s;
  for (const char* line : ALines) s += QString::fromUtf8(line) + AEnd;
  return s;
}

// Times are in milliseconds and the caption is UTF-8, with line breaks written as the records hold
// them, CR LF.
struct TExpected {
  int32_t Start, End;
  const char* Caption;
};

void ExpectRecords(const TKCaptionRecords& AActual, std::initializer_list<TExpected> AExpected) {
  // The count is asserted because the loop indexes AActual by the expected items. ASSERT leaves
  // this helper only; the calling test goes on.
  ASSERT_EQ(AActual.size(), AExpected.size());
  size_t i = 0;
  for (const TExpected& e : AExpected) {
    SCOPED_TRACE(i);
    EXPECT_EQ(AActual[i].TimeStart, e.Start);
    EXPECT_EQ(AActual[i].TimeEnd, e.End);
    EXPECT_EQ(AActual[i].Caption, QString::fromUtf8(e.Caption));
    ++i;
  }
}

TEST(SubRipTest, ReadingStopsAtTheLineThatDoesNotFitAndKeepsTheBlocksBeforeIt) {
  const char* b1 = "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n";
  const char* b2 = "2\n00:00:03,000 --> 00:00:04,500\nTwo\n\n";
  const struct {
    const char* Name;
    QByteArray Text;
    int Result;
    size_t Count;
    const char* LastCaption;
  } rows[] = {
      {"three blocks, the last with its empty line",
       QByteArray(b1) + b2 + "3\n00:00:05,000 --> 00:00:06,000\nThree\n\n", 0, 3, "Three"},
      {"the last with two text lines and no empty line", QByteArray(b1) + b2 + "3\n00:00:05,000 --> 00:00:06,000\na\nb",
       0, 3, "a\r\nb"},
      {"the last with one text line and no empty line", QByteArray(b1) + b2 + "3\n00:00:05,000 --> 00:00:06,000\nThree",
       0, 3, "Three"},
      {"the last with no text at all", QByteArray(b1) + b2 + "3\n00:00:05,000 --> 00:00:06,000", 0, 3, ""},
      {"empty lines at the end", QByteArray(b1) + b2 + "\n\n \n\n", 0, 2, "Two"},
      {"5 where 3 is expected", QByteArray(b1) + b2 + "5\n00:00:05,000 --> 00:00:06,000\nFive\n\n", 9, 2, "Two"},
      {"a timing line without -->", QByteArray(b1) + b2 + "3\n00:00:05,000 - 00:00:06,000\nThree\n\n", 10, 2, "Two"},
      {"a time that does not read", QByteArray(b1) + "2\n00:00:0x,000 --> 00:00:06,000\nX\n\n", 6, 1, "One"},
      {"an end time that does not read", QByteArray(b1) + "2\n00:00:03,000 --> 00:61:00,000\nX\n\n", 6, 1, "One"},
      {"an end before the start", QByteArray(b1) + "2\n00:00:05,000 --> 00:00:04,000\nX\n\n", 6, 1, "One"},
      {"a block cut inside its timing line", QByteArray(b1) + b2 + "3\n00:00:05,0", 10, 2, "Two"},
      {"a block cut after its number", QByteArray(b1) + b2 + "3", 9, 2, "Two"},
      {"a block cut after its number and a line end", QByteArray(b1) + b2 + "3\n\n", 9, 2, "Two"},
      {"an extra empty line between blocks", QByteArray(b1) + "\n" + b2, 5, 1, "One"},
      {"no number at the start", "Hello\n", 1, 0, ""},
      {"an empty file", "", 0, 0, ""},
      {"only empty lines", "\r\n\r\n", 0, 0, ""},
      {"a byte-order mark before the first number", QByteArray("\xEF\xBB\xBF") + b1, 0, 1, "One"},
      {"two marks before the first number", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + b1, 0, 1, "One"},
      {"blanks around the lines and a position after the end",
       "  1 \n 00:00:01,000 --> 00:00:02,000 X1:40 Y1:80\n  a  \n", 0, 1, "a"},
  };
  // One record list per row, so a count can never include captions from the row before.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TKCaptionRecords records;
    EXPECT_EQ(ParseSubRip(row.Text, records), row.Result);
    ASSERT_EQ(records.size(), row.Count);
    // Holds for stopped files as well: a block whose end lies before its start is refused at its
    // timing line and never becomes a record.
    for (const TKCaptionRecord& r : records) EXPECT_LE(r.TimeStart, r.TimeEnd);
    if (row.Count > 0) {
      // The last caption is looked at only when there is one, since back() on an empty list is
      // undefined.
      EXPECT_EQ(records.back().Caption, QString::fromUtf8(row.LastCaption));
    }
  }

  TKCaptionRecords records;
  // The first block has no text, so the empty line right after its timing line closes it and the 2
  // is read as a number, not as caption text.
  ASSERT_EQ(ParseSubRip("1\n00:00:01,000 --> 00:00:02,000\n\n2\n01:02:03,456 --> 99:59:59,999\nx\n", records), 0);
  // 1 h, 2 min and 3.456 s are 3,600,000 + 120,000 + 3,456 = 3,723,456 ms. The largest time with
  // two-digit hours, 359,999,999, still fits 32 bits.
  ExpectRecords(records, {{1000, 2000, ""}, {3723456, 359999999, "x"}});
}

TEST(SubRipTest, ACaptionIsReadUpToTheLongestTextAndNoFurther) {
  const QByteArray head = "1\n00:00:01,000 --> 00:00:02,000\n";
  for (const int length : {limits::kMaxTextLength, limits::kMaxTextLength + 1}) {
    SCOPED_TRACE(length);
    const bool fits = length <= limits::kMaxTextLength;
    // On one line, and on two whose line break counts as the two characters it is held as.
    for (const QByteArray& text : {QByteArray(length, 'x'), QByteArray(QByteArray(length - 3, 'x') + "\nx")}) {
      // The two-line text has length - 1 bytes in the file, but its single LF is held as CR LF.
      // That brings it to length - 3 + 2 + 1 = length characters.
      TKCaptionRecords records;
      TSubRipLimit limit = TSubRipLimit::None;
      // The number returned is that of the line which takes the caption past the limit: 2 + 0 + 1
      // = 3 for the single line and 2 + 1 + 1 = 4 when the text breaks once.
      EXPECT_EQ(ParseSubRip(head + text + "\n\n2\n00:00:03,000 --> 00:00:04,000\nx\n", records, &limit),
                fits ? 0 : int(2 + text.count('\n') + 1));
      EXPECT_EQ(limit, fits ? TSubRipLimit::None : TSubRipLimit::CaptionLength);
      // A caption that is too long is not shortened: the block is left out and the sound block
      // behind it is not read either.
      ASSERT_EQ(records.size(), fits ? 2u : 0u);
      if (fits) {
        EXPECT_EQ(records[0].Caption.size(), length);
      }
    }
  }
}

TEST(SubRipTest, EveryEncodingAndLineEndReadsTheSameCaptions) {
  // The lone CR matters as much as the other two: read as no line end at all, it would turn the
  // whole file into one line.
  const struct {
    const char* Name;
    QString End;
  } ends[] = {{"CR LF", QStringLiteral("\r\n")}, {"LF", QStringLiteral("\n")}, {"CR", QStringLiteral("\r")}};
  for (const auto& end : ends) {
    // The letters are chosen to tell the encodings apart. In Windows-1252 the ü is the single byte
    // FC, which cannot occur in UTF-8, so a file without a mark can be recognised as not being
    // UTF-8.
    const QString text = Lines({"1", "00:00:01,000 --> 00:00:02,500", "Grüße – „quoted“ 5 €", "second line", "", "2",
                                "00:00:03,000 --> 00:00:04,000", "Ça va?"},
                               end.End);
    const struct {
      const char* Name;
      QByteArray Bytes;
    } encodings[] = {
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-8 without a mark", text.toUtf8()},
        {"UTF-16 little endian", Utf16(text, false)},
        {"UTF-16 big endian", Utf16(text, true)},
        {"Windows-1252", Windows1252(text)},
    };
    for (const auto& encoding : encodings) {
      // Names both the encoding and the line end, as a failure in one of the fifteen combinations
      // would otherwise be hard to place.
      SCOPED_TRACE(std::string(encoding.Name) + ", " + end.Name);
      TKCaptionRecords records;
      EXPECT_EQ(ParseSubRip(encoding.Bytes, records), 0);
      // The break inside the first caption is CR LF whichever line end the file used, so records
      // from different files compare equal.
      ExpectRecords(records, {{1000, 2500, "Grüße – „quoted“ 5 €\r\nsecond line"}, {3000, 4000, "Ça va?"}});

      // Written back: UTF-8 with a mark and CR LF, reading the same.
      const QByteArray written = WriteSubRip(records);
      // The empty items close the two blocks. The second one is written even after the last
      // caption.
      EXPECT_EQ(written, QByteArray("\xEF\xBB\xBF") +
                             Lines({"1", "00:00:01,000 --> 00:00:02,500", "Grüße – „quoted“ 5 €", "second line", "",
                                    "2", "00:00:03,000 --> 00:00:04,000", "Ça va?", ""},
                                   QStringLiteral("\r\n"))
                                 .toUtf8());
      TKCaptionRecords again;
      EXPECT_EQ(ParseSubRip(written, again), 0);
      ExpectRecords(again, {{1000, 2500, "Grüße – „quoted“ 5 €\r\nsecond line"}, {3000, 4000, "Ça va?"}});
    }
  }
}

TEST(SubRipTest, WrittenCaptionsReadBackEvenWhenEmptyOrWithEmptyLines) {
  // Three awkward records: one without text, one with empty and blank lines and a lone LF, and one
  // that starts before zero.
  const TKCaptionRecords records = {
      {0, 33, QString()}, {1000, 2000, QStringLiteral("a\r\n\r\n  \r\nb\nc")}, {-5, 3723456, QStringLiteral("x")}};
  const QByteArray written = WriteSubRip(records);
  // An empty line inside a caption would end its block on reading, and the next text line would be
  // taken for a number. The writer therefore drops such lines, turns the lone LF into CR LF, and
  // writes the start of -5 as zero.
  EXPECT_EQ(written, QByteArray("\xEF\xBB\xBF"
                                "1\r\n00:00:00,000 --> 00:00:00,033\r\n\r\n"
                                "2\r\n00:00:01,000 --> 00:00:02,000\r\na\r\nb\r\nc\r\n\r\n"
                                "3\r\n00:00:00,000 --> 01:02:03,456\r\nx\r\n\r\n"));
  TKCaptionRecords again;
  EXPECT_EQ(ParseSubRip(written, again), 0);
  // What comes back is the cleaned form, not the original: the dropped lines are gone and -5 has
  // become 0.
  ExpectRecords(again, {{0, 33, ""}, {1000, 2000, "a\r\nb\r\nc"}, {0, 3723456, "x"}});
  // No captions still give a file with its mark, and the empty-file case above shows that reading
  // nothing is no error.
  EXPECT_EQ(WriteSubRip({}), QByteArray("\xEF\xBB\xBF"));
}

// Runs the captions functions on a real project with its files in a temporary place. The hooks are
// replaced by counters, so the tests can see when playback is stopped, the view repainted or a
// summary shown.
class CaptionsTest : public TProjectFileTest {
protected:
  void SetUp() override {
    TProjectFileTest::SetUp();
    project = std::make_unique<TKProject>();
    // The hooks are global and these capture the fixture, so they must not outlive it; TearDown
    // puts the defaults back.
    CaptionHooks.StopPlayback = [this] { ++stops; };
    CaptionHooks.Repaint = [this] { ++repaints; };
    CaptionHooks.ShowExportSummary = [this](const QString& AFileName) { summaries << AFileName; };
  }
  // The order matters. The clipboard holds plain pointers to the project's objects, so it is
  // emptied before the project that owns them goes, and the hooks are reset before the project's
  // destruction could call into the counters.
  void TearDown() override {
    CaptionHooks = TKCaptionHooks();
    SetSafeFileFaultForTests(QString(), 0);
    AppClipboard.Clear();
    project.reset();
    TProjectFileTest::TearDown();
  }
  // The name is the same each time, so a later call replaces the earlier file. A test that needs
  // two files at once has to name one itself.
  QString Write(const QByteArray& ABytes) {
    const QString name = Home->File(QStringLiteral("captions.srt"));
    EXPECT_TRUE(WriteBytes(name, ABytes));
    return name;
  }
  // Goes through the objects in their stacking order, which the tests compare with file order. The
  // pointers belong to the project, so the list has to be taken again after anything that deletes
  // or restores objects.
  std::vector<TKObject*> Captions() const {
    std::vector<TKObject*> list;
    for (const auto& o : project->Objects)
      if (o->ObjectType() == otCaption) list.push_back(o.get());
    return list;
  }
  static QString TextOf(TKObject* AObject) {
    auto* caption = AObject->GetPropertyAs<TKPropCaption>(ptCaption, true);
    // A caption without its property yields a text no test expects, so it shows as a failed
    // comparison and not as a crash.
    return caption ? caption->Caption() : QStringLiteral("<none>");
  }
  // Places the caption through the playhead and leaves the playhead there. The caption gets the
  // default span, which the export test shows to be five seconds.
  TKObject* AddCaptionAt(int32_t ATime, const QString& AText) {
    project->SetTimePosition(ATime);
    TKObject* c = project->AddCaption();
    c->GetPropertyAs<TKPropCaption>(ptCaption, true)->SetCaption(AText);
    return c;
  }

  std::unique_ptr<TKProject> project;
  int stops = 0, repaints = 0;
  QStringList summaries;
};

TEST_F(CaptionsTest, AnImportAddsTheCaptionsFromThePlayheadAsOneUndoStep) {
  // The shape stays behind when the import is undone, which proves that the step takes back the
  // captions and nothing else.
  project->AddShape();
  project->SetTimePosition(10000);
  // Setting up the project may have marked it as changed, so the flag is cleared to make the later
  // check speak for the import.
  project->SetModified(false);
  const size_t records = project->m_Undo_List.size();
  const int32_t group = project->m_Undo_GroupIndex;
  const QString file = Write(
      "1\r\n00:00:01,000 --> 00:00:02,500\r\nOne\r\n\r\n"
      "2\r\n00:00:03,000 --> 00:00:09,000\r\nTwo\r\nlines\r\n\r\n"
      "3\r\n00:01:00,000 --> 00:01:01,000\r\nLast");
  EXPECT_EQ(project->ImportCaptions(file), 0);

  const std::vector<TKObject*> captions = Captions();
  ASSERT_EQ(captions.size(), 3u);
  // File times count from the playhead: 10000 + 1000 = 11000. The third caption starts at 10000 +
  // 60000.
  EXPECT_EQ(captions[0]->TimeStart(), 11000);
  EXPECT_EQ(captions[0]->TimeEnd(), 12500);
  EXPECT_EQ(captions[1]->TimeStart(), 13000);
  EXPECT_EQ(captions[1]->TimeEnd(), 19000);
  EXPECT_EQ(captions[2]->TimeStart(), 70000);
  EXPECT_EQ(TextOf(captions[0]), QStringLiteral("One"));
  EXPECT_EQ(TextOf(captions[1]), QStringLiteral("Two\r\nlines"));
  EXPECT_EQ(TextOf(captions[2]), QStringLiteral("Last"));
  EXPECT_EQ(project->Objects.back().get(), captions[2]);  // appended on top, in file order
  EXPECT_GE(project->TimeEnd(), 71000 - 1);  // one millisecond short of the last end
  EXPECT_EQ(project->TimePosition(), 10000);  // the playhead is back
  EXPECT_TRUE(project->Modified());
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(repaints, 1);

  // Three insert records share a single new group index, and that is what makes one undo remove
  // all three captions.
  ASSERT_EQ(project->m_Undo_List.size(), records + 3);
  for (size_t i = records; i < records + 3; ++i) {
    EXPECT_EQ(project->m_Undo_List[i]->UType, undoInsert);
    EXPECT_EQ(project->m_Undo_List[i]->UGroupIndex, group + 1);
  }
  project->History_Undo();
  EXPECT_TRUE(Captions().empty());
  EXPECT_EQ(project->Objects.size(), 1u);
  project->History_Redo();
  // The list is taken anew after undo and redo; the pointers gathered above are not used again.
  ASSERT_EQ(Captions().size(), 3u);
  EXPECT_EQ(TextOf(Captions()[1]), QStringLiteral("Two\r\nlines"));
}

TEST_F(CaptionsTest, AStoppedImportKeepsTheBlocksBeforeAndAnEmptyOneChangesNothing) {
  const QString file = Write(
      "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n"
      "3\n00:00:05,000 --> 00:00:04,000\nBackwards\n\n4\n");
  EXPECT_EQ(project->ImportCaptions(file), 10);
  EXPECT_EQ(Captions().size(), 2u);
  for (TKObject* c : Captions()) EXPECT_LE(c->TimeStart(), c->TimeEnd());

  // Swaps in a new project, so the captions imported above do not count, and checks that the
  // import left no trace: no object, no undo record, no new group and no change flag. The previous
  // project is destroyed when the lambda returns.
  auto unchanged = [&](const QByteArray& ABytes, int AResult) {
    auto fresh = std::make_unique<TKProject>();
    project.swap(fresh);
    const size_t records = project->m_Undo_List.size();
    const int32_t group = project->m_Undo_GroupIndex;
    EXPECT_EQ(project->ImportCaptions(Write(ABytes)), AResult);
    EXPECT_TRUE(project->Objects.empty());
    EXPECT_EQ(project->m_Undo_List.size(), records);
    EXPECT_EQ(project->m_Undo_GroupIndex, group);
    EXPECT_FALSE(project->Modified());
  };
  unchanged("Not a caption file", 1);
  unchanged("", 0);
  unchanged("1\n00:00:01,000 - 00:00:02,000\nx\n", 2);
  // A file that cannot be opened gives the same result, 1, as one whose first line does not fit.
  EXPECT_EQ(project->ImportCaptions(Home->File(QStringLiteral("missing.srt"))), 1);
  EXPECT_TRUE(project->Objects.empty());
}

TEST_F(CaptionsTest, CaptionsNearTheEndOfTheTimeRangeAndVeryShortOnesStillEndAfterTheyStart) {
  // Leaves 500 ms of room below the largest 32-bit time. The first caption still fits, but the
  // second starts at 1000 ms, so adding the playhead to it without a limit would overflow to a
  // negative time.
  project->SetTimePosition(std::numeric_limits<int32_t>::max() - 500);
  const QString file = Write("1\n00:00:00,000 --> 00:00:00,400\na\n\n2\n00:00:01,000 --> 99:00:00,000\nb\n");
  EXPECT_EQ(project->ImportCaptions(file), 0);
  ASSERT_EQ(Captions().size(), 2u);
  for (TKObject* c : Captions()) {
    EXPECT_GE(c->TimeStart(), 0);
    EXPECT_LE(c->TimeStart(), c->TimeEnd());
  }
  // The playhead has to come back exactly, even this close to the limit.
  EXPECT_EQ(project->TimePosition(), std::numeric_limits<int32_t>::max() - 500);

  // The end snaps to a frame and the start does not.
  for (const int32_t start : {1010, 1016, 1017, 1020, 1033}) {
    SCOPED_TRACE(start);
    auto fresh = std::make_unique<TKProject>();
    project.swap(fresh);
    // Start and end are the same time, the tightest case: if the end snapped down to an earlier
    // frame, it would fall before the start.
    const QString t = SubRipTime(start);
    ASSERT_EQ(project->ImportCaptions(Write(("1\n" + t + " --> " + t + "\nx\n").toUtf8())), 0);
    ASSERT_EQ(Captions().size(), 1u);
    EXPECT_EQ(Captions()[0]->TimeStart(), start);
    EXPECT_GE(Captions()[0]->TimeEnd(), start);
  }
}

TEST_F(CaptionsTest, AnExportWritesEveryCaptionByStartTimeAndShowsTheSummary) {
  // Added out of order and with overlapping spans: 2 to 7 s and 5 to 10 s. The export has to sort
  // by start time and write the overlap as it is.
  AddCaptionAt(10000, QStringLiteral("Ten"));
  AddCaptionAt(2000, QStringLiteral("Two\r\nlines"));
  project->SetTimePosition(4000);
  project->AddText();  // text that is no caption
  AddCaptionAt(5000, QStringLiteral("Five"));
  project->SetModified(false);
  const size_t records = project->m_Undo_List.size();
  const QString file = Home->File(QStringLiteral("out.srt"));

  EXPECT_TRUE(project->ExportCaptions(file));
  const QByteArray expected =
      "\xEF\xBB\xBF"
      "1\r\n00:00:02,000 --> 00:00:07,000\r\nTwo\r\nlines\r\n\r\n"
      "2\r\n00:00:05,000 --> 00:00:10,000\r\nFive\r\n\r\n"
      "3\r\n00:00:10,000 --> 00:00:15,000\r\nTen\r\n\r\n";
  EXPECT_EQ(ReadBytes(file), expected);
  EXPECT_EQ(summaries, QStringList{file});
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(project->Modified());  // the project is not changed
  EXPECT_EQ(project->m_Undo_List.size(), records);

  // Read back into a new project at 0: the same captions.
  auto fresh = std::make_unique<TKProject>();
  // The new project's playhead is at 0, so file times and object times agree without an offset.
  EXPECT_EQ(fresh->ImportCaptions(file), 0);
  ASSERT_EQ(fresh->Objects.size(), 3u);
  EXPECT_EQ(fresh->Objects[0]->TimeStart(), 2000);
  EXPECT_EQ(fresh->Objects[0]->TimeEnd(), 7000);
  EXPECT_EQ(TextOf(fresh->Objects[0].get()), QStringLiteral("Two\r\nlines"));
  EXPECT_EQ(TextOf(fresh->Objects[2].get()), QStringLiteral("Ten"));

  // A target that cannot be written keeps what it held, and no summary shows.
  summaries.clear();
  // Another caption makes the project differ from the file. If the failed export had replaced the
  // target, its content could no longer equal the expected bytes.
  AddCaptionAt(20000, QStringLiteral("More"));
  SetSafeFileFaultForTests(QStringLiteral("out.srt"), 5);
  EXPECT_FALSE(project->ExportCaptions(file));
  EXPECT_EQ(ReadBytes(file), expected);
  EXPECT_TRUE(summaries.isEmpty());
  // The fault is lifted first, so the next failure comes from the missing folder alone.
  SetSafeFileFaultForTests(QString(), 0);
  EXPECT_FALSE(project->ExportCaptions(Home->File(QStringLiteral("no/such/folder/out.srt"))));
  EXPECT_TRUE(summaries.isEmpty());
}

TEST_F(CaptionsTest, DeletingAllCaptionsIsOneStepAndLeavesNoReferenceBehind) {
  // Captions and shapes alternate, so deletion has to pick objects from between others and undo
  // has to restore the right order.
  TKObject* a = AddCaptionAt(1000, QStringLiteral("A"));
  project->AddShape();
  TKObject* b = AddCaptionAt(2000, QStringLiteral("B"));
  TKObject* shape = project->AddShape();
  // All three kinds of reference are set up to point at captions, and each must be cleared when
  // these go. The shape in the clipboard has to stay.
  AppClipboard.Objects = {a, shape, b};
  project->SelectedObject = b;
  project->MouseOverObject = a;
  project->SetModified(false);

  project->DeleteCaptions();
  EXPECT_TRUE(Captions().empty());
  EXPECT_EQ(project->Objects.size(), 2u);
  EXPECT_EQ(AppClipboard.Objects, QList<TKObject*>{shape});
  // With its object gone, the selection falls back to the project itself and not to null, while
  // the object under the mouse does become null.
  EXPECT_EQ(project->SelectedObject, project.get());
  EXPECT_EQ(project->MouseOverObject, nullptr);
  EXPECT_TRUE(project->Modified());

  project->History_Undo();  // both come back, in their order
  const std::vector<TKObject*> back = Captions();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(TextOf(back[0]), QStringLiteral("A"));
  EXPECT_EQ(TextOf(back[1]), QStringLiteral("B"));
  EXPECT_EQ(project->Objects.size(), 4u);

  // Without captions nothing is recorded.
  project->DeleteCaptions();
  // The captions restored by the undo have just been deleted again, which is a recorded change.
  // Clearing the flag here lets the next call, which finds none, be judged by itself.
  project->SetModified(false);
  const size_t records = project->m_Undo_List.size();
  project->DeleteCaptions();
  EXPECT_EQ(project->m_Undo_List.size(), records);
  EXPECT_FALSE(project->Modified());
}

// Instrumented builds run several times slower, so time limits are multiplied by this.
constexpr double SanitizerSlowdown = UnderSanitizer ? 5 : 1;

// ACount blocks of one line each, one a second from 0, each two seconds long.
QByteArray ManyBlocks(int ACount) {
  QByteArray out;
  for (int k = 0; k < ACount; ++k) {
    const QByteArray t = SubRipTime(k * 1000).toLatin1(), e = SubRipTime(k * 1000 + 2000).toLatin1();
    out += QByteArray::number(k + 1) + "\n" + t + " --> " + e + "\nLine " + QByteArray::number(k + 1) + "\n\n";
  }
  return out;
}

TEST_F(CaptionsTest, ManyBlocksImportInTimeInProportionToTheirNumber) {
  // Each caption used to look through all objects for its id and its track and to move all
  // objects to its start: 20,000 blocks took 14 s, 50,000 take two to four minutes.
  constexpr int Blocks = 50000;
  const QString file = Write(ManyBlocks(Blocks));
  // Processor time of this thread, not time on the clock, so other work on the machine does not
  // count against the limit.
  const double start = ThreadCpuSeconds();
  EXPECT_EQ(project->ImportCaptions(file), 0);
  EXPECT_LT(ThreadCpuSeconds() - start, 60 * SanitizerSlowdown);  // 5 to 15 s
  const std::vector<TKObject*> captions = Captions();
  ASSERT_EQ(captions.size(), size_t(Blocks));
  // The first two, the middle and the last caption stand for the rest; an id, a start or a text
  // that drifts along the way would show at the end.
  for (const int k : {0, 1, Blocks / 2, Blocks - 1}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(captions[size_t(k)]->ObjectId(), k + 1);
    EXPECT_EQ(captions[size_t(k)]->TimeStart(), k * 1000);
    EXPECT_EQ(TextOf(captions[size_t(k)]), QStringLiteral("Line %1").arg(k + 1));
  }
  // Each goes to the first track that its default span of five seconds finds free: the two
  // captions before it still run (or end) there.
  for (const size_t k : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(Blocks - 2), size_t(Blocks - 1)})
    EXPECT_EQ(captions[k]->Track(), int(k % 3)) << k;
}

TEST_F(CaptionsTest, AFilePastTheLimitsAddsNothingAndSaysWhy) {
  const size_t records = project->m_Undo_List.size();
  QString error;
  // The block past the limit stops reading at its number line.
  EXPECT_EQ(project->ImportCaptions(Write(ManyBlocks(limits::kMaxCaptionBlocks + 1)), &error),
            4 * limits::kMaxCaptionBlocks + 1);
  EXPECT_EQ(error, QStringLiteral("The file holds more than 100,000 captions."));
  // Unlike a file that stops at a malformed line, one that passes a limit adds none of the blocks
  // read before it.
  EXPECT_TRUE(Captions().empty());
  EXPECT_EQ(project->m_Undo_List.size(), records);
  EXPECT_FALSE(project->Modified());

  // A file larger than any caption file is refused before it is read.
  const QString big = Home->File(QStringLiteral("big.srt"));
  {
    QFile f(big);
    // The inner scope closes the file before the import opens it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(limits::kMaxCaptionFileBytes + 1));  // sparse: nothing is written
  }
  EXPECT_EQ(project->ImportCaptions(big, &error), 1);
  EXPECT_EQ(error, QStringLiteral("The file is larger than 64 MB, more than any caption file holds."));
  EXPECT_TRUE(Captions().empty());

  // One block of a million lines, each kept in a list and joined, took gigabytes and minutes at
  // 30 million: the caption's text is counted as its lines are read.
  QByteArray block = "1\r\n00:00:01,000 --> 00:00:02,000\r\n";
  for (int i = 0; i < 1000000; ++i) block += "a\n";
  const QString tall = Write(block);
  // Starts at a value no import returns, so a call that never ran could not pass for a result.
  int line = -1;
  const long peakKB = PeakGrowthKB([&] { line = project->ImportCaptions(tall, &error); });
  // 6,667 lines of one letter and their line breaks fit the longest text.
  EXPECT_EQ(line, 2 + 6667 + 1);
  EXPECT_EQ(error, QStringLiteral("The caption at line 6,670 is longer than 20,000 characters."));
  EXPECT_TRUE(Captions().empty());
  // The file and its text; a list of its lines took some 60 MB more.
  EXPECT_LT(peakKB, (UnderSanitizer ? 60 : 20) * 1024) << peakKB << " kB";

  // Within the limits the message stays empty.
  EXPECT_EQ(project->ImportCaptions(Write(ManyBlocks(3)), &error), 0);
  EXPECT_EQ(error, QString());
  EXPECT_EQ(Captions().size(), 3u);
}

}  // namespace
