/*
 * Checks the shared logger by setting its level, logging, and comparing the exact lines the
 * captured console holds. The fixture takes one logger for the whole process, so each test sets
 * the level it needs and the fixture puts the old one back. The tests go from the single instance
 * and the line layout through level bits, thread names and placeholder filling to the masking of
 * credentials, first on plain strings and then on a printed line.
 */
#include "Classes/shell/helpers/KRLogger.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/Thread.h"
#include "tests/support/TestCase.h"

#include <QStringList>

#include <thread>
#include <vector>

namespace {

class KRLoggerTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    captureConsole();
    savedLevel = logger->level();
  }
  // The logger outlives the test, so a level left changed here would alter what later tests print.
  void TearDown() override {
    logger->setLevel(savedLevel);
    TestCase::TearDown();
  }
  std::shared_ptr<KRLogger> logger = KRLogger::instance();
  int savedLevel = 1;
};

TEST_F(KRLoggerTest, OneLoggerForAllThreads) {
  // Sized before the threads start: each thread writes its own slot through a reference, which a
  // growing vector would invalidate. The slots are read only after every join, so they need no
  // lock.
  std::vector<std::shared_ptr<KRLogger>> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) {
    threads.emplace_back([&slot] { slot = KRLogger::instance(); });
  }
  for (auto& t : threads) {
    t.join();
  }
  for (const auto& one : seen) {
    EXPECT_EQ(one, logger);
  }
}

TEST_F(KRLoggerTest, LineFormatOnTheMainThread) {
  logger->setLevel(6);
  logger->log(4, "/src/DB/KRStoreEngine.cpp", "insert", 42, "DB", "no table %1", "note");
  const auto lines = consoleLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0], "[L:4][T:main]DB|/src/DB/KRStoreEngine.cpp:42|insert|no table note");
}

// The line count is the number of bits that both levels share among the lowest four. Logger 15
// with message 12 (8 + 4) gives two lines; 0xFF with 0x14 (16 + 4) gives one, because bit 16 is
// ignored.
TEST_F(KRLoggerTest, PrintsOnceForEachSharedLowBit) {
  struct Case {
    int loggerLevel;
    int messageLevel;
    int lines;
  } cases[] = {
      {6, 4, 1},   {6, 8, 0},       {6, 1, 0},       {6, 6, 2}, {15, 12, 2}, {15, 15, 4},
      {15, 16, 0}, {0xFF, 0x30, 0}, {0xFF, 0x14, 1}, {1, 1, 1}, {0, 15, 0},
  };
  for (const auto& c : cases) {
    captureConsole();
    logger->setLevel(c.loggerLevel);
    logger->log(c.messageLevel, "f.cpp", "fn", 1, "UI", "m");
    const auto lines = consoleLines();
    EXPECT_EQ(lines.size(), c.lines) << "logger " << c.loggerLevel << ", message " << c.messageLevel;
    for (const auto& line : lines) {
      EXPECT_EQ(line, lines.first());
      // The label carries the whole message level, not the bit that matched: level 6 on logger 6
      // prints two identical lines, both marked L:6.
      EXPECT_TRUE(line.startsWith(QStringLiteral("[L:%1][T:main]UI|").arg(c.messageLevel)));
    }
  }
}

TEST_F(KRLoggerTest, ThreadNameIsReadWhenPrinting) {
  logger->setLevel(6);
  // Each thread is joined before the next starts, which fixes the order of the two lines. This one
  // sets no name, so its T field is empty.
  std::thread([&] { logger->log(4, "a.cpp", "f", 1, "download", "x"); }).join();
  std::thread([&] {
    fnd::Thread::setCurrentName("sync");
    logger->log(4, "a.cpp", "f", 1, "download", "y");
  }).join();
  const auto lines = consoleLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("[L:4][T:]download|"));
  EXPECT_TRUE(lines[1].startsWith("[L:4][T:sync]download|"));
}

TEST_F(KRLoggerTest, MacroPassesThePositionAndValuesAreFilledInOnePass) {
  logger->setLevel(4);
  // Must stay directly above the first KRLOG, whose line number it predicts.
  const int line = __LINE__ + 1;
  KRLOG(4, "upload", "100%1 done %2", "%", 7);
  KRLOG(4, "upload", "already 50%1");
  // The first value itself contains %2. Filling one placeholder after another would put the second
  // value inside the quoted query; a single pass leaves it alone.
  KRLOG(4, "DB", "%1 select failed: %2", "select * from note where text like '%2%'", "no such table");
  KRLOG(4, "DB", "%1 of %2 (%3)", 3, 10u, 2.5);
  const auto lines = consoleLines();
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], QStringLiteral("[L:4][T:main]upload|%1:%2|%3|100% done 7")
                          .arg(QString::fromUtf8(__FILE__))
                          .arg(line)
                          .arg(QString::fromUtf8(__func__)));
  EXPECT_TRUE(lines[1].endsWith("|already 50%1"));
  EXPECT_TRUE(lines[2].endsWith("|select * from note where text like '%2%' select failed: no such table"));
  EXPECT_TRUE(lines[3].endsWith("|3 of 10 (2.5)"));
}

TEST_F(KRLoggerTest, OldPlainFormAndHooksPrintNothing) {
  // All four low bits are on, so the silence below does not come from the level filter.
  logger->setLevel(15);
  logger->log("anything %1");
  logger->uploadLog();
  logger->openExceptionCatch();
  EXPECT_TRUE(consoleLines().isEmpty());
  EXPECT_TRUE(fnd::Console::hasUncaughtExceptionHandler());
}

// Only the value is masked; quotes, separators and neighbouring fields stay. A quoted value runs
// to its unescaped closing quote, a bare one stops at a space, & or similar delimiter. Key names
// match in any letter case and after a prefix, as in new_password, but not when the name goes on,
// as in passwordless.
TEST_F(KRLoggerTest, CredentialsAreRedactedInEveryForm) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"GET http://h/api/v2/note?access_token=abc123&page=1", "GET http://h/api/v2/note?access_token=***&page=1"},
      {R"({"password":"p@ss w","name":"x"})", R"({"password":"***","name":"x"})"},
      {R"({"refresh_token" : "r\"q", "client_secret":"s"})", R"({"refresh_token" : "***", "client_secret":"***"})"},
      {R"({"password":123456})", R"({"password":***})"},
      {R"(reply {"data":"{\"ukey\":\"u1\",\"n\":2}"})", R"(reply {"data":"{\"ukey\":\"***\",\"n\":2}"})"},
      {"client_secret=abc&client_id=7", "client_secret=***&client_id=7"},
      {"password: hunter2 for user 5", "password: *** for user 5"},
      {R"({ access_token = abc; udkey = "q w"; })", R"({ access_token = ***; udkey = "***"; })"},
      {"new_password=x&old_password=y", "new_password=***&old_password=***"},
      {"third_token='t t'", "third_token='***'"},
      {"Access_Token=A", "Access_Token=***"},
      {R"(QMap(("password", QVariant(QString, "pw"))))", R"(QMap(("password", QVariant(QString, "***"))))"},
      {"token_type=bearer&passwordless=true&access_token_expiry=5",
       "token_type=bearer&passwordless=true&access_token_expiry=5"},
      {"no secrets here", "no secrets here"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KRLogger::redactSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  }
}

TEST_F(KRLoggerTest, PrintedLinesNeverCarryTheSecrets) {
  logger->setLevel(6);
  // The keys and secrets arrive in the values, not in the template, so masking the template alone
  // would let them through.
  logger->log(4, "KRHttpApi.cpp", "failure", 9, "UI", "url %1 params %2", "http://h/api?access_token=TOKEN1&x=1",
              R"({"refresh_token":"TOKEN2","password":"TOKEN3"})");
  const auto lines = consoleLines();
  ASSERT_EQ(lines.size(), 1);
  for (const char* secret : {"TOKEN1", "TOKEN2", "TOKEN3"}) {
    EXPECT_FALSE(lines[0].contains(secret)) << lines[0].toStdString();
  }
  EXPECT_TRUE(lines[0].contains("access_token=***&x=1"));
}

}  // namespace
