/*
 * Exercises the platform layer against real files, processes and locks: the registry kept in a
 * store file, the quick part laid over it, a mutex between processes, the check for open files and
 * the desktop opener. The registry tests write through one TRegistry and read through another, or
 * compare the raw bytes on disk, so a value remembered by the writer cannot pass for a stored one.
 * Several tests put a broken state on disk first, then check both what a reader sees and what the
 * next write leaves behind. The opener tests change PATH and the opener, which the whole process
 * shares, and their fixture puts both back.
 */
#include "TestSupport.h"
#include "platform/FileInUse.h"
#include "platform/NamedMutex.h"
#include "platform/Opener.h"
#include "platform/Registry.h"
#include "platform/RegistryStore.h"
#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QLockFile>
#include <functional>
#include <tuple>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class RegistryTest : public TTempHomeTest {};

TEST_F(RegistryTest, ValuesKeepTheirTypesAndAreSeenByAFreshReaderAtOnce) {
  TRegistry w;
  // Without the create flag a missing key does not open; the same call with it makes the key. The
  // backslashes at both ends here and the forward slash used by the reader below name the same
  // key.
  ASSERT_FALSE(w.OpenKey(QStringLiteral("\\Software\\Orlendra\\"), false));
  ASSERT_TRUE(w.OpenKey(QStringLiteral("\\Software\\Orlendra\\"), true));
  // The length is given because the data starts with a zero byte: taken as a C string it would be
  // empty, and the test would prove nothing about zero, 0xff or line breaks.
  const QByteArray bytes("\x00\x01\xff\n\t", 5);
  ASSERT_TRUE(w.WriteBinaryData(QStringLiteral("Data"), bytes));
  ASSERT_TRUE(w.WriteString(QStringLiteral("VersionS"), QStringLiteral("2022 (Build 1.2) é")));
  ASSERT_TRUE(w.WriteInteger(QStringLiteral("Count"), -7));

  // The writer is still open, so the values must be in reach of others without it being closed or
  // destroyed first.
  TRegistry r;
  ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("Software/Orlendra")));
  QByteArray data;
  QString text;
  int n = 0;
  EXPECT_TRUE(r.ReadBinaryData(QStringLiteral("Data"), data));
  EXPECT_EQ(data, bytes);
  EXPECT_TRUE(r.ReadString(QStringLiteral("VersionS"), text));
  EXPECT_EQ(text, QStringLiteral("2022 (Build 1.2) é"));
  EXPECT_TRUE(r.ReadInteger(QStringLiteral("Count"), n));
  EXPECT_EQ(n, -7);
  // A value of another type is not read as this one.
  EXPECT_FALSE(r.ReadBinaryData(QStringLiteral("VersionS"), data));
  EXPECT_EQ(r.GetDataType(QStringLiteral("Data")), rdBinary);
  EXPECT_EQ(r.GetDataType(QStringLiteral("Missing")), rdUnknown);
  EXPECT_FALSE(r.WriteString(QStringLiteral("X"), QStringLiteral("read-only")));
  QStringList names = r.GetValueNames();
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("Count"), QStringLiteral("Data"), QStringLiteral("VersionS")}));

  // Sub-keys are keys of their own.
  EXPECT_FALSE(r.OpenKeyReadOnly(QStringLiteral("Software\\Orlendra\\GoogleTTS")));
  // The machine root exists for reading, yet a key cannot be created under it.
  EXPECT_TRUE(TRegistry(HKEY_LOCAL_MACHINE).KeyExists(QString()));
  EXPECT_FALSE(TRegistry(HKEY_LOCAL_MACHINE).OpenKey(QStringLiteral("Software\\Orlendra"), true));
}

TEST_F(RegistryTest, AFailedWriteLeavesThePreviousContentsWhole) {
  TRegistry w;
  ASSERT_TRUE(w.OpenKey(QStringLiteral("Software\\Orlendra"), true));
  ASSERT_TRUE(w.WriteBinaryData(QStringLiteral("Data"), QByteArray(14900, 'a')));
  const QByteArray before = ReadBytes(TRegistry::StorageFile(HKEY_CURRENT_USER));

  // The value is far longer than 100 bytes, so the write is bound to break off partway.
  SetSafeFileFaultForTests(QStringLiteral("registry.conf"), 100);  // the disk fills up mid-write
  EXPECT_FALSE(w.WriteBinaryData(QStringLiteral("Data"), QByteArray(14900, 'b')));
  // The fault is set through a free function and belongs to no registry object, so it has to be
  // lifted here or it could hit later writes.
  SetSafeFileFaultForTests(QString(), 0);

  EXPECT_EQ(ReadBytes(TRegistry::StorageFile(HKEY_CURRENT_USER)), before);
  QByteArray data;
  TRegistry r;
  ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("Software\\Orlendra")));
  ASSERT_TRUE(r.ReadBinaryData(QStringLiteral("Data"), data));
  EXPECT_EQ(data, QByteArray(14900, 'a'));
  // No temporary file is left behind.
  EXPECT_EQ(QDir(QFileInfo(TRegistry::StorageFile(HKEY_CURRENT_USER)).path()).entryList(QDir::Files),
            QStringList{QStringLiteral("registry.conf")});
}

TEST_F(RegistryTest, ADamagedFileReadsAsEmptyAndIsKeptAsideBeforeItIsReplaced) {
  const QString file = TRegistry::StorageFile(HKEY_CURRENT_USER);
  // Nothing has been written through the registry yet, so the folder of the store may not exist.
  QDir().mkpath(QFileInfo(file).path());
  ASSERT_TRUE(WriteBytes(file, "garbage\x01\x02"));
  TRegistry r;
  EXPECT_FALSE(r.OpenKeyReadOnly(QStringLiteral("Software\\Orlendra")));
  // Opening with the create flag works on the damaged store as on an empty one; the write that
  // follows moves the old bytes to the .damaged file.
  ASSERT_TRUE(r.OpenKey(QStringLiteral("Software\\Orlendra"), true));
  ASSERT_TRUE(r.WriteString(QStringLiteral("A"), QStringLiteral("b")));
  EXPECT_EQ(ReadBytes(file + QStringLiteral(".damaged")), QByteArray("garbage\x01\x02"));
}

TEST_F(RegistryTest, AQuickPartIsReadOverItsValueUntilTheStoreIsWrittenWhole) {
  const QString key = QStringLiteral("Software\\Orlendra");
  const QString file = TRegistry::StorageFile(HKEY_CURRENT_USER);
  // Opens a fresh TRegistry on every call, so the result comes from the disk and not from the
  // writer below. If the key does not open, the result is empty.
  const auto read = [&](const QString& AName) {
    TRegistry r;
    QByteArray data;
    if (r.OpenKeyReadOnly(key)) r.ReadBinaryData(AName, data);
    return data;
  };
  // Nothing to write over yet.
  EXPECT_FALSE(TRegistry::WriteBinaryPart(HKEY_CURRENT_USER, key, QStringLiteral("Data"), 0, "x"));
  TRegistry w;
  ASSERT_TRUE(w.OpenKey(key, true));
  ASSERT_TRUE(w.WriteBinaryData(QStringLiteral("Data"), QByteArray(16, 'a')));
  ASSERT_TRUE(w.WriteString(QStringLiteral("Text"), QStringLiteral("t")));
  // Kept to show further down that writing a part leaves the main store file untouched.
  const QByteArray store = ReadBytes(file);

  // Parts do not add up. The first would give aaaaXYZ and nine more a; the second replaces it, so
  // bytes 4 to 6 read as a again and just the last four are 1234.
  ASSERT_TRUE(TRegistry::WriteBinaryPart(HKEY_CURRENT_USER, key, QStringLiteral("Data"), 4, "XYZ"));
  ASSERT_TRUE(TRegistry::WriteBinaryPart(HKEY_CURRENT_USER, key, QStringLiteral("Data"), 12, "1234"));
  EXPECT_EQ(read(QStringLiteral("Data")), QByteArray("aaaaaaaaaaaa1234"));  // the last part counts
  EXPECT_EQ(ReadBytes(file), store);
  // A part must lie inside an existing binary value. With 16 bytes stored, offset 12 and four
  // bytes end exactly at 16 and fit, while offset 13 would end at 17 and is refused; so are a text
  // value, a missing one and a negative offset.
  for (const auto& [name, offset, data] : {std::tuple{"Data", 13, "1234"}, std::tuple{"Text", 0, "x"},
                                           std::tuple{"Missing", 0, "x"}, std::tuple{"Data", -1, "x"}}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(TRegistry::WriteBinaryPart(HKEY_CURRENT_USER, key, QLatin1String(name), offset, data));
  }

  // A part whose bytes were damaged is not laid over the value.
  QByteArray part = ReadBytes(file + QStringLiteral(".part"));
  // One bit changes and the length stays the same, so the part has to be rejected by its contents,
  // not its size.
  part[part.size() - 9] = char(part[part.size() - 9] ^ 1);
  ASSERT_TRUE(WriteBytes(file + QStringLiteral(".part"), part));
  EXPECT_EQ(read(QStringLiteral("Data")), QByteArray(16, 'a'));

  // Writing any value takes the part in and empties it.
  ASSERT_TRUE(TRegistry::WriteBinaryPart(HKEY_CURRENT_USER, key, QStringLiteral("Data"), 0, "Q"));
  // The value written is Count, yet the pending part of Data must go into the store as well: Q at
  // offset 0 replaces the first of the 16 bytes.
  ASSERT_TRUE(w.WriteInteger(QStringLiteral("Count"), 2));
  EXPECT_EQ(ReadBytes(file + QStringLiteral(".part")), QByteArray());
  EXPECT_EQ(read(QStringLiteral("Data")), QByteArray("Q") + QByteArray(15, 'a'));
  // Finding the base64 text in the store file itself shows that the merged value is there and no
  // longer depends on the part.
  EXPECT_NE(ReadBytes(file).indexOf(QByteArray("Q" + QByteArray(15, 'a')).toBase64()), -1);
}

TEST_F(RegistryTest, AStoreThatIsNoFileOrPastTheCapReadsAsDamagedWithoutReadingOn) {
  // size() is 0 for a device, a pipe or a folder: the cap must come from the read. A link to
  // /dev/zero used to be read until the memory ran out.
  const QString file = TRegistry::StorageFile(HKEY_CURRENT_USER);
  const QString aside = file + QStringLiteral(".damaged");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
  struct TCase {
    const char* Name;
    std::function<bool()> Make;
    std::function<bool()> KeptAside;  // the damaged store as it was, beside the new one
  };
  // The leading bytes come on top of a full cap of filler, so the file is too long whatever a
  // reader makes of its contents.
  const QByteArray large = QByteArray("ORLREG1\n") + QByteArray(MaxRegistryStoreBytes, 'x');
  const std::vector<TCase> cases = {
      {"a link to /dev/zero", [&] { return QFile::link(QStringLiteral("/dev/zero"), file); },
       [&] { return QFileInfo(aside).symLinkTarget() == QStringLiteral("/dev/zero"); }},
      {"a pipe without a writer", [&] { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; },
       [&] {
         struct stat st {};
         // Looks at the type without opening the pipe, since opening one for reading without a
         // writer would block.
         return ::lstat(QFile::encodeName(aside).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
       }},
      {"a folder", [&] { return QDir().mkdir(file); }, [&] { return QFileInfo(aside).isDir(); }},
      {"one byte past the cap", [&] { return WriteBytes(file, large); }, [&] { return ReadBytes(aside) == large; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The kept store may be a link, a pipe, a file or a folder, and QFile::remove does not delete
    // folders, hence both calls. The store's own name must be free too, because link, mkfifo and
    // mkdir fail on an existing one.
    QFile::remove(aside);
    QDir(aside).removeRecursively();
    QFile::remove(file);
    ASSERT_TRUE(c.Make());
    // Starts as true so that the check below passes only if the open really ran and failed.
    bool opened = true;
    const long peakKB = PeakGrowthKB([&] {
      TRegistry r;
      opened = r.OpenKeyReadOnly(QStringLiteral("Software\\Orlendra"));
      EXPECT_FALSE(TRegistry::WriteBinaryPart(HKEY_CURRENT_USER, QStringLiteral("Software\\Orlendra"),
                                              QStringLiteral("Data"), 0, "x"));
    });
    EXPECT_FALSE(opened);
    // The cap and a copy of what was read, and the address checker's share of them.
    EXPECT_LT(peakKB, (UnderSanitizer ? 6 : 3) * MaxRegistryStoreBytes / 1024) << peakKB << " kB";
    // A write puts a whole store in its place and keeps the damaged one aside.
    TRegistry w;
    ASSERT_TRUE(w.OpenKey(QStringLiteral("Software\\Orlendra"), true));
    ASSERT_TRUE(w.WriteString(QStringLiteral("A"), QStringLiteral("b")));
    EXPECT_TRUE(c.KeptAside());
    QString value;
    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("Software\\Orlendra")));
    EXPECT_TRUE(r.ReadString(QStringLiteral("A"), value));
    EXPECT_EQ(value, QStringLiteral("b"));
  }
}

class NamedMutexTest : public TTempHomeTest {};

TEST_F(NamedMutexTest, OnlyOneHolderAndADeadOwnersLockIsTakenOver) {
  TNamedMutex first(QStringLiteral("Orlendra_Mutex"));
  ASSERT_TRUE(first.Create());
  TNamedMutex second(QStringLiteral("Orlendra_Mutex"));
  EXPECT_FALSE(second.Create());
  first.Release();
  // The object whose Create failed can try again once the holder has released the name.
  EXPECT_TRUE(second.Create());
  second.Release();

  // A process that took the lock and died without releasing it.
  const QString name = TNamedMutex::Folder() + QStringLiteral("/Orlendra_Mutex");
  const pid_t child = fork();
  if (child == 0) {
    QLockFile lock(name);
    // _exit skips the destructor of the lock, which would unlock and remove the file, and also the
    // exit handlers inherited from the test process. The status tells the parent whether the lock
    // was taken.
    _exit(lock.tryLock(0) ? 0 : 1);  // no unlock: the file stays
  }
  int status = 0;
  // Also reaps the child: until then its process id still exists, and the owner of the lock could
  // pass for alive.
  waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(QFile::exists(name));
  TNamedMutex third(QStringLiteral("Orlendra_Mutex"));
  EXPECT_TRUE(third.Create());
}

TEST_F(RegistryTest, FilesHeldOpenAreSeenAsInUse) {
  const QString name = Home->File(QStringLiteral("held.bin"));
  ASSERT_TRUE(WriteBytes(name, "x"));
  EXPECT_FALSE(IsFileOpenByAnyProcess(name));
  {
    // The holder is the test process itself, so its own open handles count. Leaving the block
    // closes the file.
    QFile held(name);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_TRUE(IsFileOpenByAnyProcess(name));
  }
  EXPECT_FALSE(IsFileOpenByAnyProcess(name));
  EXPECT_FALSE(IsFileOpenByAnyProcess(Home->File(QStringLiteral("missing"))));
}

// The desktop's opener runs xdg-open with the file and hears from its exit status whether a program
// took the file; here xdg-open is a script of the test's.
class DesktopOpenerTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    SavedPath = qgetenv("PATH");
    Bin = Home->File(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(Bin));
    SetOpener(nullptr);
  }
  void TearDown() override {
    SetOpener(&RecordingOpener());
    // Needed here too, because a failed assertion can leave a test while PATH still points at the
    // script's folder.
    qputenv("PATH", SavedPath);
    TTempHomeTest::TearDown();
  }
  // An xdg-open that writes its argument beside itself and ends with AStatus.
  void FakeXdgOpen(int AStatus) {
    // The script runs with PATH reduced to its own folder, so it relies on the shell's built-in
    // printf. That adds no line break, and the written argument can be compared byte for byte.
    const QString script = Bin + QStringLiteral("/xdg-open");
    ASSERT_TRUE(WriteBytes(script, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"%1/asked\"\nexit %2\n")
                                       .arg(Bin)
                                       .arg(AStatus)
                                       .toUtf8()));
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
  QByteArray SavedPath;
  QString Bin;
};

TEST_F(DesktopOpenerTest, NoProgramForTheFileOrNoXdgOpenIsReportedAndAProgramThatTookItIsNot) {
  // The blank, the quotes and the dollar sign would be split or changed if the name went through a
  // shell unquoted; it has to arrive as one argument.
  const QString file = Home->File(QStringLiteral("clip 'one' $x.mp4"));
  ASSERT_TRUE(WriteBytes(file, "video"));
  const struct {
    const char* Name;
    int Status;  // of xdg-open; -1: there is none
    bool Failed;
  } cases[] = {{"no program for the file", 3, true}, {"a program took it", 0, false}, {"no xdg-open", -1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(Bin + QStringLiteral("/xdg-open"));
    // A leftover from the previous case would end the wait below before this case's script has
    // run.
    QFile::remove(Bin + QStringLiteral("/asked"));
    if (c.Status >= 0) FakeXdgOpen(c.Status);
    // PATH holds nothing but this folder, so an xdg-open installed on the system cannot be found
    // in the case that has none.
    qputenv("PATH", Bin.toLocal8Bit());
    int failed = 0;
    // The call returns true even when there is no xdg-open; failure is reported through the
    // callback. That writes to a local of this round, so the waits below must finish before the
    // round ends.
    ASSERT_TRUE(Opener().OpenFile(file, [&] { ++failed; }));
    qputenv("PATH", SavedPath);
    if (c.Status >= 0) {
      // the script has run once it has written; its end reaches the opener through the event
      // loop, which then lets the process go
      ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        // Deferred deletions are sent by hand because processEvents alone may leave them pending
        // when no event loop is running, and the wait would then keep finding the process object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QFile::exists(Bin + QStringLiteral("/asked")) &&
               QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
      }));
      EXPECT_EQ(ReadBytes(Bin + QStringLiteral("/asked")), file.toUtf8());
    } else {
      ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return failed > 0;
      }));
    }
    // One more turn of the loop lets a late or repeated report arrive before the count is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(failed, c.Failed ? 1 : 0);
  }
}
