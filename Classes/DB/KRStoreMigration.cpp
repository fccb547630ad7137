#include "Classes/DB/KRStoreMigration.h"

#include "Classes/DB/KRCacheManager.h"
#include "Classes/DB/KRStoreNoteText.h"
#include "Classes/shell/KRLogger.h"

#include <QStringList>

#include <vector>

namespace {

const char* const kCreateFavorite =
    "CREATE TABLE `favorite` (`id` INTEGER PRIMARY KEY  NOT NULL ,`status` INTEGER,`date` INTEGER DEFAULT (null) "
    ",`last_update_timestamp` INTEGER DEFAULT (null) ,`desc` TEXT DEFAULT '' ,`type` INTEGER,`create_timestamp` "
    "INTEGER DEFAULT (null) ,`owner_user_id` INTEGER)";
const char* const kCreateBird =
    "CREATE TABLE `bird` (`id` INTEGER PRIMARY KEY AUTOINCREMENT  NOT NULL UNIQUE , `type` INTEGER,`create_timestamp` "
    "INTEGER, `is_read` INTEGER DEFAULT 0, `content` TEXT, `msg_to_id` INTEGER, `msg_content_id` INTEGER)";
const char* const kCreatePlugin =
    "CREATE  TABLE `plugin` (`id` INTEGER PRIMARY KEY  NOT NULL  UNIQUE , `title` TEXT, `icon` TEXT, `url` TEXT, "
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

bool tableExists(fnd::SqliteDatabase& db, const QString& table) {
  auto rs =
      db.executeQuery(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"), {table});
  return rs && rs->next() && rs->int64Value(0) > 0;
}

}  // namespace

KRStoreMigration::KRStoreMigration(fnd::SqliteDatabaseQueue& queue, QString appVersion)
    : queue_(queue), appVersion_(std::move(appVersion)) {}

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

void KRStoreMigration::run() {
  QJsonValue stored(QJsonValue::Undefined);
  const bool ran = queue_.inDatabase([&](fnd::SqliteDatabase& db) {
    auto rs = db.executeQuery(QStringLiteral("select version from info where id = 1"));
    if (rs && rs->next()) {
      stored = rs->value(0).toJson();
    }
  });
  if (!ran || stored.isUndefined()) {
    return;
  }
  bool schemaComplete = true;
  if (compareVersions(stored, QStringLiteral("3.2")) < 0) {
    step32();
  }
  if (compareVersions(stored, QStringLiteral("3.3")) < 0) {
    if (step33()) {
      stored = QStringLiteral("3.3");
    } else {
      schemaComplete = false;
    }
  }
  if (compareVersions(stored, QStringLiteral("3.5")) < 0) {
    if (step35()) {
      stored = QStringLiteral("3.5");
    } else {
      schemaComplete = false;
    }
  }
  // A step that did not take stays due: the store keeps its version so the next start tries again.
  if (schemaComplete && compareVersions(stored, appVersion_) < 0) {
    setVersion(appVersion_);
  }
}

bool KRStoreMigration::step32() {
  const bool committed = queue_.inTransaction([](fnd::SqliteDatabase& db, bool& rollback) {
    rollback = !runAll(
        db, {"ALTER TABLE `favorite` RENAME TO `oXHFcGcd04oXHFcGcd04_favorite`", kCreateFavorite,
             "INSERT INTO `favorite` SELECT * FROM `oXHFcGcd04oXHFcGcd04_favorite`",
             "DROP TABLE `oXHFcGcd04oXHFcGcd04_favorite`", "UPDATE `info` SET `version` = '3.2' WHERE  `id` = 1",
             "delete from message ", "delete from bird "});
  });
  // The list caches were written by the older layout either way.
  KRCacheManager::shareManager()->clearDisk();
  return committed;
}

bool KRStoreMigration::step33() {
  return queue_.inTransaction([](fnd::SqliteDatabase& db, bool& rollback) {
    // Fails harmlessly when the column is already there.
    db.executeUpdate(QStringLiteral("ALTER TABLE `note` ADD COLUMN `content` TEXT"));

    // Pages of 1000 keep the memory bounded on large stores.
    qint64 lastId = 0;
    for (;;) {
      struct Page {
        qint64 id;
        QString text;
        bool hasText;
      };
      std::vector<Page> page;
      auto rs = db.executeQuery(
          QStringLiteral("select id, resource_type, resource from note where id > ? order by id asc limit 1000"),
          {lastId});
      if (!rs) {
        rollback = true;
        return;
      }
      while (rs->next()) {
        const auto text = KRStoreNoteText::textOfRow(rs->value(1).toJson(), rs->value(2).toJson());
        page.push_back({rs->int64Value(0), text.value_or(QString()), text.has_value()});
      }
      rs.reset();
      if (page.empty()) {
        break;
      }
      for (const Page& p : page) {
        const fnd::SqliteValue value = p.hasText ? fnd::SqliteValue(p.text) : fnd::SqliteValue();
        if (!db.executeUpdate(QStringLiteral("update note set content=:content where id=:id"), {value, p.id})) {
          rollback = true;
          return;
        }
      }
      lastId = page.back().id;
    }
    rollback =
        !runAll(db, {"ALTER TABLE `bird` RENAME TO `oXHFcGcd04oXHFcGcd04_bird`", kCreateBird,
                     "DROP TABLE `oXHFcGcd04oXHFcGcd04_bird`", "UPDATE `info` SET `version` = '3.3' WHERE `id` = 1"});
  });
}

bool KRStoreMigration::step35() {
  return queue_.inTransaction([](fnd::SqliteDatabase& db, bool& rollback) {
    if (!tableExists(db, QStringLiteral("plugin")) && !runAll(db, {kCreatePlugin})) {
      rollback = true;
      return;
    }
    rollback = !runAll(db, {"UPDATE `info` SET `version` = '3.5' WHERE `id` = 1"}) ||
               !db.executeUpdate(QStringLiteral("delete from message where message_type = ?"), {0});
  });
}

bool KRStoreMigration::setVersion(const QString& version) {
  bool ok = false;
  queue_.inDatabase([&](fnd::SqliteDatabase& db) {
    ok = db.executeUpdate(QStringLiteral("update info set version=:version where id=:id"), {version, 1});
  });
  return ok;
}
