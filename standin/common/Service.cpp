#include "standin/common/Service.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <map>

namespace standin {
namespace {

QJsonObject parseQuery(const QByteArray& text) {
  QJsonObject out;
  const QUrlQuery query(QString::fromUtf8(text));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
    out.insert(key, value);
  }
  return out;
}

}  // namespace

Service::Service(std::string name) : name_(std::move(name)), server_(std::make_unique<httplib::Server>()) {}

Service::~Service() { stop(); }

void Service::addRoute(const std::string& method, const std::string& pathPattern, Handler handler) {
  routes_.push_back({method, std::regex(pathPattern), std::move(handler)});
}

QString Service::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

bool Service::start(int port) {
  const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    const std::string& target = req.target;
    const auto q = target.find('?');
    Call call;
    call.method = QString::fromStdString(req.method);
    call.path = QString::fromStdString(target.substr(0, q));
    const QByteArray rawQuery = q == std::string::npos ? QByteArray() : QByteArray::fromStdString(target.substr(q + 1));
    call.query = parseQuery(rawQuery);
    call.headers = {req.headers.begin(), req.headers.end()};
    const std::string contentType = req.get_header_value("Content-Type");
    const QByteArray rawBody = QByteArray::fromStdString(req.body);
    if (contentType.rfind("application/json", 0) == 0) {
      call.body = QJsonDocument::fromJson(rawBody).object();
    } else if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
      call.body = parseQuery(rawBody);
    }
    std::vector<Part> parts;
    for (const auto& [name, file] : req.files) {
      parts.push_back({QString::fromStdString(file.name), QString::fromStdString(file.filename),
                       QString::fromStdString(file.content_type), QByteArray::fromStdString(file.content)});
      if (file.filename.empty()) {
        call.body.insert(QString::fromStdString(file.name), QString::fromStdString(file.content));
      } else {
        call.files.push_back({parts.back().name, parts.back().fileName, parts.back().contentType,
                              parts.back().content});
      }
    }
    call.params = call.query;
    for (auto it = call.body.begin(); it != call.body.end(); ++it) {
      call.params.insert(it.key(), it.value());
    }
    {
      std::lock_guard lock(mutex_);
      calls_.push_back({call.method, call.path, rawQuery, call.query, call.body, rawBody, contentType, parts});
    }
    const Reply reply = dispatch(call);
    res.status = reply.status;
    res.set_content(reply.body.toStdString(), reply.contentType.c_str());
    std::function<void(const std::string&)> trace;
    {
      std::lock_guard lock(mutex_);
      trace = trace_;
    }
    if (trace) {
      trace(req.method + " " + call.path.toStdString() + " " + std::to_string(reply.status));
    }
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  server_->Put(".*", handle);
  server_->Delete(".*", handle);
  server_->Patch(".*", handle);
  server_->Options(".*", handle);
  server_->set_keep_alive_timeout(2);

  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ <= 0) {
    port_ = 0;
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    stopped_ = false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop that comes before the server runs would be lost, and the listening thread would never end.
  while (!server_->is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Service::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

void Service::injectFault(const Fault& fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(fault);
}

void Service::enableControlRoutes() {
  addRoute("POST", "/__standin/faults", [this](const Call& call) {
    static const std::map<QString, Fault::Kind> kinds{{QStringLiteral("status"), Fault::Kind::HttpStatus},
                                                      {QStringLiteral("delay"), Fault::Kind::Delay},
                                                      {QStringLiteral("malformed"), Fault::Kind::MalformedJSON},
                                                      {QStringLiteral("ret"), Fault::Kind::RetWithNullData}};
    const auto kind = kinds.find(call.body.value(QStringLiteral("kind")).toString());
    if (kind == kinds.end()) {
      return Reply::error(400, 400, QStringLiteral("unknown fault kind"));
    }
    Fault fault;
    fault.kind = kind->second;
    fault.pathPrefix = call.body.value(QStringLiteral("path_prefix")).toString();
    fault.method = call.body.value(QStringLiteral("method")).toString();
    fault.count = call.body.value(QStringLiteral("count")).toInt(1);
    fault.status = call.body.value(QStringLiteral("status")).toInt(500);
    fault.ret = call.body.value(QStringLiteral("ret")).toInt(0);
    fault.msg = call.body.value(QStringLiteral("msg")).toString();
    fault.delaySeconds = call.body.value(QStringLiteral("delay")).toDouble(0);
    injectFault(fault);
    return Reply::ok();
  });
  addRoute("DELETE", "/__standin/faults", [this](const Call&) {
    clearFaults();
    return Reply::ok();
  });
}

void Service::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::vector<Service::RecordedCall> Service::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void Service::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void Service::setTrace(std::function<void(const std::string&)> trace) {
  std::lock_guard lock(mutex_);
  trace_ = std::move(trace);
}

bool Service::takeFault(const Call& call, Fault& out) {
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!call.path.startsWith(it->pathPrefix)) {
      continue;
    }
    if (!it->method.isEmpty() && it->method.compare(call.method, Qt::CaseInsensitive) != 0) {
      continue;
    }
    out = *it;
    if (it->count > 0 && --it->count == 0) {
      faults_.erase(it);
    }
    return true;
  }
  return false;
}

bool Service::pause(double seconds) {
  std::unique_lock lock(mutex_);
  return !stopping_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopped_; });
}

Reply Service::dispatch(Call& call) {
  Fault fault;
  if (takeFault(call, fault)) {
    switch (fault.kind) {
      case Fault::Kind::HttpStatus:
        return Reply::error(fault.status, fault.ret, fault.msg);
      case Fault::Kind::RetWithNullData:
        return Reply::envelope(QJsonValue::Null, fault.ret, fault.msg, 200);
      case Fault::Kind::MalformedJSON: {
        Reply reply;
        reply.body = "{\"ret\": 0, \"data\": {";
        return reply;
      }
      case Fault::Kind::Delay:
        if (!pause(fault.delaySeconds)) {
          return Reply::error(503, 503, QStringLiteral("stopping"));
        }
        break;
    }
  }
  const std::string path = call.path.toStdString();
  bool pathKnown = false;
  for (const auto& route : routes_) {
    std::smatch match;
    if (!std::regex_match(path, match, route.pattern)) {
      continue;
    }
    pathKnown = true;
    if (route.method != call.method.toStdString()) {
      continue;
    }
    call.captures.clear();
    for (std::size_t i = 1; i < match.size(); ++i) {
      call.captures.append(QUrl::fromPercentEncoding(QByteArray::fromStdString(match[i].str())));
    }
    try {
      return route.handler(call);
    } catch (const std::exception& e) {
      return Reply::error(500, 500, QString::fromUtf8(e.what()));
    }
  }
  if (pathKnown) {
    return Reply::error(405, 405, QStringLiteral("method not allowed"));
  }
  return Reply::error(404, 404, QStringLiteral("not found"));
}

}  // namespace standin
