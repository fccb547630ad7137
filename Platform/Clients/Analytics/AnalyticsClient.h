#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace clients {

// What the analytics client needs from the program's configuration.
struct AnalyticsSettings {
  // The vendor key: held in memory only, never written to the record or logged.
  QString appKey;
  // Empty: Library/Analytics/events.jsonl in the sandbox.
  QString logPath;
  // The online configuration's values, and the update check's answer ({"update": bool, "version", "update_log",
  // "path"}); an empty answer reads as {"update": false}.
  QJsonObject onlineConfig;
  QJsonObject updateInfo;
};

// The analytics client. There is no vendor service behind it: every record goes to a local file, one JSON object
// per line, which tests and the demo read:
//   {"time": ms, "kind": "event", "name", "label"?, "count"?, "version"?}
//   {"time": ms, "kind": "page_begin" | "page_end", "page", "duration"? (seconds, on a matched end)}
//   {"time": ms, "kind": "location", "latitude", "longitude"}
//   {"time": ms, "kind": "start" | "online_config" | "update_check"}
// Nothing is recorded before start. Time is fnd::Clock's. The file is owner-only and starts again beside a
// ".1" copy once it passes 4 MB. Main thread only.
class AnalyticsClient final {
 public:
  using UpdateAnswer = std::function<void(const QJsonObject& info)>;

  [[nodiscard]] static AnalyticsClient& shared();

  // Starts with the settings (the report policy and channel are accepted and not recorded); false without a key.
  bool start(const AnalyticsSettings& settings, int reportPolicy = 0, const QString& channelId = {});
  [[nodiscard]] bool isStarted() const { return started_; }
  void setAppVersion(const QString& version) { version_ = version; }

  // An empty label is left out; a count above 1 is recorded.
  void event(const QString& name, const QString& label = {}, int count = 1);
  void beginLogPageView(const QString& page);
  void endLogPageView(const QString& page);
  void setLocation(double latitude, double longitude);

  void updateOnlineConfig();
  [[nodiscard]] QString onlineConfigValue(const QString& key) const;
  // The configured answer, handed to `answer` on the main run loop.
  void checkUpdate(UpdateAnswer answer);

  [[nodiscard]] QString logPath() const { return settings_.logPath; }
  // Tests: every record once it is written, on the thread that recorded it.
  void setRecordObserverForTests(std::function<void(const QJsonObject& record)> observer) {
    observer_ = std::move(observer);
  }
  void resetForTests();

 private:
  AnalyticsClient() = default;
  void record(const QString& kind, QJsonObject fields);

  AnalyticsSettings settings_;
  bool started_ = false;
  QString version_;
  QHash<QString, double> pageStarts_;
  std::function<void(const QJsonObject&)> observer_;
};

}  // namespace clients
