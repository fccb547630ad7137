#pragma once

#include "standin/common/Exchange.h"
#include "standin/common/Fault.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace standin {

class Database;
class Listener;

// One loopback HTTP service: routes by method and path pattern, faults on demand, and a record of the
// latest requests it received (for tests to check what a client sent).
class Service final {
 public:
  using Handler = std::function<Reply(const Call& call)>;
  // Wraps every route call, e.g. in one database transaction; `route` runs the route and answers its reply.
  using RouteScope = std::function<Reply(const Call& call, const std::function<Reply()>& route)>;
  // How this service words a refusal (its reply shape and codes).
  using Refuser = std::function<Reply(Refusal why)>;

  struct Limits {
    // Body cap of a route that names none.
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    // A body this far over its cap is still read (and dropped) so the client gets the refusal; a larger
    // one is refused unread and the connection closed.
    std::size_t drainBytes = 4 * 1024 * 1024;
    // Each wait for a client's bytes, or for it to take ours; a silent or stalled client is dropped.
    std::chrono::milliseconds readTimeout{5000};
    std::chrono::milliseconds writeTimeout{5000};
    // A whole request (headers and body) must arrive within this, however its bytes trickle in.
    std::chrono::milliseconds requestDeadline{30000};
    int keepAliveSeconds = 2;
    int keepAliveMaxRequests = 1000;
    // Connections served at once (threads grow on demand up to this) and connections waiting to be taken.
    int workers = 256;
    int backlog = 1024;
    // The record keeps the newest requests within both bounds.
    std::size_t recordedCalls = 2000;
    std::size_t recordedBytes = 32 * 1024 * 1024;
    // JSON bodies nest no deeper than this.
    int maxJsonDepth = 64;
  };

  struct Part {
    QString name;
    QString fileName;
    QString contentType;
    QByteArray content;
  };
  struct RecordedCall {
    QString method;
    QString path;
    QByteArray rawQuery;
    QJsonObject query;
    QJsonObject body;
    QByteArray rawBody;
    std::string contentType;
    std::vector<Part> parts;  // multipart bodies, part by part
  };

  explicit Service(std::string name);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // A pattern is a regular expression over the whole path; its groups become Call::captures. A body over
  // `maxBodyBytes` (0: the service's cap) is refused.
  void addRoute(const std::string& method, const std::string& pathPattern, Handler handler,
                std::size_t maxBodyBytes = 0);

  // Call before start().
  void setLimits(const Limits& limits) { limits_ = limits; }
  [[nodiscard]] const Limits& limits() const { return limits_; }
  void setRouteScope(RouteScope scope) { scope_ = std::move(scope); }
  // Each route call in one transaction of `db`, kept only when the reply is not an error.
  [[nodiscard]] static RouteScope transactionScope(Database& db);
  void setRefuser(Refuser refuser) { refuser_ = std::move(refuser); }
  // The envelope with the HTTP status as `ret`, used when a service sets no refuser of its own.
  [[nodiscard]] static Reply defaultRefusal(Refusal why);
  // The envelope with a service's own codes for malformed or badly framed requests, too large bodies and
  // failed routes; unknown paths and methods keep the plain codes a client tells them apart by.
  struct RefusalCodes {
    int badRequest;
    int tooLarge;
    int internal;
  };
  [[nodiscard]] static Refuser envelopeRefuser(RefusalCodes codes);

  // Listens on 127.0.0.1 (port 0: a free one); answers false when it cannot bind.
  bool start(int port = 0);
  // Listens on `preferred` when it is free (a service coming back where an earlier run had it), else on a free
  // port; false when neither binds.
  bool startPreferring(int preferred) { return (preferred > 0 && start(preferred)) || start(0); }
  void stop();
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] QString hostAndPort() const;
  [[nodiscard]] const std::string& name() const { return name_; }

  void injectFault(const Fault& fault);
  // Also lets held requests go.
  void clearFaults();
  // Ordered faults no request has taken yet: a test pins a fault to one request by waiting for this to drop.
  [[nodiscard]] std::size_t pendingFaults() const;
  // Requests a hold fault keeps waiting now; releaseHeld() lets them all go on (so does stop(), refusing them).
  [[nodiscard]] std::size_t heldRequests() const;
  void releaseHeld();
  // For a stand-in run as its own program: POST /__standin/faults with a JSON fault
  // {"kind": "status"|"delay"|"malformed"|"ret", "path_prefix", "method", "count", "status", "ret", "msg",
  // "delay"} orders one; DELETE /__standin/faults clears them. Call before start().
  void enableControlRoutes();

  [[nodiscard]] std::vector<RecordedCall> calls() const;
  void clearCalls();
  // One line per request: method, path and status, never the query (it carries tokens).
  void setTrace(std::function<void(const std::string& line)> trace);

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
    std::size_t maxBodyBytes = 0;
    // The pattern's leading literal text: paths without it are passed over without running the pattern.
    std::string prefix;
    [[nodiscard]] bool matches(const std::string& path, std::smatch* match = nullptr) const;
  };
  struct Incoming;

  [[nodiscard]] static std::string literalPrefix(const std::string& pattern);
  void serve(Incoming& in);
  [[nodiscard]] std::size_t bodyCap(const std::string& method, const std::string& path) const;
  [[nodiscard]] Reply refuse(Refusal why) const;
  void record(RecordedCall recorded);
  Reply dispatch(Call& call);
  bool takeFault(const Call& call, Fault& out);
  bool pause(double seconds);
  bool hold();

  std::string name_;
  std::unique_ptr<Listener> server_;
  std::thread thread_;
  int port_ = 0;
  std::vector<Route> routes_;
  Limits limits_;
  RouteScope scope_;
  Refuser refuser_;
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
  std::deque<RecordedCall> calls_;
  std::size_t recordedBytes_ = 0;
  std::function<void(const std::string&)> trace_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  std::size_t held_ = 0;
  std::uint64_t releases_ = 0;
};

}  // namespace standin
