#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/ApplicationDelegate.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Net/HttpOperation.h"
#include "Platform/Net/URLError.h"
#include "tests/support/TestCase.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// A loopback peer that reads a request and answers only when told to.
class HeldServer final {
 public:
  HeldServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      socket_ = server_.nextPendingConnection();
      QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { received_ += socket_->readAll(); });
    });
  }
  [[nodiscard]] bool hasRequest() const { return received_.contains("\r\n\r\n"); }
  void answer() {
    socket_->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    socket_->disconnectFromHost();
  }
  [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/slow").arg(server_.serverPort())); }

 private:
  QTcpServer server_;
  QTcpSocket* socket_ = nullptr;
  QByteArray received_;
};

class HttpWaitTest : public korrintest::TestCase {};

// The exchange counts as pending from start to its callback, so a test's wait holds virtual time while the peer
// is slow in real time: the request's one-second time-out does not fire however many rounds the answer takes.
TEST_F(HttpWaitTest, AnExchangeHoldsVirtualTimeUntilItsAnswerComes) {
  HeldServer peer;
  net::URLRequest request(peer.url());
  request.setTimeoutInterval(1.0);
  auto operation = net::HttpOperation::make(request);
  std::optional<QByteArray> body;
  std::optional<long long> failure;
  operation->setCompletionBlock([&](const auto&, const QByteArray& bytes) { body = bytes; },
                                [&](const auto&, const fnd::Error& error) { failure = error.code; });
  operation->start();
  EXPECT_EQ(fnd::PendingWork::count(), 1);

  int rounds = 0;
  ASSERT_TRUE(waitUntil([&] {
    if (peer.hasRequest() && ++rounds == 200) peer.answer();
    return body || failure;
  }));
  EXPECT_EQ(body, QByteArray("ok"));
  EXPECT_FALSE(failure.has_value());
  EXPECT_EQ(fnd::PendingWork::count(), 0);
  EXPECT_LT(fnd::Clock::now() - korrintest::kFixedNow, 1.0);

  // Nothing under way: the wait lets time pass again, and a request nobody answers meets its time-out.
  HeldServer silent;
  net::URLRequest unanswered(silent.url());
  unanswered.setTimeoutInterval(1.0);
  auto late = net::HttpOperation::make(unanswered);
  late->setCompletionBlock([&](const auto&, const QByteArray& bytes) { body = bytes; },
                           [&](const auto&, const fnd::Error& error) { failure = error.code; });
  late->start();
  ASSERT_TRUE(waitUntil([&] { return silent.hasRequest(); }));
  advance(1.0);
  ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
  EXPECT_EQ(failure, net::kURLErrorTimedOut);
}

// A launch that waits for its first frame, as the program's does.
class FrameWaitingDelegate final : public fnd::ApplicationDelegate {
 public:
  bool didFinishLaunchingWithOptions(fnd::Application&, const QVariantMap&) override { return true; }
};

// A request started while the launch waits for its first frame has not gone out yet. If that wait is dropped (a
// reset, or the run's last queued work at exit), the request lets itself go: it neither stays holding itself,
// which a leak check reports at exit, nor keeps counting as work under way.
TEST_F(HttpWaitTest, ARequestWhoseHeldStartIsDroppedLetsItselfGo) {
  const auto app = fnd::Application::sharedApplication();
  app->launch(std::make_shared<FrameWaitingDelegate>());
  ASSERT_TRUE(app->awaitsFirstFrame());
  // A launch loads date data on a work thread; what is counted below is the request alone. The loop is not
  // turned meanwhile, so the frame's wait stands.
  const QDeadlineTimer loaded(10000);
  while (fnd::PendingWork::count() > 0 && !loaded.hasExpired()) QThread::msleep(1);
  ASSERT_EQ(fnd::PendingWork::count(), 0);
  HeldServer peer;
  std::weak_ptr<net::HttpOperation> weak;
  bool answered = false;
  {
    auto operation = net::HttpOperation::make(net::URLRequest(peer.url()));
    operation->setCompletionBlock([&](const auto&, const QByteArray&) { answered = true; },
                                  [&](const auto&, const fnd::Error&) { answered = true; });
    operation->start();
    weak = operation;
  }
  EXPECT_FALSE(weak.expired());  // the held start keeps it
  EXPECT_EQ(fnd::PendingWork::count(), 1);
  app->resetForTests();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(fnd::PendingWork::count(), 0);
  runUntil([] { return false; }, 0.2);
  EXPECT_FALSE(peer.hasRequest());
  EXPECT_FALSE(answered);
}

}  // namespace
