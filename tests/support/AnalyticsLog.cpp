/*
 * Reads the shared analytics client's log file back as JSON, one record a line, and builds the
 * event, label and page lists from those records. Each reader opens the file again, so an answer
 * holds what the log had at that moment. The object keeps no state of its own: the client is
 * process-wide, reset before each start and again by the destructor.
 */
#include "tests/support/AnalyticsLog.h"

#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Json.h"

#include <QFile>

namespace korrintest {

AnalyticsLog::~AnalyticsLog() { clients::AnalyticsClient::shared().resetForTests(); }

void AnalyticsLog::start() {
  clients::AnalyticsSettings settings;
  settings.appKey = QStringLiteral("test-key");
  auto& client = clients::AnalyticsClient::shared();
  client.resetForTests();
  client.start(settings);
}

std::vector<QJsonObject> AnalyticsLog::records(const QString& kind) const {
  std::vector<QJsonObject> out;
  const auto bytes = fnd::FileManager::contentsAtPath(clients::AnalyticsClient::shared().logPath());
  // Without a file the split gives one empty piece, so the result is empty; a newline at the end
  // of the log gives one too, skipped in the same way.
  for (const QByteArray& line : bytes.value_or(QByteArray()).split('\n')) {
    if (line.isEmpty()) continue;
    // A line that does not parse becomes an empty object: a named kind leaves it out, an empty
    // kind returns it.
    const QJsonObject record = fnd::Json::parseObject(line).value_or(QJsonObject{});
    if (kind.isEmpty() || record.value(QStringLiteral("kind")).toString() == kind) out.push_back(record);
  }
  return out;
}

QStringList AnalyticsLog::events() const {
  QStringList out;
  for (const QJsonObject& record : records(QStringLiteral("event"))) {
    out << record.value(QStringLiteral("name")).toString() + QLatin1Char('|') +
               record.value(QStringLiteral("label")).toString();
  }
  return out;
}

QStringList AnalyticsLog::labelsOf(const QString& name) const {
  QStringList out;
  for (const QJsonObject& record : records(QStringLiteral("event"))) {
    if (record.value(QStringLiteral("name")).toString() == name) out << record.value(QStringLiteral("label")).toString();
  }
  return out;
}

std::vector<std::pair<bool, QString>> AnalyticsLog::pages() const {
  std::vector<std::pair<bool, QString>> out;
  for (const QJsonObject& record : records()) {
    const QString kind = record.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("page_begin") || kind == QLatin1String("page_end")) {
      out.emplace_back(kind == QLatin1String("page_begin"), record.value(QStringLiteral("page")).toString());
    }
  }
  return out;
}

void AnalyticsLog::clear() const {
  QFile file(clients::AnalyticsClient::shared().logPath());
  // Emptied in place, not deleted; with no file yet there is nothing to clear.
  if (file.exists()) file.resize(0);
}

void AnalyticsLog::onEvent(std::function<void(const QString& name, const QString& label)> heard) const {
  // The callback is stored in the shared client, not in this object, so what it captures must live
  // as long as records can still reach it.
  clients::AnalyticsClient::shared().setRecordObserverForTests([heard = std::move(heard)](const QJsonObject& record) {
    if (record.value(QStringLiteral("kind")).toString() != QLatin1String("event")) return;
    heard(record.value(QStringLiteral("name")).toString(), record.value(QStringLiteral("label")).toString());
  });
}

}  // namespace korrintest
