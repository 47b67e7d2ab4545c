#pragma once
// Reading a whole small file (settings, secrets, a caption file) with a cap that the read itself
// enforces. A file's size() says nothing for a device, a pipe or /proc: a settings file linked to
// /dev/zero has size 0 and never ends. Only regular files are read, opened without waiting (a
// FIFO with no writer would block the open), and never more than the cap plus one byte.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

enum class TCappedRead {
  Read,        // the whole file is in the bytes
  Missing,     // no such file, or it cannot be opened
  NotRegular,  // a device, a pipe, a folder or a socket: nothing is read
  TooLarge,    // more than the cap: the bytes are empty
  Failed       // a read error
};

struct TCappedReadOptions {
  bool FollowLinks = true;  // false: a symbolic link counts as missing
};

TCappedRead ReadCappedFile(const QString& AFileName, qint64 AMaxBytes, QByteArray& ABytes,
                           TCappedReadOptions AOptions = {});
