#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Net/HttpOperation.h"
#include "Platform/Net/URLError.h"
#include "tests/support/TestCase.h"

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

}  // namespace
