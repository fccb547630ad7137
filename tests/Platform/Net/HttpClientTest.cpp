/*
 * Builds requests, sends them over loopback connections and checks the answer, the error code, and
 * how often and on which thread the callbacks run. NetFixture starts a Service with a few routes
 * and a client bound to it; a test passes a request to run() or operation() and reads the Outcome
 * that the callbacks filled in. Where the exact reply bytes matter, ScriptedServer sends them as
 * written. Its handlers need the main event loop to turn, so tests wait with waitUntil() instead
 * of blocking. The shut-down tests run in child processes, because they end networking for the
 * whole process.
 */
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/HttpOperation.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/SocketExchange.h"
#include "Platform/Net/SynchronousRequest.h"
#include "Platform/Net/URLError.h"
#include "standin/common/Service.h"
#include "tests/standin/StandinTestSupport.h"
#include "tests/support/TestCase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <optional>

using standin_test::waitUntil;

namespace {

// A loopback server on the main thread that reads each request whole (headers and a Content-Length body), then
// writes the scripted reply bytes and closes, or keeps the connection open when asked to.
class ScriptedServer final {
 public:
  explicit ScriptedServer(QByteArray reply, bool closeAfterReply = true, bool answerBeforeBody = false)
      : reply_(std::move(reply)), close_(closeAfterReply), early_(answerBeforeBody) {
    // No port is given, so the system picks a free one and hostAndPort() reads it back. Servers in
    // tests running side by side therefore don't collide.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      // The socket is also the context object of the connection, so the lambda is disconnected
      // when the socket is destroyed.
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        // A request may arrive in many pieces, so each piece is appended and the whole buffer
        // examined again. The buffer and answered_ belong to the server and not to a connection:
        // one ScriptedServer serves one request, and tests make a new one for each case.
        received_ += socket->readAll();
        const qsizetype headEnd = received_.indexOf("\r\n\r\n");
        // Once the reply is written, later bytes are still collected for received() but don't
        // trigger a second reply. That matters when the answer goes out before the body is in.
        if (headEnd < 0 || answered_) {
          return;
        }
        qint64 length = 0;
        // Splitting at the line feed leaves a carriage return at the end of each line, which
        // trimmed() removes before the number is parsed. Without a Content-Length header the
        // length stays 0 and the request counts as whole once its headers are in.
        for (const QByteArray& line : received_.left(headEnd).split('\n')) {
          if (line.toLower().startsWith("content-length:")) {
            length = line.mid(15).trimmed().toLongLong();
          }
        }
        // The body starts 4 bytes after headEnd, behind the blank line. With headEnd at 96 and a
        // length of 10, the reply waits until 110 bytes have arrived.
        if (!early_ && received_.size() - headEnd - 4 < length) {
          return;
        }
        answered_ = true;
        socket->write(reply_);
        // disconnectFromHost() closes only after the pending bytes are written, so the reply isn't
        // cut off by the close.
        if (close_) {
          socket->disconnectFromHost();
        }
      });
    });
  }
  [[nodiscard]] QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
  [[nodiscard]] const QByteArray& received() const { return received_; }

 private:
  QTcpServer server_;
  QByteArray reply_;
  bool close_;
  bool early_;
  bool answered_ = false;
  QByteArray received_;
};

// A bare service whose routes answer what the tests need.
class NetFixture : public ::testing::Test {
 protected:
  // The route and the tests share this one array, so a download can be compared byte for byte. The
  // 17 bytes beyond 3 MiB keep the size off any round block boundary, and the pattern (0, 16, 32
  // for the first three bytes) makes lost or shifted data show up in the comparison.
  static const QByteArray& bigBody() {
    static const QByteArray bytes = [] {
      QByteArray out(3 * 1024 * 1024 + 17, Qt::Uninitialized);
      for (qsizetype i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char>(i * 131 >> 3);
      }
      return out;
    }();
    return bytes;
  }

  void SetUp() override {
    service_ = std::make_unique<standin::Service>("net");
    service_->addRoute("GET", "/json/", [](const standin::Call& call) {
      return standin::Reply::envelope(QJsonObject{{QStringLiteral("echo"), call.query}});
    });
    service_->addRoute("POST", "/json/", [](const standin::Call& call) {
      return standin::Reply::envelope(QJsonObject{{QStringLiteral("echo"), call.body}});
    });
    service_->addRoute("GET", "/text/", [](const standin::Call&) {
      standin::Reply reply;
      reply.body = "hello";
      reply.contentType = "text/plain";
      return reply;
    });
    service_->addRoute("GET", "/big/", [](const standin::Call&) {
      standin::Reply reply;
      reply.body = bigBody();
      reply.contentType = "application/octet-stream";
      return reply;
    });
    service_->addRoute("POST", "/upload/", [](const standin::Call& call) {
      // The reply only has to be a good one; what was uploaded is read from service_->calls()
      // afterwards.
      return standin::Reply::ok(static_cast<qint64>(call.headers.size()));
    });
    ASSERT_TRUE(service_->start());
    // The client's base address contains the service's port, so the client can only be made once
    // the service has started.
    client_ = std::make_shared<net::HttpClient>(QUrl(QStringLiteral("http://") + service_->hostAndPort()));
  }
  void TearDown() override {
    // The simulated status is static and would outlive the test. Clearing it here also covers a
    // test that stops at a failed ASSERT, or that sets the status and leaves it set.
    net::Reachability::clearSimulatedStatus();
    // Finished replies are deleted by the event loop; let it get to them before the next test.
    standin_test::spin(50);
    service_->stop();
  }

  // What the callbacks saw. It is held by shared_ptr because a callback may run after the test has
  // let go of it, and calls counts both callbacks together, so an operation that answers twice
  // gives 2. A response is absent when the transfer failed before one arrived.
  struct Outcome {
    bool done = false;
    bool succeeded = false;
    bool onMainThread = false;
    int calls = 0;
    QJsonValue json;
    std::optional<net::URLResponse> response;
    fnd::Error error;
    std::optional<QJsonValue> failureJSON;
  };

  // Builds the operation without starting it, so a test can cancel it, queue it or add a progress
  // block first. Both callbacks hold a share of out, which means that out lives at least as long
  // as they do; the test about dropped work relies on this.
  std::shared_ptr<net::JSONRequestOperation> operation(const net::URLRequest& request,
                                                       const std::shared_ptr<Outcome>& out) {
    return client_->HTTPRequestOperationWithRequest(
        request,
        [out](const net::URLRequest&, const net::URLResponse& response, const QJsonValue& json) {
          out->done = out->succeeded = true;
          ++out->calls;
          out->onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
          out->json = json;
          out->response = response;
        },
        [out](const net::URLRequest&, const std::optional<net::URLResponse>& response, const fnd::Error& error,
              const std::optional<QJsonValue>& json) {
          out->done = true;
          ++out->calls;
          out->onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
          out->response = response;
          out->error = error;
          out->failureJSON = json;
        });
  }

  // The only outside reference to the operation ends with the start() statement, so a running
  // operation has to keep itself alive until it has answered. The wait is an EXPECT because ASSERT
  // can't be used in a function that returns a value; after a time-out the caller gets an Outcome
  // with done still false.
  std::shared_ptr<Outcome> run(const net::URLRequest& request) {
    auto out = std::make_shared<Outcome>();
    operation(request, out)->start();
    EXPECT_TRUE(waitUntil([&] { return out->done; }));
    return out;
  }

  std::unique_ptr<standin::Service> service_;
  std::shared_ptr<net::HttpClient> client_;
};

}  // namespace

TEST(HttpClientRequests, QueryEncodingSortsEscapesAndFlattens) {
  struct Case {
    QJsonObject params;
    QByteArray expected;
  };
  // Each row fixes one rule of the encoding. A space becomes %20 and not a plus sign, and é is
  // escaped as its two UTF-8 bytes. true is sent as 1, an array repeats its key with [] (escaped
  // as %5B%5D), a nested object puts its key in the brackets, and null leaves the bare key without
  // an equals sign. The last number is beyond 32 bits and has to keep every digit.
  const Case cases[] = {
      {QJsonObject{{"b", "2"}, {"a", "1"}}, "a=1&b=2"},
      {QJsonObject{{"q", "a b&c=d/é"}}, "q=a%20b%26c%3Dd%2F%C3%A9"},
      {QJsonObject{{"n", 12}, {"f", 1.5}, {"t", true}}, "f=1.5&n=12&t=1"},
      {QJsonObject{{"ids", QJsonArray{1, 2}}}, "ids%5B%5D=1&ids%5B%5D=2"},
      {QJsonObject{{"o", QJsonObject{{"k", "v"}}}}, "o%5Bk%5D=v"},
      {QJsonObject{{"z", QJsonValue::Null}}, "z"},
      {QJsonObject{{"big", static_cast<qint64>(1234567890123)}}, "big=1234567890123"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net::HttpClient::queryStringFromParameters(c.params), c.expected);
  }
}

TEST(HttpClientRequests, ParametersGoToQueryOrBodyByMethod) {
  net::HttpClient client(QUrl(QStringLiteral("http://example.test")));
  client.setDefaultHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
  const QJsonObject params{{"page", "1"}, {"limit", "10"}};

  for (const char* method : {"GET", "HEAD", "DELETE"}) {
    const auto request = client.requestWithMethod(QLatin1String(method), QStringLiteral("/api/x/"), params);
    EXPECT_EQ(request.url().toString(QUrl::FullyEncoded), QStringLiteral("http://example.test/api/x/?limit=10&page=1"));
    EXPECT_TRUE(request.httpBody().isEmpty());
    // The header was set as "Accept" and is asked for as "accept": header names are matched
    // without regard to case.
    EXPECT_EQ(request.valueForHTTPHeaderField(QStringLiteral("accept")), QStringLiteral("application/json"));
  }
  // The path already has a query, so the parameters have to be joined to it with an ampersand and
  // not with a second question mark.
  const auto withQuery = client.requestWithMethod(QStringLiteral("GET"), QStringLiteral("/a?x=1"), params);
  EXPECT_EQ(withQuery.url().toString(QUrl::FullyEncoded), QStringLiteral("http://example.test/a?x=1&limit=10&page=1"));

  const auto form = client.requestWithMethod(QStringLiteral("POST"), QStringLiteral("/a"), params);
  EXPECT_EQ(form.httpBody(), QByteArray("limit=10&page=1"));
  EXPECT_TRUE(form.valueForHTTPHeaderField(QStringLiteral("Content-Type")).startsWith("application/x-www-form"));

  // The encoding applies to methods that carry their parameters in the body. PUT now sends JSON
  // where POST above sent a form.
  client.setParameterEncoding(net::ParameterEncoding::JSON);
  const auto json = client.requestWithMethod(QStringLiteral("PUT"), QStringLiteral("/a"), params);
  // Comparing parsed objects keeps the check free of the whitespace and layout of the JSON text.
  EXPECT_EQ(QJsonDocument::fromJson(json.httpBody()).object(), params);
  EXPECT_EQ(json.valueForHTTPHeaderField(QStringLiteral("Content-Type")),
            QStringLiteral("application/json; charset=utf-8"));

  // An escaped path segment stays one segment.
  const auto escaped = client.requestWithMethod(QStringLiteral("GET"), QStringLiteral("/q/a%2Fb/"), std::nullopt);
  EXPECT_EQ(escaped.url().toString(QUrl::FullyEncoded), QStringLiteral("http://example.test/q/a%2Fb/"));
}

TEST_F(NetFixture, JSONReplyArrivesOnMainThreadWithItsStatus) {
  const auto out =
      run(client_->requestWithMethod(QStringLiteral("GET"), QStringLiteral("/json/"), QJsonObject{{"k", "v w"}}));
  ASSERT_TRUE(out->succeeded);
  EXPECT_TRUE(out->onMainThread);
  EXPECT_EQ(out->calls, 1);
  EXPECT_EQ(out->response->statusCode, 200);
  // The value passes through the query encoding on the way out and is decoded by the service, so
  // the space has to survive both. The envelope puts the echoed query under "data".
  EXPECT_EQ(out->json[QStringLiteral("data")][QStringLiteral("echo")][QStringLiteral("k")].toString(),
            QStringLiteral("v w"));
}

TEST_F(NetFixture, RepliesThatAreNotGoodJSONFailWithTheResponse) {
  // Status 200 is not enough for success: this reply is plain text. The callback still gets the
  // response, so a caller can see that the server did answer.
  auto text = run(client_->requestWithMethod(QStringLiteral("GET"), QStringLiteral("/text/"), std::nullopt));
  EXPECT_FALSE(text->succeeded);
  ASSERT_TRUE(text->response);
  EXPECT_EQ(text->response->statusCode, 200);

  service_->injectFault(standin::Fault::malformedJSON(QStringLiteral("/json/")));
  auto broken = run(client_->requestWithMethod(QStringLiteral("GET"), QStringLiteral("/json/"), std::nullopt));
  EXPECT_FALSE(broken->succeeded);
  // The body could not be parsed, so there is no JSON to hand over. The error status below comes
  // with a readable body, and there the failure callback does receive it.
  EXPECT_FALSE(broken->failureJSON.has_value());

  // 500 is the HTTP status and 7 the "ret" value in the body; the failure has to carry both.
  service_->injectFault(standin::Fault::httpStatus(QStringLiteral("/json/"), 500, 7));
  auto failed = run(client_->requestWithMethod(QStringLiteral("GET"), QStringLiteral("/json/"), std::nullopt));
  EXPECT_FALSE(failed->succeeded);
  EXPECT_EQ(failed->response->statusCode, 500);
  ASSERT_TRUE(failed->failureJSON);
  EXPECT_EQ((*failed->failureJSON)[QStringLiteral("ret")].toInt(), 7);
  EXPECT_EQ(failed->calls, 1);
}

TEST_F(NetFixture, TransportFailuresMapToPlatformCodes) {
  // Time-out.
  service_->injectFault(standin::Fault::delay(QStringLiteral("/json/"), 3.0));
  auto request = client_->requestWithMethod(QStringLiteral("GET"), QStringLiteral("/json/"), std::nullopt);
  // The reply is held back for 3 s, ten times the limit, so the time-out comes first even on a
  // slow machine. No response exists at that point.
  request.setTimeoutInterval(0.3);
  auto timedOut = run(request);
  EXPECT_EQ(timedOut->error.domain, fnd::kURLErrorDomain);
  EXPECT_EQ(timedOut->error.code, net::kURLErrorTimedOut);
  EXPECT_FALSE(timedOut->response);

  // Nobody listening.
  standin_test::RefusingPort refusing;
  net::HttpClient closed{QUrl(QStringLiteral("http://") + refusing.hostAndPort())};
  auto refused = run(closed.requestWithMethod(QStringLiteral("GET"), QStringLiteral("/json/"), std::nullopt));
  EXPECT_EQ(refused->error.code, net::kURLErrorCannotConnectToHost);
  EXPECT_FALSE(refused->response);

  // No network at all.
  net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
  EXPECT_EQ(net::Reachability::statusText(net::Reachability::currentReachabilityStatus()), QString());
  auto offline = run(client_->requestWithMethod(QStringLiteral("GET"), QStringLiteral("/json/"), std::nullopt));
  EXPECT_EQ(offline->error.code, net::kURLErrorNotConnectedToInternet);
  // A request refused for lack of a network still reports on the main thread, like one that got as
  // far as a server.
  EXPECT_TRUE(offline->onMainThread);
  net::Reachability::clearSimulatedStatus();
  EXPECT_EQ(net::Reachability::statusText(net::Reachability::currentReachabilityStatus()), QStringLiteral("WiFi"));
}

TEST_F(NetFixture, CancelledOperationsFailOnceAsCancelled) {
  service_->injectFault(standin::Fault::delay(QStringLiteral("/json/"), 3.0));
  auto out = std::make_shared<Outcome>();
  auto op = operation(client_->requestWithMethod(QStringLiteral("GET"), QStringLiteral("/json/"), std::nullopt), out);
  op->start();
  // Gives the request time to get on its way, so that cancel() meets a running transfer. The delay
  // of 3 s keeps the reply from arriving first.
  standin_test::spin(100);
  op->cancel();
  ASSERT_TRUE(waitUntil([&] { return out->done; }));
  // Turns the loop a little longer after the first answer, so that a second callback would be
  // counted in calls.
  standin_test::spin(50);
  EXPECT_EQ(out->calls, 1);
  EXPECT_EQ(out->error.code, net::kURLErrorCancelled);
  EXPECT_TRUE(op->isCancelled());
  EXPECT_TRUE(op->isFinished());
}

// A reply is judged off the main thread and comes back as queued work. Work a teardown drops (as each test's does,
// and the end of a run) takes the operation and what its callbacks hold with it, instead of leaving it holding
// itself: here every turn of the loop drops what was queued.
TEST_F(NetFixture, AnOperationWhoseJudgingIsDroppedIsLetGo) {
  auto out = std::make_shared<Outcome>();
  const std::weak_ptr<Outcome> heldByCallbacks = out;
  auto op = operation(client_->requestWithMethod(QStringLiteral("GET"), QStringLiteral("/json/"), std::nullopt), out);
  const std::weak_ptr<net::JSONRequestOperation> weakOp = op;
  // After start() the test gives up both of its strong references. From here on the operation and
  // the Outcome are kept alive by the transfer alone, and the weak pointers show when that ends.
  op->start();
  op.reset();
  out.reset();
  const QDeadlineTimer deadline(30000);
  // Each round lets the network events in and then throws away the queued work without running it.
  // The callbacks therefore can't be what ends the operation. The deadline turns a leak into a
  // failed check where the loop would otherwise never end.
  while (!weakOp.expired() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    fnd::RunLoop::main().discardAll();
  }
  EXPECT_TRUE(weakOp.expired());
  EXPECT_TRUE(heldByCallbacks.expired());
  // One recorded call proves that the request did reach the service, so the operation was not let
  // go simply because nothing had been sent.
  EXPECT_EQ(service_->calls().size(), 1u);
}

TEST_F(NetFixture, QueueLimitsConcurrencyListsAndCancelsItsOperations) {
  service_->injectFault(standin::Fault::delay(QStringLiteral("/json/"), 3.0));
  auto queue = client_->operationQueue();
  // With a limit of 1 the first operation runs into the 3 s delay and the other two wait behind
  // it. That holds the queue still while its contents are checked.
  queue->setMaxConcurrentOperationCount(1);
  std::vector<std::shared_ptr<Outcome>> outcomes;
  for (int i = 0; i < 3; ++i) {
    outcomes.push_back(std::make_shared<Outcome>());
    client_->enqueueHTTPRequestOperation(operation(
        client_->requestWithMethod(QStringLiteral("GET"), QStringLiteral("/json/"), std::nullopt), outcomes.back()));
  }
  // The count includes operations that are waiting as well as the running one.
  EXPECT_EQ(queue->operationCount(), 3u);
  const auto listed = queue->operations();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_TRUE(listed[0]->isExecuting());
  EXPECT_FALSE(listed[1]->isExecuting());
  queue->cancelAllOperations();
  ASSERT_TRUE(waitUntil([&] { return queue->operationCount() == 0; }));
  // The two operations that never got to run must answer as well, once each and with the same code
  // as the running one.
  for (const auto& out : outcomes) {
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->error.code, net::kURLErrorCancelled);
  }
}

TEST_F(NetFixture, MultipartUploadReportsProgressAndSendsEveryPart) {
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  const QByteArray payload(256 * 1024, 'x');
  file.write(payload);
  // QFile buffers its writes. The form opens the file by its name, so without the flush it could
  // find fewer bytes than were written here.
  file.flush();

  std::optional<fnd::Error> fileError;
  // The block fills the form while the request is being built. fileError is captured by reference
  // and can be checked as soon as the call returns.
  auto request = client_->multipartFormRequestWithMethod(
      QStringLiteral("POST"), QStringLiteral("/upload/"), QJsonObject{{"key", "a/b.jpg"}},
      [&](net::MultipartFormData& form) {
        fileError = form.appendPartWithFileURL(file.fileName(), QStringLiteral("file"), QStringLiteral("b.jpg"),
                                               QStringLiteral("image/jpeg"));
      });
  EXPECT_FALSE(fileError);
  auto out = std::make_shared<Outcome>();
  auto op = operation(request, out);
  qint64 lastDone = 0;
  qint64 total = 0;
  op->setUploadProgressBlock([&](qint64 done, qint64 all) {
    lastDone = done;
    total = all;
  });
  op->start();
  ASSERT_TRUE(waitUntil([&] { return out->done; }));
  EXPECT_TRUE(out->succeeded);
  EXPECT_EQ(lastDone, total);
  // The total counts the whole multipart body, so it exceeds the 256 KiB file by the boundaries,
  // the part headers and the "key" field.
  EXPECT_GT(total, payload.size());

  const auto calls = service_->calls();
  ASSERT_FALSE(calls.empty());
  const auto& sent = calls.back();
  EXPECT_TRUE(QString::fromStdString(sent.contentType).startsWith(QStringLiteral("multipart/form-data; boundary=")));
  ASSERT_EQ(sent.parts.size(), 2u);
  EXPECT_EQ(sent.body.value(QStringLiteral("key")).toString(), QStringLiteral("a/b.jpg"));
  // The order of the two parts is left open, so the file part is looked up by name.
  const auto& part = sent.parts[0].name == QLatin1String("file") ? sent.parts[0] : sent.parts[1];
  EXPECT_EQ(part.fileName, QStringLiteral("b.jpg"));
  EXPECT_EQ(part.contentType, QStringLiteral("image/jpeg"));
  EXPECT_EQ(part.content, payload);

  net::MultipartFormData form;
  // A file that can't be read has to be reported when it is added, before any request is sent.
  EXPECT_TRUE(form.appendPartWithFileURL(QStringLiteral("/nonexistent/file"), QStringLiteral("f"), QStringLiteral("f"),
                                         QStringLiteral("x/y")));
}

// Large bodies over plain http go on a connection of their own; the rest stay with the network manager.
TEST(HttpSocketExchange, OnlyLargePlainHttpBodiesWithCleanHeadersGoTheirOwnWay) {
  // The limit is inclusive: a body of exactly kMinimumBodySize suits, and the second row with one
  // byte less does not.
  const QByteArray big(net::SocketExchange::kMinimumBodySize, 'b');
  struct Case {
    const char* url;
    QByteArray body;
    QString headerValue;
    QString method;
    bool suits;
  };
  // The first row suits, and each later row changes one thing about it: body size, scheme, header
  // value or method. A line break inside a header value or a method would end its line in the
  // request early and start a new one, so such a request is turned down here.
  const Case cases[] = {
      {"http://127.0.0.1:9/u", big, QStringLiteral("x"), QStringLiteral("POST"), true},
      {"http://127.0.0.1:9/u", big.left(big.size() - 1), QStringLiteral("x"), QStringLiteral("POST"), false},
      {"https://127.0.0.1:9/u", big, QStringLiteral("x"), QStringLiteral("POST"), false},
      {"http://127.0.0.1:9/u", big, QStringLiteral("x\r\nX-Injected: 1"), QStringLiteral("POST"), false},
      {"http://127.0.0.1:9/u", big, QStringLiteral("x"), QStringLiteral("POST / HTTP/1.0\r\n"), false},
  };
  for (const auto& c : cases) {
    net::URLRequest request{QUrl(QLatin1String(c.url))};
    request.setHTTPMethod(c.method);
    request.setHTTPBody(c.body);
    request.setValueForHTTPHeaderField(c.headerValue, QStringLiteral("X-Note"));
    EXPECT_EQ(net::SocketExchange::suits(request), c.suits) << c.url << " " << c.body.size();
  }
}

TEST(HttpSocketExchange, RepliesAreReadByLengthChunksOrCloseAndCutShortOnesFail) {
  struct Case {
    const char* name;
    QByteArray reply;
    bool closeAfter;
    std::optional<int> status;  // nothing: the transfer fails without a response
    QByteArray body;
  };
  // Rows that leave the connection open show that the end of the reply is found from the length or
  // the last chunk, as waiting for a close would never finish. In the chunked row the size 6
  // includes the leading space of " world", and neither the extension nor the trailer may end up
  // in the body. A close ends a reply properly only when neither a length nor chunks were
  // announced.
  const Case cases[] = {
      {"length, connection left open", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-A: 1\r\n\r\nhello", false, 200,
       "hello"},
      {"chunked with an extension and a trailer",
       "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n6\r\n world\r\n0\r\nT: 1\r\n\r\n",
       false, 201, "hello world"},
      {"to the close", "HTTP/1.1 200 OK\r\n\r\nuntil the end", true, 200, "until the end"},
      {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
       200, "ok"},
      {"a refusal", "HTTP/1.1 413 Too Large\r\nContent-Length: 3\r\n\r\nbig", false, 413, "big"},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", true, std::nullopt, {}},
      {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", true, std::nullopt, {}},
      {"no HTTP at all", "SSH-2.0-nonsense\r\n\r\n", true, std::nullopt, {}},
  };
  // The body is 300 KiB plus a distinct tail, so the endsWith() check below fails if the last
  // bytes are lost.
  const QByteArray body = QByteArray(300 * 1024, 'u') + "end";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.reply, c.closeAfter);
    net::URLRequest request{QUrl(QStringLiteral("http://") + server.hostAndPort() + QStringLiteral("/up?a=1"))};
    request.setHTTPMethod(QStringLiteral("POST"));
    request.setHTTPBody(body);
    request.setValueForHTTPHeaderField(QStringLiteral("application/octet-stream"), QStringLiteral("Content-Type"));
    auto operation = net::HttpOperation::make(request);
    bool done = false;
    std::optional<fnd::Error> error;
    QByteArray data;
    qint64 sent = 0;
    operation->setUploadProgressBlock([&](qint64 now, qint64 total) {
      // Progress may repeat a value but never go back, and the total is the size of the body
      // alone, without the request headers.
      EXPECT_GE(now, sent);
      EXPECT_EQ(total, body.size());
      sent = now;
    });
    operation->setCompletionBlock(
        [&](const auto&, const QByteArray& reply) {
          done = true;
          data = reply;
        },
        [&](const auto&, const fnd::Error& e) {
          done = true;
          error = e;
        });
    operation->start();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(sent, body.size());
    // The request line carries the path with its query and leaves out the host.
    EXPECT_TRUE(server.received().startsWith("POST /up?a=1 HTTP/1.1\r\n"));
    EXPECT_TRUE(server.received().endsWith("\r\n\r\n" + body));
    EXPECT_TRUE(server.received().contains("\r\nContent-Type: application/octet-stream\r\n"));
    EXPECT_EQ(operation->response().has_value(), c.status.has_value());
    // A reply that was cut short gives no response at all, even where its status line had arrived
    // whole.
    if (!c.status) {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->domain, fnd::kURLErrorDomain);
      continue;
    }
    EXPECT_EQ(operation->response()->statusCode, *c.status);
    if (*c.status < 300) {
      EXPECT_FALSE(error);
      EXPECT_EQ(data, c.body);
    } else {
      // A refusal is a complete reply, so the response is there with its status, but the operation
      // still fails.
      ASSERT_TRUE(error);
      EXPECT_EQ(error->code, net::kURLErrorBadServerResponse);
    }
  }
}

TEST_F(NetFixture, LargeUploadsTimeOutCancelAndMeetRefusalsLikeAnyOther) {
  const QByteArray body(512 * 1024, 'z');
  // A body of 512 KiB with everything else plain, so that the three kinds of failure are tried on
  // a large upload as they were on small requests above.
  const auto upload = [&](const QString& hostAndPort) {
    net::URLRequest request{QUrl(QStringLiteral("http://") + hostAndPort + QStringLiteral("/upload/"))};
    request.setHTTPMethod(QStringLiteral("POST"));
    request.setHTTPBody(body);
    request.setValueForHTTPHeaderField(QStringLiteral("application/octet-stream"), QStringLiteral("Content-Type"));
    return request;
  };

  service_->injectFault(standin::Fault::delay(QStringLiteral("/upload/"), 3.0));
  auto slow = upload(service_->hostAndPort());
  slow.setTimeoutInterval(0.3);
  auto timedOut = run(slow);
  EXPECT_EQ(timedOut->error.code, net::kURLErrorTimedOut);
  EXPECT_FALSE(timedOut->response);

  // The delay is injected again for the second upload, which must still be under way when cancel()
  // is called.
  service_->injectFault(standin::Fault::delay(QStringLiteral("/upload/"), 3.0));
  auto out = std::make_shared<Outcome>();
  auto op = operation(upload(service_->hostAndPort()), out);
  op->start();
  standin_test::spin(100);
  op->cancel();
  ASSERT_TRUE(waitUntil([&] { return out->done; }));
  standin_test::spin(50);
  EXPECT_EQ(out->calls, 1);
  EXPECT_EQ(out->error.code, net::kURLErrorCancelled);

  standin_test::RefusingPort refusing;
  auto refused = run(upload(refusing.hostAndPort()));
  EXPECT_EQ(refused->error.code, net::kURLErrorCannotConnectToHost);
  EXPECT_TRUE(refused->onMainThread);

  // A server may answer before it read the body (a size cap) and close: the answer is what counts.
  ScriptedServer capped("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n\r\n", true, true);
  // The reply goes out as soon as the headers are in, while much of the 512 KiB may still be
  // unsent. A failure to write the rest must not hide the 413.
  auto tooLarge = run(upload(capped.hostAndPort()));
  ASSERT_TRUE(tooLarge->response);
  EXPECT_EQ(tooLarge->response->statusCode, 413);
}

TEST_F(NetFixture, BodiesStreamedToAFileArriveWholeOrTheTransferFails) {
  QTemporaryDir dir;
  // A file that takes no bytes (a full disk) must not end in a success with a short file.
  for (const QString& path : {dir.filePath(QStringLiteral("plain")), QStringLiteral("/dev/full")}) {
    SCOPED_TRACE(path.toStdString());
    // On Linux /dev/full can be opened for writing, but each write fails as if the disk had no
    // space left.
    const bool fails = path == QLatin1String("/dev/full");
    auto operation = net::HttpOperation::make(
        net::URLRequest(QUrl(QStringLiteral("http://") + service_->hostAndPort() + QStringLiteral("/big/"))));
    operation->setOutputFilePath(path);
    bool done = false;
    std::optional<fnd::Error> error;
    QByteArray handed;
    operation->setCompletionBlock(
        [&](const std::shared_ptr<net::HttpOperation>& finished, const QByteArray& body) {
          done = true;
          // Joins the two ways by which the body could be handed over, so one check for emptiness
          // covers both.
          handed = body + finished->responseData();
        },
        [&](const auto&, const fnd::Error& e) {
          done = true;
          error = e;
        });
    operation->start();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    if (fails) {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->code, net::kURLErrorCannotWriteToFile);
      continue;
    }
    ASSERT_FALSE(error);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two arrays of 3 MiB.
    EXPECT_TRUE(file.readAll() == bigBody());
    EXPECT_TRUE(handed.isEmpty());  // the file has the body, memory none of it
  }
}

TEST_F(NetFixture, StreamedBodiesOfEveryFramingReachTheFileWholeOrFail) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray reply;
    QByteArray file;                     // what the file holds after a success
    std::optional<long long> error;      // the transfer fails with this code
    std::pair<qint64, qint64> progress;  // the last report
  };
  const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n";
  // Progress has a total of -1 whenever the reply doesn't announce its length. The reply cut short
  // reports 5 of 100 bytes before it fails. A missing last chunk is a failure even though "hello"
  // arrived whole, since nothing says that the body was finished. In the last row the size "zz" is
  // no hexadecimal number, so no byte of the body counts.
  const Case cases[] = {
      {"length", head + "Content-Length: 11\r\n\r\nhello world", "hello world", std::nullopt, {11, 11}},
      {"chunks, an extension and a trailer",
       head + "Transfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n6\r\n world\r\n0\r\nX-T: 1\r\n\r\n",
       "hello world",
       std::nullopt,
       {11, -1}},
      {"until the close", head + "\r\nhello world", "hello world", std::nullopt, {11, -1}},
      {"cut short", head + "Content-Length: 100\r\n\r\nhello", {}, net::kURLErrorNetworkConnectionLost, {5, 100}},
      {"last chunk missing",
       head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
       {},
       net::kURLErrorNetworkConnectionLost,
       {5, -1}},
      {"broken chunk size",
       head + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
       {},
       net::kURLErrorUnknown,
       {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server closes after each reply. For the rows cut short, that close is what tells the
    // client that no more bytes will come.
    ScriptedServer server(c.reply);
    // Each case writes to a path of its own, so a file left by an earlier case can't pass for this
    // one's result.
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    auto operation = net::HttpOperation::make(
        net::URLRequest(QUrl(QStringLiteral("http://") + server.hostAndPort() + QStringLiteral("/clip.mp4"))));
    operation->setOutputFilePath(path);
    std::pair<qint64, qint64> progress{0, 0};
    operation->setDownloadProgressBlock([&](qint64 done, qint64 total) { progress = {done, total}; });
    bool done = false;
    std::optional<fnd::Error> error;
    operation->setCompletionBlock([&](const auto&, const QByteArray&) { done = true; },
                                  [&](const auto&, const fnd::Error& e) {
                                    done = true;
                                    error = e;
                                  });
    operation->start();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(server.received().startsWith("GET /clip.mp4 HTTP/1.1\r\n"));
    // A GET without a body must not announce one. The request is lowered first because the case of
    // header names is free.
    EXPECT_FALSE(server.received().toLower().contains("content-length"));
    EXPECT_EQ(progress, c.progress);
    // An ASSERT, because the lines below read *c.error or the file depending on which of the two
    // outcomes happened.
    ASSERT_EQ(error.has_value(), c.error.has_value());
    if (error) {
      EXPECT_EQ(error->code, *c.error);
      continue;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.file);
    EXPECT_EQ(operation->response()->statusCode, 200);
  }
}

TEST_F(NetFixture, SynchronousRequestAnswersOrTimesOutWithoutTurningTheMainLoop) {
  // Serves as a probe: the queued call can run only when the main thread turns its event loop. If
  // the flag is still false after the first send(), the request was answered without that loop.
  bool mainLoopRan = false;
  // The call is tied to an object of this test, so it cannot run after the flag is gone.
  QObject context;
  QMetaObject::invokeMethod(
      &context, [&] { mainLoopRan = true; }, Qt::QueuedConnection);

  auto request = client_->requestWithMethod(QStringLiteral("GET"), QStringLiteral("/json/"), QJsonObject{{"a", "1"}});
  const auto ok = net::SynchronousRequest::send(request, 2.0);
  ASSERT_TRUE(ok.response);
  EXPECT_EQ(ok.response->statusCode, 200);
  // The service echoes the query as JSON, so the parameter is found again in the raw bytes of the
  // reply.
  EXPECT_TRUE(ok.data.contains("\"a\":\"1\""));
  EXPECT_FALSE(mainLoopRan);

  service_->injectFault(standin::Fault::delay(QStringLiteral("/json/"), 3.0));
  // The second argument limits the wait in seconds; the reply is held back for 3 s, so 0.3 s runs
  // out first.
  const auto late = net::SynchronousRequest::send(request, 0.3);
  ASSERT_TRUE(late.error);
  EXPECT_EQ(late.error->code, net::kURLErrorTimedOut);

  request.setHTTPMethod(QStringLiteral("HEAD"));
  const auto head = net::SynchronousRequest::send(request, 2.0);
  ASSERT_TRUE(head.response);
  // A HEAD reply has a status and headers but no body, so empty data is no sign of failure here.
  EXPECT_TRUE(head.data.isEmpty());

  // TearDown() clears this status again.
  net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
  EXPECT_EQ(net::SynchronousRequest::send(request, 2.0).error->code, net::kURLErrorNotConnectedToInternet);
}

// A request still on its way when the program ends, as the end of a run takes it (the end, then its managers
// deleted): it is answered as cancelled and lets itself go, where a deleted reply would leave it holding itself.
TEST(HttpOperationShutDown, ARequestOnItsWayAtTheEndIsAnsweredAndLetGo) {
  // In this style the child starts the test program afresh and runs only this test. A plain fork
  // would copy just the calling thread, and code that needs the other threads could hang.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child's exit code is the verdict: 0 needs a connection that was made, an operation that is
  // gone, and a failure reported as cancelled. The operation is ended before the network managers
  // are deleted, since it has to answer while its reply still exists. The run loop is drained both
  // before and after the posted events, so work queued by either step still runs.
  EXPECT_EXIT(
      {
        QTcpServer silent;  // takes the request and never answers
        silent.listen(QHostAddress::LocalHost);
        auto op = net::HttpOperation::make(
            net::URLRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/held").arg(silent.serverPort()))));
        const std::weak_ptr<net::HttpOperation> weakOp = op;
        std::optional<long long> failure;
        op->setCompletionBlock([](const auto&, const auto&) {},
                               [&failure](const auto&, const fnd::Error& error) { failure = error.code; });
        op->start();
        op.reset();
        const QDeadlineTimer deadline(10000);
        while (!silent.hasPendingConnections() && !deadline.hasExpired()) {
          // Turns the loop only until the server sees the connection. Ending earlier would test a
          // request that had not set out yet. The drain beside it runs the work queued on the run
          // loop, and the deadline of 10 s keeps the child from hanging.
          QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
          fnd::RunLoop::main().drain();
        }
        net::HttpOperation::shutDown();
        for (auto* manager : QCoreApplication::instance()->findChildren<QNetworkAccessManager*>()) delete manager;
        fnd::RunLoop::main().drain();
        QCoreApplication::sendPostedEvents();
        fnd::RunLoop::main().drain();
        std::exit(silent.hasPendingConnections() && weakOp.expired() && failure == net::kURLErrorCancelled ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The end of the program is one-way, so it is shown in a child process.
TEST(HttpOperationShutDown, ExchangesStartedAfterTheEndAreDroppedWithTheirCallbacks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The end comes first and the operation is started after it. The check of capture is made while
  // op is still held, so it passes only if the operation itself gave up its callbacks; waiting for
  // its destructor would be too late. It must also count as finished with neither callback called,
  // and only then is the last reference dropped.
  EXPECT_EXIT(
      {
        net::HttpOperation::shutDown();
        auto captured = std::make_shared<int>(0);
        const std::weak_ptr<int> capture = captured;
        auto op = net::HttpOperation::make(net::URLRequest(QUrl(QStringLiteral("http://127.0.0.1:9/"))));
        const std::weak_ptr<net::HttpOperation> weakOp = op;
        bool called = false;
        op->setCompletionBlock([captured, &called](const auto&, const auto&) { called = true; },
                               [captured, &called](const auto&, const auto&) { called = true; });
        captured.reset();
        op->start();
        fnd::RunLoop::main().drain();
        const bool dropped = op->isFinished() && capture.expired() && !called;
        op.reset();
        std::exit(dropped && weakOp.expired() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The test programs end their run the same way before the leak check: a request a test left on its way (a slow
// look-up of a host, a reply late under load) is answered and lets go of itself and of what its callbacks hold.
TEST(HttpOperationShutDown, ARequestATestLeftOnItsWayIsLetGoBeforeTheLeakCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both callbacks hold screen, as a real one might hold the view that waits for the answer. Once
  // the test has dropped its own references, only the request keeps the two objects alive, so both
  // weak pointers must have expired after releaseLeftovers(). The pending connection shows that
  // the request was really on its way.
  EXPECT_EXIT(
      {
        QTcpServer silent;  // takes the request and never answers
        silent.listen(QHostAddress::LocalHost);
        auto screen = std::make_shared<int>(0);
        const std::weak_ptr<int> weakScreen = screen;
        auto op = net::HttpOperation::make(
            net::URLRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/held").arg(silent.serverPort()))));
        const std::weak_ptr<net::HttpOperation> weakOp = op;
        op->setCompletionBlock([screen](const auto&, const auto&) {}, [screen](const auto&, const auto&) {});
        op->start();
        op.reset();
        screen.reset();
        const QDeadlineTimer deadline(10000);
        while (!silent.hasPendingConnections() && !deadline.hasExpired()) {
          // As in the first shut-down test, the loop turns until the connection is there, so that
          // the request is caught in flight.
          QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
          fnd::RunLoop::main().drain();
        }
        korrintest::releaseLeftovers();
        std::exit(silent.hasPendingConnections() && weakOp.expired() && weakScreen.expired() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
