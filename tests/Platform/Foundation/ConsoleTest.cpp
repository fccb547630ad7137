/*
 * Runs several threads logging through fnd::Console at once while stderr is redirected to a file,
 * then reads that file back and checks that each line arrived whole, prefixed and in UTF-8. The
 * redirection is scoped, so it ends before the file is read.
 */
#include "Platform/Foundation/Console.h"
#include "tests/support/TestCase.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>

#include <thread>
#include <vector>

#include <unistd.h>

namespace {

class ConsoleTest : public korrintest::TestCase {};

// Points stderr at a file for the duration of the test.
class StderrToFile final {
 public:
  explicit StderrToFile(const QString& path) {
    ::fflush(stderr);
    // Keeps a duplicate of the real stderr, since dup2 below closes the descriptor's old target.
    saved_ = ::dup(STDERR_FILENO);
    file_.setFileName(path);
    file_.open(QIODevice::WriteOnly);
    ::dup2(file_.handle(), STDERR_FILENO);
  }
  ~StderrToFile() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

 private:
  int saved_ = -1;
  QFile file_;
};

TEST_F(ConsoleTest, WholeLinesWithAPrefixFromManyThreads) {
  const QString path = sandboxRoot() + "/stderr.txt";
  {
    StderrToFile redirect(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([t] {
        for (int i = 0; i < 50; ++i) {
          fnd::Console::log(QStringLiteral("[L:4][T:]UI|f.cpp:1|fn|thread %1 line %2 文字").arg(t).arg(i));
        }
      });
    }
    for (auto& t : threads) {
      t.join();
    }
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 200) << text.toStdString();
  // Both ends are anchored, so two messages run together on one line fail to match; thread needs
  // one digit because t stays within 0 to 3.
  const QRegularExpression shape(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}Z \S+\[\d+:\d+\] \[L:4\]\[T:\]UI\|f\.cpp:1\|fn\|thread \d line \d+ 文字$)");
  for (const auto& line : lines) {
    EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
  }
}

}  // namespace
