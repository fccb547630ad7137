#pragma once

#include <QJsonValue>
#include <QString>

class KRStoreEngine;

// The versioned upgrade of an account's store, through the engine's own operations. A step's version is
// written only in the step's last transaction, together with its last change; a step that fails leaves the
// store at the version before it, no later step runs, and the next start tries again from there.
class KRStoreMigration final {
 public:
  KRStoreMigration(KRStoreEngine& engine, QString appVersion);

  // Compares dotted versions number by number ("3.10" comes after "3.9"; "3.2" equals "3.2.0"). A version
  // that is missing or not a text compares as equal to anything, so it counts as current.
  [[nodiscard]] static int compareVersions(const QJsonValue& stored, const QString& other);
  [[nodiscard]] static int compareVersions(const QString& a, const QString& b);

  // True when the store ends at the program's version (or was current already).
  bool run();

  // Gives the draft table the columns a failed post needs to keep its mood and place. Stores made before they
  // existed carry any version, the current one included, so this is no versioned step: it runs on every start
  // and adds only what is missing. False when a column could not be added.
  bool addMissingDraftColumns();

 private:
  bool step32();
  bool step33();
  bool step35();
  bool setVersion(const QString& version);

  KRStoreEngine& engine_;
  QString appVersion_;
};
