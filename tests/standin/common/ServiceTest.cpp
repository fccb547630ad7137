// The loopback service underneath every stand-in: framing, body caps, time-outs, concurrency and its record.
#include "standin/common/Service.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QJsonDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A client that writes raw bytes and reads until the service closes or a few seconds pass.
class RawClient {
 public:
  // A constructor cannot use ASSERT_*, so the outcome is kept in connected_ for the test to check.
  // The && tries the connect only on a descriptor the system really gave.
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // Ten seconds for each recv: a service that never closes makes readAll() end with an error
    // instead of hanging the test program.
    timeval wait{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  [[nodiscard]] bool connected() const { return connected_; }
  [[nodiscard]] int fd() const { return fd_; }
  // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
  // would end the whole test program.
  void send(const std::string& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
  // Everything until the service closes; `closed` tells whether it did.
  std::string readAll(bool* closed = nullptr) {
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
      // Zero is an orderly close by the service, a negative result a time-out or a reset. Only
      // zero sets `closed`, so a test that expects a close does not pass merely because the wait
      // ran out.
      if (n <= 0) {
        if (closed != nullptr) {
          *closed = n == 0;
        }
        return text;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

// "HTTP/1.1 " is nine characters, so "HTTP/1.1 413 ..." yields the three digits from index 9, 413.
// An empty or different answer yields 0, which equals no status expected here.
int statusOf(const std::string& response) {
  return response.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(response.substr(9, 3)) : 0;
}

class ServiceLimits : public ::testing::Test {
 protected:
  // Limits and routes are given before the service starts. A test with routes of its own adds them
  // first and calls this afterwards.
  void start(const standin::Service::Limits& limits = {}) {
    service_.setLimits(limits);
    service_.addRoute("GET", "/ping/", [](const standin::Call&) { return standin::Reply::ok(); });
    // The last argument is the route's body cap in bytes: sixteen pass, seventeen are refused with
    // 413.
    service_.addRoute(
        "POST", "/small/",
        [this](const standin::Call& call) {
          // Counts the requests that got as far as the handler, which tells a refusal before
          // routing from one after it. Atomic, because handlers do not run on the test's thread.
          ++routed_;
          return standin::Reply::ok(call.body);
        },
        16);
    ASSERT_TRUE(service_.start());
  }

  standin::Service service_{"limits"};
  std::atomic<int> routed_{0};
};

TEST_F(ServiceLimits, ConflictingContentLengthsAreRefusedBeforeAnyRoute) {
  start();
  struct Case {
    const char* headers;
    int status;
  };
  // The same length given twice is no conflict, so the last case is the one that is served.
  for (const Case& c : {Case{"Content-Length: 2\r\nContent-Length: 12\r\n", 400},
                        Case{"Content-Length: 2, 12\r\n", 400}, Case{"Content-Length: -2\r\n", 400},
                        Case{"Content-Length: 0x2\r\n", 400}, Case{"Content-Length: 2\r\nContent-Length: 2\r\n", 200}}) {
    SCOPED_TRACE(c.headers);
    RawClient client(service_.port());
    ASSERT_TRUE(client.connected());
    // Each headers text ends its own lines, so the added "\r\n" closes the header block. The two
    // bytes of {} satisfy a length of 2, and sixteen more follow them. "Connection: close" lets
    // readAll() return at the answer's end.
    client.send(std::string("POST /small/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: application/json\r\n") +
                c.headers + "\r\n{}" + R"({"a":"smuggled"})");
    const std::string response = client.readAll();
    EXPECT_EQ(statusOf(response), c.status) << response;
    if (c.status == 400) {
      const auto body = QJsonDocument::fromJson(QByteArray::fromStdString(response.substr(response.find("\r\n\r\n") + 4)));
      EXPECT_EQ(body["ret"].toInt(), 400);
    }
  }
  // Only the case with two equal lengths may have run the handler.
  EXPECT_EQ(routed_.load(), 1);
}

TEST_F(ServiceLimits, BodiesOverARoutesCapAreRefusedHoweverTheyArrive) {
  standin::Service::Limits limits;
  limits.drainBytes = 1024;
  start(limits);
  httplib::Client client("127.0.0.1", service_.port());
  EXPECT_EQ(client.Post("/small/", R"({"a":"01234567"})", "application/json")->status, 200);  // 16 bytes
  // One digit more makes seventeen bytes, the first size over the cap.
  EXPECT_EQ(client.Post("/small/", R"({"a":"012345678"})", "application/json")->status, 413);
  // Chunked, so no length is declared up front.
  const auto chunked = client.Post(
      "/small/",
      [](std::size_t offset, httplib::DataSink& sink) {
        // Called again and again with the bytes sent so far: ten spaces at offsets 0 to 60, then
        // done at 70, well over the cap of 16 if the service lets it get that far.
        if (offset < 64) {
          sink.write("          ", 10);
          return true;
        }
        sink.done();
        return true;
      },
      "application/json");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 413);
  EXPECT_EQ(routed_.load(), 1);

  // A length far beyond the cap is refused before a byte of the body is read, and the connection ends.
  RawClient raw(service_.port());
  // No "Connection: close" is sent, so the close seen below is the service's own doing.
  raw.send("POST /small/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 1000000000\r\n\r\n");
  bool closed = false;
  const std::string response = raw.readAll(&closed);
  EXPECT_EQ(statusOf(response), 413);
  EXPECT_TRUE(closed);
  EXPECT_EQ(client.Get("/ping/")->status, 200);
}

TEST_F(ServiceLimits, SilentAndStalledClientsAreDroppedAndDoNotHoldTheService) {
  standin::Service::Limits limits;
  limits.workers = 2;
  limits.readTimeout = std::chrono::milliseconds(300);
  start(limits);
  // Both workers taken: one client says nothing, the other stops halfway through its headers.
  RawClient silent(service_.port());
  RawClient stalled(service_.port());
  stalled.send("GET /ping/ HTTP/1.1\r\nHost: x\r\n");
  httplib::Client client("127.0.0.1", service_.port());
  // Seconds, far longer than the 300 ms after which the two idle clients lose their workers.
  client.set_read_timeout(20);
  const auto answer = client.Get("/ping/");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  bool closed = false;
  silent.readAll(&closed);
  EXPECT_TRUE(closed);
  stalled.readAll(&closed);
  EXPECT_TRUE(closed);
}

TEST_F(ServiceLimits, AClientTricklingItsRequestIsDroppedAtTheDeadline) {
  standin::Service::Limits limits;
  limits.workers = 1;
  limits.readTimeout = std::chrono::milliseconds(500);
  limits.requestDeadline = std::chrono::milliseconds(1000);
  start(limits);
  RawClient trickling(service_.port());
  // Declared before the thread, as the raw client is: locals are destroyed in reverse, so the
  // jthread joins before the flag and the socket it uses go away.
  std::atomic<bool> dropped{false};
  // One byte every 100 ms beats every read wait, and the headers never end.
  std::jthread drip([&] {
    // 129 bytes at 100 ms each take about 13 seconds, while each gap stays under the 500 ms read
    // wait. Only the one-second deadline can end this request early.
    const std::string line = "GET /ping/ HTTP/1.1\r\nX-Slow: " + std::string(100, 'a');
    for (const char c : line) {
      if (dropped || ::send(trickling.fd(), &c, 1, MSG_NOSIGNAL) != 1) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  bool closed = false;
  trickling.readAll(&closed);
  // Stops the drip at its next byte, so the join at the end of the test is short.
  dropped = true;
  EXPECT_TRUE(closed);
  // The only worker is free again.
  httplib::Client client("127.0.0.1", service_.port());
  const auto answer = client.Get("/ping/");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

TEST_F(ServiceLimits, TwoHundredClientsAreServedAtTheSameTime) {
  constexpr int kClients = 200;
  std::mutex mutex;
  std::condition_variable everyone;
  int inside = 0;
  // Each request waits inside its route until all the others are inside theirs too.
  service_.addRoute("GET", "/together/", [&](const standin::Call&) {
    std::unique_lock lock(mutex);
    ++inside;
    everyone.notify_all();
    // Waiting releases the lock, which lets the others in; the 200th makes the condition true for
    // all of them. If too few are served at once, the wait gives up after 30 seconds and the 503
    // lowers the count below.
    const bool all = everyone.wait_for(lock, std::chrono::seconds(30), [&] { return inside >= kClients; });
    return all ? standin::Reply::ok() : standin::Reply::error(503, 503, QStringLiteral("alone"));
  });
  start();
  std::atomic<int> served{0};
  {
    // The vector's threads join at the end of this block, so `served` is final when it is
    // compared.
    std::vector<std::jthread> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back([&] {
        httplib::Client client("127.0.0.1", service_.port());
        client.set_connection_timeout(30);
        // Longer than the route's own 30 seconds, so a client receives the 503 rather than giving
        // up first.
        client.set_read_timeout(60);
        const auto answer = client.Get("/together/");
        if (answer && answer->status == 200) {
          ++served;
        }
      });
    }
  }
  EXPECT_EQ(served.load(), kClients);
}

TEST_F(ServiceLimits, RoutesMatchWhateverTheirPatternsBeginWith) {
  // Paths that lack the literal text their pattern begins with: /colou?r/ matches /color/, and
  // /x{0,1}y/ matches /y/ with no x at all. Looking routes up by that leading text would miss
  // them.
  const std::vector<std::pair<std::string, std::string>> routes{
      {"/one/|/two/", "/two/"}, {"/colou?r/", "/color/"}, {"/ab*c/", "/ac/"}, {"/x{0,1}y/", "/y/"},
      {"/[(]z/|/w/", "/w/"},      {"/api/(\\d+)/", "/api/7/"}, {"/id(\\d+)/", "/id8/"}};
  for (const auto& route : routes) {
    const QString name = QString::fromStdString(route.first);
    service_.addRoute("GET", route.first, [name](const standin::Call&) { return standin::Reply::ok(name); });
  }
  start();
  httplib::Client client("127.0.0.1", service_.port());
  for (const auto& [pattern, path] : routes) {
    const auto answer = client.Get(path);
    ASSERT_TRUE(answer);
    // The answer carries the pattern of the route that ran, so a match by the wrong route fails
    // too.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))["data"].toString().toStdString(), pattern)
        << path;
  }
  EXPECT_EQ(client.Get("/api/x/")->status, 404);
}

TEST_F(ServiceLimits, TheRecordKeepsOnlyTheNewestRequests) {
  standin::Service::Limits limits;
  limits.recordedCalls = 3;
  limits.recordedBytes = 20;
  start(limits);
  httplib::Client client("127.0.0.1", service_.port());
  for (const char* path : {"/ping/?n=1", "/ping/?n=2", "/ping/?n=3", "/ping/?n=4"}) {
    ASSERT_TRUE(client.Get(path));
  }
  auto calls = service_.calls();
  ASSERT_EQ(calls.size(), 3u);
  // The record runs from oldest to newest; with room for three, the fourth request pushed out n=1.
  EXPECT_EQ(calls.front().rawQuery, "n=2");
  EXPECT_EQ(calls.back().rawQuery, "n=4");
  // Bytes count too: two 15-byte bodies do not fit in 20.
  ASSERT_TRUE(client.Post("/small/", R"({"a":"0123456"})", "application/json"));
  ASSERT_TRUE(client.Post("/small/", R"({"b":"0123456"})", "application/json"));
  calls = service_.calls();
  // The bodies add up to 30 bytes, so the older one goes, and with it the pings recorded before
  // it.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls.back().body.value(QStringLiteral("b")).toString(), QStringLiteral("0123456"));
}

}  // namespace
