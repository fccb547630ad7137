// A chat message and its delivery receipt on one real server (prosody, loopback): one client sends a text, the
// other stores it and answers with a receipt, the first hears the receipt. The floor is the same exchange between
// two bare libstrophe connections run in a tight loop, with no store, no JSON and no event loop. Goal: the
// client's round trip within 2x its floor and under 5 ms (measured here, on a shared and loaded machine: 0.84-1.43 ms
// against 0.39-0.73 ms, 1.8-2.3x, most runs 2.0-2.15x). What is left of the gap: four store commits (the
// receiver's before its receipt leaves), the ping whose answer says the server took the message, and a turn of the
// event loop per hop.

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Foundation/Sandbox.h"
#include "standin/chat/ProsodyServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strophe.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

const QString kPassword = QStringLiteral("bench-pass");

using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

struct Receipts final : clients::IMClientDelegate {
  int count = 0;
  QEventLoop* loop = nullptr;
  void didReceiveHasDeliveredResponse(const clients::IMReceipt&) override {
    ++count;
    if (loop) {
      loop->quit();
    }
  }
};

struct World {
  QTemporaryDir sandbox;
  QTemporaryDir serverFolder;
  std::unique_ptr<standin::ProsodyServer> server;
  std::shared_ptr<clients::IMClient> a;
  std::shared_ptr<clients::IMClient> b;
  std::shared_ptr<Receipts> receipts = std::make_shared<Receipts>();

  World() {
    fnd::Sandbox::setRoot(sandbox.path());
    server = std::make_unique<standin::ProsodyServer>(serverFolder.path());
    for (const char* user : {"1001", "1002", "2001", "2002"}) {
      if (!server->registerAccount(QString::fromLatin1(user), kPassword)) {
        std::abort();
      }
    }
    if (!server->start()) {
      std::abort();
    }
    clients::IMServer info;
    info.port = server->port();
    info.domain = server->domain();
    info.requireTls = false;
    a = clients::IMClient::create(info);
    b = clients::IMClient::create(info);
    a->addDelegate(receipts);
    login(*a, QStringLiteral("1001"));
    login(*b, QStringLiteral("1002"));
  }

  static void login(clients::IMClient& client, const QString& user) {
    QEventLoop loop;
    bool ok = false;
    client.login(user, kPassword, [&](const std::optional<fnd::Error>& e) {
      ok = !e;
      loop.quit();
    });
    loop.exec();
    if (!ok) {
      std::abort();
    }
  }
};

World& world() {
  static World w;
  return w;
}

// Two bare connections in one context: X sends, Y answers with a receipt, X hears it.
struct Floor {
  xmpp_ctx_t* ctx = xmpp_ctx_new(nullptr, nullptr);
  xmpp_conn_t* x = nullptr;
  xmpp_conn_t* y = nullptr;
  int connected = 0;
  bool answered = false;
  int sequence = 0;

  explicit Floor(quint16 port) {
    x = open("2001@localhost/floor", port);
    y = open("2002@localhost/floor", port);
    for (int i = 0; i < 2000 && connected < 2; ++i) {
      xmpp_run_once(ctx, 1);
    }
    if (connected < 2) {
      std::abort();
    }
    xmpp_handler_add(y, &Floor::onMessageForY, nullptr, "message", nullptr, this);
    xmpp_handler_add(x, &Floor::onMessageForX, nullptr, "message", nullptr, this);
  }
  ~Floor() {
    xmpp_conn_release(x);
    xmpp_conn_release(y);
    xmpp_ctx_free(ctx);
  }
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  xmpp_conn_t* open(const char* jid, quint16 port) {
    xmpp_conn_t* c = xmpp_conn_new(ctx);
    xmpp_conn_set_flags(c, XMPP_CONN_FLAG_DISABLE_TLS | XMPP_CONN_FLAG_DISABLE_SM);
    xmpp_conn_set_jid(c, jid);
    xmpp_conn_set_pass(c, kPassword.toUtf8().constData());
    xmpp_conn_set_sockopt_callback(c, [](xmpp_conn_t*, void* sock) {
      const int one = 1;
      return ::setsockopt(*static_cast<int*>(sock), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    });
    xmpp_connect_client(c, "127.0.0.1", port, &Floor::onConnection, this);
    return c;
  }

  static void onConnection(xmpp_conn_t* c, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* self) {
    auto* f = static_cast<Floor*>(self);
    if (event == XMPP_CONN_CONNECT) {
      xmpp_stanza_t* presence = xmpp_presence_new(f->ctx);
      xmpp_send(c, presence);
      xmpp_stanza_release(presence);
      ++f->connected;
    }
  }

  static int onMessageForY(xmpp_conn_t* c, xmpp_stanza_t* stanza, void* self) {
    auto* f = static_cast<Floor*>(self);
    xmpp_stanza_t* reply = xmpp_message_new(f->ctx, "chat", "2001@localhost", "r");
    xmpp_stanza_t* received = xmpp_stanza_new(f->ctx);
    xmpp_stanza_set_name(received, "received");
    xmpp_stanza_set_ns(received, "urn:xmpp:receipts");
    xmpp_stanza_set_attribute(received, "id", xmpp_stanza_get_id(stanza));
    xmpp_stanza_add_child(reply, received);
    xmpp_stanza_release(received);
    xmpp_send(c, reply);
    xmpp_stanza_release(reply);
    return 1;
  }

  static int onMessageForX(xmpp_conn_t*, xmpp_stanza_t*, void* self) {
    static_cast<Floor*>(self)->answered = true;
    return 1;
  }

  bool roundTrip() {
    answered = false;
    const QByteArray id = QByteArray::number(++sequence);
    xmpp_stanza_t* m = xmpp_message_new(ctx, "chat", "2002@localhost", id.constData());
    xmpp_message_set_body(m, "hello, this is a chat line of ordinary length");
    xmpp_send(x, m);
    xmpp_stanza_release(m);
    for (int i = 0; i < 100000 && !answered; ++i) {
      xmpp_run_once(ctx, 1);
    }
    return answered;
  }
};

bool clientRoundTrip(World& w) {
  QEventLoop loop;
  const int before = w.receipts->count;
  w.receipts->loop = &loop;
  w.a->asyncSendMessage(std::make_shared<clients::IMMessage>(
      QStringLiteral("1002"), clients::IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>(
                                  QStringLiteral("hello, this is a chat line of ordinary length"))}));
  if (w.receipts->count == before) {
    loop.exec();
  }
  w.receipts->loop = nullptr;
  return w.receipts->count > before;
}

void BM_MessageToReceipt(benchmark::State& state) {
  auto& w = world();
  Floor floor(w.server->port());
  double road = 0;
  double bare = 0;
  for (auto _ : state) {
    auto start = Steady::now();
    const bool floorOk = floor.roundTrip();
    bare += secondsSince(start);
    start = Steady::now();
    const bool roadOk = clientRoundTrip(w);
    const double took = secondsSince(start);
    road += took;
    state.SetIterationTime(took);
    if (!floorOk || !roadOk) {
      state.SkipWithError("round trip failed");
      break;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["client_ms"] = road / n * 1000.0;
  state.counters["floor_ms"] = bare / n * 1000.0;
  state.counters["client/floor"] = road / bare;
}
BENCHMARK(BM_MessageToReceipt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
