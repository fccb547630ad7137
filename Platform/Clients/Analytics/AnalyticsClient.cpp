#include "Platform/Clients/Analytics/AnalyticsClient.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace clients {
namespace {

constexpr qint64 kRotateBytes = 4 * 1024 * 1024;

}  // namespace

AnalyticsClient& AnalyticsClient::shared() {
  static AnalyticsClient client;
  return client;
}

bool AnalyticsClient::start(const AnalyticsSettings& settings, int /*reportPolicy*/, const QString& /*channelId*/) {
  if (settings.appKey.isEmpty()) {
    return false;
  }
  settings_ = settings;
  if (settings_.logPath.isEmpty()) {
    settings_.logPath = fnd::Sandbox::libraryPath() + QStringLiteral("/Analytics/events.jsonl");
  }
  fnd::FileManager::createDirectory(QFileInfo(settings_.logPath).absolutePath(), true);
  started_ = true;
  record(QStringLiteral("start"), {});
  return true;
}

void AnalyticsClient::record(const QString& kind, QJsonObject fields) {
  if (!started_) {
    return;
  }
  fields.insert(QStringLiteral("time"), static_cast<qint64>(std::llround(fnd::Clock::now() * 1000)));
  fields.insert(QStringLiteral("kind"), kind);
  if (QFileInfo(settings_.logPath).size() > kRotateBytes) {
    const QString old = settings_.logPath + QStringLiteral(".1");
    QFile::remove(old);
    QFile::rename(settings_.logPath, old);
  }
  QFile file(settings_.logPath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    return;
  }
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  file.write(fnd::Json::write(fields) + '\n');
  file.close();
  if (observer_) {
    observer_(fields);
  }
}

void AnalyticsClient::event(const QString& name, const QString& label, int count) {
  QJsonObject fields{{QStringLiteral("name"), name}};
  if (!label.isEmpty()) {
    fields.insert(QStringLiteral("label"), label);
  }
  if (count > 1) {
    fields.insert(QStringLiteral("count"), count);
  }
  if (!version_.isEmpty()) {
    fields.insert(QStringLiteral("version"), version_);
  }
  record(QStringLiteral("event"), fields);
}

void AnalyticsClient::beginLogPageView(const QString& page) {
  pageStarts_.insert(page, fnd::Clock::now());
  record(QStringLiteral("page_begin"), {{QStringLiteral("page"), page}});
}

void AnalyticsClient::endLogPageView(const QString& page) {
  QJsonObject fields{{QStringLiteral("page"), page}};
  const auto it = pageStarts_.constFind(page);
  if (it != pageStarts_.cend()) {
    fields.insert(QStringLiteral("duration"), fnd::Clock::now() - *it);
    pageStarts_.erase(it);
  }
  record(QStringLiteral("page_end"), fields);
}

void AnalyticsClient::setLocation(double latitude, double longitude) {
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
    return;
  }
  record(QStringLiteral("location"), {{QStringLiteral("latitude"), latitude}, {QStringLiteral("longitude"), longitude}});
}

void AnalyticsClient::updateOnlineConfig() { record(QStringLiteral("online_config"), {}); }

QString AnalyticsClient::onlineConfigValue(const QString& key) const {
  const QJsonValue value = settings_.onlineConfig.value(key);
  return value.isString() ? value.toString() : (value.isDouble() ? QString::number(value.toDouble()) : QString());
}

void AnalyticsClient::checkUpdate(UpdateAnswer answer) {
  record(QStringLiteral("update_check"), {});
  if (!answer) {
    return;
  }
  QJsonObject info = settings_.updateInfo;
  if (!info.value(QStringLiteral("update")).isBool()) {
    info.insert(QStringLiteral("update"), false);
  }
  fnd::RunLoop::main().post([answer = std::move(answer), info] { answer(info); });
}

void AnalyticsClient::resetForTests() {
  observer_ = nullptr;
  settings_ = {};
  started_ = false;
  version_.clear();
  pageStarts_.clear();
}

}  // namespace clients
