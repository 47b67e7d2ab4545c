#pragma once
// Where credentials are kept between runs: the Secret Service of the desktop session (one item per
// value, found by its group and name), or, where no Secret Service answers, a file in the user's
// config folder that only the user can read. A locked keyring counts as holding nothing, and no
// operation ever asks the user to unlock it. Values are never written anywhere else.

#include <QByteArray>
#include <QString>
#include <memory>

class TSecretStore {
public:
  virtual ~TSecretStore() = default;
  // False when the value is absent or cannot be read now (a locked keyring).
  virtual bool Read(const QString& AGroup, const QString& AName, QByteArray& AValue) = 0;
  // False when the value could not be stored (a locked keyring, a failed write).
  virtual bool Write(const QString& AGroup, const QString& AName, const QByteArray& AValue) = 0;
};

// The Secret Service, or nullptr when none answers on the session bus or it has no default keyring.
std::unique_ptr<TSecretStore> OpenSecretService();
// The owner-only file (mode 0600) AFileName.
std::unique_ptr<TSecretStore> OpenSecretFile(const QString& AFileName);
// The file used where no Secret Service answers: "secrets" in the program's config folder.
QString SecretFileName();
// The Secret Service when one answers, else the file.
std::unique_ptr<TSecretStore> OpenSecretStore();
