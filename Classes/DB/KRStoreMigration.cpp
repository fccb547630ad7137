#include "Classes/DB/KRStoreMigration.h"

#include "Classes/DB/KRCacheManager.h"
#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRInfo.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/shell/helpers/KRLogger.h"

#include <QStringList>

namespace {

const char* const kCreateFavorite =
    "CREATE TABLE `favorite` (`id` INTEGER PRIMARY KEY  NOT NULL ,`status` INTEGER,`date` INTEGER DEFAULT (null) "
    ",`last_update_timestamp` INTEGER DEFAULT (null) ,`desc` TEXT DEFAULT '' ,`type` INTEGER,`create_timestamp` "
    "INTEGER DEFAULT (null) ,`owner_user_id` INTEGER)";
const char* const kCreateBird =
    "CREATE TABLE `bird` (`id` INTEGER PRIMARY KEY AUTOINCREMENT  NOT NULL UNIQUE , `type` INTEGER,`create_timestamp` "
    "INTEGER, `is_read` INTEGER DEFAULT 0, `content` TEXT, `msg_to_id` INTEGER, `msg_content_id` INTEGER)";
// A store that a failed upgrade left half way may have the table already.
const char* const kCreatePluginIfMissing =
    "CREATE  TABLE IF NOT EXISTS `plugin` (`id` INTEGER PRIMARY KEY  NOT NULL  UNIQUE , `title` TEXT, `icon` TEXT, "
    "`url` TEXT, "
    "`is_new` INTEGER, `extension` TEXT)";

// Runs the statements in order and stops at the first that fails.
bool runAll(fnd::SqliteDatabase& db, std::initializer_list<const char*> statements) {
  for (const char* sql : statements) {
    if (!db.executeUpdate(QString::fromUtf8(sql))) {
      KRLOG(4, "DB", QStringLiteral("%1 update failed \n %2"), QString::fromUtf8(sql), db.lastErrorMessage());
      return false;
    }
  }
  return true;
}

QList<qint64> versionParts(const QString& version) {
  QList<qint64> parts;
  for (const QString& piece : version.trimmed().split(QLatin1Char('.'))) {
    parts << piece.trimmed().toLongLong();
  }
  while (parts.size() > 1 && parts.last() == 0) {
    parts.removeLast();
  }
  return parts;
}

}  // namespace

KRStoreMigration::KRStoreMigration(KRStoreEngine& engine, QString appVersion)
    : engine_(engine), appVersion_(std::move(appVersion)) {}

int KRStoreMigration::compareVersions(const QString& a, const QString& b) {
  const QList<qint64> x = versionParts(a);
  const QList<qint64> y = versionParts(b);
  for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
    const qint64 l = i < x.size() ? x[i] : 0;
    const qint64 r = i < y.size() ? y[i] : 0;
    if (l != r) {
      return l < r ? -1 : 1;
    }
  }
  return 0;
}

int KRStoreMigration::compareVersions(const QJsonValue& stored, const QString& other) {
  if (!stored.isString()) {
    return 0;
  }
  return compareVersions(stored.toString(), other);
}

bool KRStoreMigration::run() {
  const auto info = engine_.selectOneModel<KRInfo>(KRStoreCatalogue::infoRow());
  if (!info) {
    return false;
  }
  // On its own: the versioned steps neither need it nor wait for it.
  (void)addMissingDraftColumns();
  const QJsonValue stored = info->version();
  // 3.2 keeps no version of its own: whatever it did, the later steps compare against the version read here.
  if (compareVersions(stored, QStringLiteral("3.2")) < 0) {
    step32();
  }
  if (compareVersions(stored, QStringLiteral("3.3")) < 0 && !step33()) {
    return false;
  }
  if (compareVersions(stored, QStringLiteral("3.5")) < 0 && !step35()) {
    return false;
  }
  if (compareVersions(stored, appVersion_) < 0) {
    return setVersion(appVersion_);
  }
  return true;
}

bool KRStoreMigration::step32() {
  const bool committed = engine_.inTransaction([](fnd::SqliteDatabase& db) {
    return runAll(
        db, {"ALTER TABLE `favorite` RENAME TO `oXHFcGcd04oXHFcGcd04_favorite`", kCreateFavorite,
             "INSERT INTO `favorite` SELECT * FROM `oXHFcGcd04oXHFcGcd04_favorite`",
             "DROP TABLE `oXHFcGcd04oXHFcGcd04_favorite`", "UPDATE `info` SET `version` = '3.2' WHERE  `id` = 1"});
  });
  if (committed) {
    engine_.deleteModel<KRMessage>();
    engine_.deleteModel<OMBird>();
  }
  // The list caches were written by the older layout either way.
  KRCacheManager::shareManager()->clearDisk();
  return committed;
}

bool KRStoreMigration::step33() {
  // The column comes first and on its own: whatever happens after, note writes keep working.
  engine_.inTransaction([](fnd::SqliteDatabase& db) {
    // Fails harmlessly when the column is already there.
    db.executeUpdate(QStringLiteral("ALTER TABLE `note` ADD COLUMN `content` TEXT"));
    return true;
  });

  // Pages of 1000 keep the memory bounded on large stores; a select that fails is not taken for the end.
  const bool filled = engine_.inTransaction([this](fnd::SqliteDatabase& db) {
    qint64 lastId = 0;
    for (;;) {
      bool failed = false;
      const auto page = engine_.selectModel<KRNote>(db, KRStoreCatalogue::notesAfterId(lastId), &failed);
      if (failed) {
        return false;
      }
      if (!page) {
        return true;
      }
      for (const auto& row : *page) {
        row->setContent(KRRestNote(*row).text());
        if (!engine_.updateModel(db, *row)) {
          return false;
        }
      }
      lastId = page->back()->id().toInteger();
    }
  });
  if (!filled) {
    return false;
  }
  // The old community rows are not carried over; the version moves with the new table.
  return engine_.inTransaction([](fnd::SqliteDatabase& db) {
    return runAll(db, {"ALTER TABLE `bird` RENAME TO `oXHFcGcd04oXHFcGcd04_bird`", kCreateBird,
                       "DROP TABLE `oXHFcGcd04oXHFcGcd04_bird`", "UPDATE `info` SET `version` = '3.3' WHERE `id` = 1"});
  });
}

bool KRStoreMigration::step35() {
  return engine_.inTransaction([this](fnd::SqliteDatabase& db) {
    return runAll(db, {kCreatePluginIfMissing, "UPDATE `info` SET `version` = '3.5' WHERE `id` = 1"}) &&
           engine_.deleteModel<KRMessage>(db, KRStoreCatalogue::messagesOfTypeToDelete(0));
  });
}

bool KRStoreMigration::addMissingDraftColumns() {
  struct Column {
    const char* name;
    const char* type;
  };
  static constexpr Column kColumns[] = {{"mood", "INTEGER"}, {"location", "TEXT"}, {"location_name", "TEXT"}, {"sending", "INTEGER"}};
  return engine_.inTransaction([](fnd::SqliteDatabase& db) {
    auto rows = db.executeQuery(QStringLiteral("SELECT `name` FROM pragma_table_info('draft')"));
    if (!rows) {
      KRLOG(4, "DB", QStringLiteral("%1"), db.lastErrorMessage());
      return false;
    }
    QStringList present;
    while (rows->next()) {
      present << rows->value(0).toString();
    }
    const bool readAll = !rows->hasError();
    rows->close();
    if (!readAll) {
      return false;
    }
    for (const Column& column : kColumns) {
      const QString name = QString::fromLatin1(column.name);
      if (present.contains(name)) {
        continue;
      }
      const QString sql =
          QStringLiteral("ALTER TABLE `draft` ADD COLUMN `%1` %2").arg(name, QString::fromLatin1(column.type));
      if (!db.executeUpdate(sql)) {
        KRLOG(4, "DB", QStringLiteral("%1 update failed \n %2"), sql, db.lastErrorMessage());
        return false;
      }
    }
    return true;
  });
}

bool KRStoreMigration::setVersion(const QString& version) {
  // Only the version changes: the synchronisation position stays.
  auto info = std::make_shared<KRInfo>();
  info->setId(1);
  info->setVersion(version);
  return engine_.updateModel(info);
}
