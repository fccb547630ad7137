// The run's own timed work, the day's reminders, meeting a database error: the run says so and goes on, its
// services answering and keeping writes, rather than ending the program.
#include "standin/demo/StandinSet.h"

#include <httplib.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The warnings the program writes, from whichever thread.
struct Warnings {
  static inline std::mutex mutex;
  static inline std::condition_variable heard;
  static inline QStringList lines;
  static void handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtWarningMsg) return;
    const std::lock_guard lock(mutex);
    lines << text;
    heard.notify_all();
  }
  static bool waitFor(const QString& part, std::chrono::seconds within) {
    std::unique_lock lock(mutex);
    return heard.wait_for(lock, within, [&] { return lines.join(u'\n').contains(part); });
  }
};

TEST(StandinReminders, ARunThatMeetsADatabaseErrorIsReportedAndTheServicesGoOn) {
  QTemporaryDir folder;
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("push")));
  standin::StandinSet::Options options;
  options.appConfigPath = QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR "/config/korrin.json");
  options.couple.databasePath = folder.filePath(QStringLiteral("couple.db")).toStdString();
  options.community.databasePath = folder.filePath(QStringLiteral("community.db")).toStdString();
  options.pushFolder = folder.filePath(QStringLiteral("push"));
  standin::StandinSet set(options);
  set.couple().database().setBusyWait(std::chrono::milliseconds(100));

  // Someone else writes the couple's file from before the start: the first look at the day's reminders, which
  // the start makes at once, cannot begin.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(options.couple.databasePath.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const QtMessageHandler previous = qInstallMessageHandler(&Warnings::handler);
  QString error;
  const bool started = set.start(&error);
  const bool reported = started && Warnings::waitFor(QStringLiteral("reminders failed"), std::chrono::seconds(30));
  EXPECT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  qInstallMessageHandler(previous);
  ASSERT_TRUE(started) << error.toStdString();
  EXPECT_TRUE(reported);

  // The services go on: the couple service keeps a new couple and answers a run of the day's reminders.
  const auto couple = set.seedCouple(QStringLiteral("after@korrin.test"), QStringLiteral("pw"));
  EXPECT_GT(couple.loversId, 0);
  httplib::Client client("127.0.0.1", set.couple().service().port());
  const auto answer = client.Post("/__standin/push/daily/", "{}", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object().value(QStringLiteral("ret")).toInt(),
            0);
  set.stop();
}

}  // namespace
