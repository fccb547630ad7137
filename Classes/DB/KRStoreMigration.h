#pragma once

#include "Platform/Foundation/SqliteDatabaseQueue.h"

#include <QJsonValue>
#include <QString>

// The versioned upgrade of an account's store. Each step runs in one transaction and is rolled back whole
// when any of its statements fails; a store whose version is newer than a step never runs it again.
class KRStoreMigration final {
 public:
  KRStoreMigration(fnd::SqliteDatabaseQueue& queue, QString appVersion);

  // Compares dotted versions number by number ("3.10" comes after "3.9"; "3.2" equals "3.2.0"). A version
  // that is missing or not a text compares as equal to anything, so it counts as current.
  [[nodiscard]] static int compareVersions(const QJsonValue& stored, const QString& other);
  [[nodiscard]] static int compareVersions(const QString& a, const QString& b);

  void run();

 private:
  bool step32();
  bool step33();
  bool step35();
  bool setVersion(const QString& version);

  fnd::SqliteDatabaseQueue& queue_;
  QString appVersion_;
};
