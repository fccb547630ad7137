#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace korrintest {

// The analytics service as a test sees it: the client started on the test's sandbox, and what the program
// recorded through it read back from its log. The client records nothing until started; it stops when the log
// ends.
class AnalyticsLog final {
 public:
  AnalyticsLog() = default;
  ~AnalyticsLog();
  AnalyticsLog(const AnalyticsLog&) = delete;
  AnalyticsLog& operator=(const AnalyticsLog&) = delete;

  // Starts the client with a test key, its log in the test's sandbox (so after the sandbox is made).
  void start();

  // The records of one kind ("event", "page_begin", "page_end", ...), in order; every kind when empty.
  [[nodiscard]] std::vector<QJsonObject> records(const QString& kind = {}) const;
  // The events as "name|label" (an event without a label ends in "|"), in order.
  [[nodiscard]] QStringList events() const;
  // The labels of one event, in order.
  [[nodiscard]] QStringList labelsOf(const QString& name) const;
  // The screens that came on screen (true) or left it (false), in order.
  [[nodiscard]] std::vector<std::pair<bool, QString>> pages() const;
  // Forgets what was recorded so far.
  void clear() const;
  // Hears every event as it is recorded (on the recording thread), for a test that must act at that moment or
  // keep it in order with other things it hears.
  void onEvent(std::function<void(const QString& name, const QString& label)> heard) const;
};

// A log's events as "name|label", read afresh on every question: for fixtures that ask as of a list.
class AnalyticsEvents final {
 public:
  explicit AnalyticsEvents(const AnalyticsLog& log) : log_(log) {}
  [[nodiscard]] QStringList list() const { return log_.events(); }
  [[nodiscard]] bool contains(const QString& event) const { return list().contains(event); }
  [[nodiscard]] qsizetype count(const QString& event) const { return list().count(event); }
  [[nodiscard]] qsizetype size() const { return list().size(); }
  [[nodiscard]] bool isEmpty() const { return list().isEmpty(); }
  [[nodiscard]] QString value(qsizetype index) const { return list().value(index); }
  [[nodiscard]] QString join(const QString& separator) const { return list().join(separator); }
  [[nodiscard]] QStringList filter(const QString& part) const { return list().filter(part); }
  void clear() const { log_.clear(); }
  friend bool operator==(const AnalyticsEvents& events, const QStringList& expected) {
    return events.list() == expected;
  }
  friend void PrintTo(const AnalyticsEvents& events, std::ostream* out) {
    *out << '[' << events.join(QStringLiteral(", ")).toStdString() << ']';
  }

 private:
  const AnalyticsLog& log_;
};

}  // namespace korrintest
