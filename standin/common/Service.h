#pragma once

#include "standin/common/Exchange.h"
#include "standin/common/Fault.h"

#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace standin {

// One loopback HTTP service: routes by method and path pattern, faults on demand, and a record of every
// request it received (for tests to check what a client sent).
class Service final {
 public:
  using Handler = std::function<Reply(const Call& call)>;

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

  // A pattern is a regular expression over the whole path; its groups become Call::captures.
  void addRoute(const std::string& method, const std::string& pathPattern, Handler handler);

  // Listens on 127.0.0.1 (port 0: a free one); answers false when it cannot bind.
  bool start(int port = 0);
  void stop();
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] QString hostAndPort() const;
  [[nodiscard]] const std::string& name() const { return name_; }

  void injectFault(const Fault& fault);
  void clearFaults();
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
  };

  Reply dispatch(Call& call);
  bool takeFault(const Call& call, Fault& out);
  bool pause(double seconds);

  std::string name_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::vector<Route> routes_;
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
  std::vector<RecordedCall> calls_;
  std::function<void(const std::string&)> trace_;
  std::condition_variable stopping_;
  bool stopped_ = false;
};

}  // namespace standin
