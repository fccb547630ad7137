/*
 * Runs a small HTTP service on the loopback address, with routes, injected faults and a record of
 * calls. A listening thread hands each connection to a pool thread, where a stream with deadlines
 * feeds the library's parser. Soundly framed requests reach serve(), which reads the body under a
 * cap, records the call and passes readable ones to dispatch(), where a fault may act before a
 * route is chosen. Calls, faults and the stop and release state are shared under mutex_, and
 * stopping_ wakes paused or held requests. Routes are read without that lock, so they must be in
 * place before start().
 */
#include "standin/common/Service.h"

#include "standin/common/Database.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

namespace standin {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Set by a handler whose request left unread bytes behind (a refused body, unsound framing): the
// connection ends after this reply, so those bytes are never read as a request. A connection is served on
// one thread from start to end, so the flag needs no more than that thread.
thread_local bool endConnection = false;

// One client connection as the library's request parser reads it. Besides the wait for each read and
// write, a whole request must arrive within a deadline: a client that trickles its bytes in just often
// enough to beat each wait is dropped all the same.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int fd, std::chrono::milliseconds readWait, std::chrono::milliseconds writeWait)
      : fd_(fd), readWait_(readWait), writeWait_(writeWait) {}

  // Called before each request is parsed, so idle time between requests does not count against the
  // next one.
  void startRequest(std::chrono::milliseconds allowed) { deadline_ = SteadyClock::now() + allowed; }
  [[nodiscard]] bool hasBuffered() const { return next_ < filled_; }

  bool is_readable() const override { return hasBuffered() || waitFor(POLLIN, readWait_); }
  bool is_writable() const override { return waitFor(POLLOUT, writeWait_); }

  ssize_t read(char* ptr, std::size_t size) override {
    // One recv() may bring the end of one request and the start of the next. The surplus stays in
    // buffer_ for later reads, so one stream has to serve the whole connection.
    if (!hasBuffered()) {
      if (!waitFor(POLLIN, readWait_)) {
        return -1;
      }
      const ssize_t n = ::recv(fd_, buffer_, sizeof(buffer_), 0);
      if (n <= 0) {
        return n;
      }
      next_ = 0;
      filled_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, filled_ - next_);
    std::memcpy(ptr, buffer_ + next_, n);
    next_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    if (!waitFor(POLLOUT, writeWait_)) {
      return -1;
    }
    // send() may take fewer bytes than asked, which the caller learns from the count. MSG_NOSIGNAL
    // turns a write to a closed connection into an error instead of a signal that could end the
    // process.
    return ::send(fd_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  // Reads wait no longer than the request's deadline allows; writes only for their own wait.
  bool waitFor(short events, std::chrono::milliseconds wait) const {
    auto limit = wait;
    // With a read wait of 5000 ms and 1200 ms left to the deadline, the poll lasts at most 1200
    // ms.
    if (events == POLLIN) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - SteadyClock::now());
      limit = std::min(limit, left);
    }
    // poll() takes a negative timeout as no limit at all, so an expired deadline has to return
    // here.
    if (limit.count() <= 0) {
      return false;
    }
    pollfd p{fd_, events, 0};
    // A hang-up or error counts as ready: the recv() or send() that follows then reports it at
    // once.
    return ::poll(&p, 1, static_cast<int>(limit.count())) > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
  }

  template <typename Query>
  void address(Query query, std::string& ip, int& port) const {
    // Reads IPv4 only, which fits the address start() binds to. When the lookup fails, ip and port
    // keep what the caller put in them.
    sockaddr_in where{};
    socklen_t length = sizeof(where);
    char text[INET_ADDRSTRLEN] = {};
    if (query(fd_, reinterpret_cast<sockaddr*>(&where), &length) == 0 &&
        ::inet_ntop(AF_INET, &where.sin_addr, text, sizeof(text)) != nullptr) {
      ip = text;
      port = ntohs(where.sin_port);
    }
  }

  int fd_;
  std::chrono::milliseconds readWait_;
  std::chrono::milliseconds writeWait_;
  // Already expired, so nothing can be read from the socket until startRequest() sets a real
  // deadline.
  SteadyClock::time_point deadline_ = SteadyClock::now();
  char buffer_[4096] = {};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace

// The HTTP server with two knobs the library keeps to itself: the listen backlog, fixed small at build
// time, is told again once bound (Linux takes a second listen() as the new backlog); and each connection
// is served through a stream that holds every request to a deadline.
class Listener final : public httplib::Server {
 public:
  // Needs a bound socket, so start() calls it between binding and accepting.
  bool widenBacklog(int backlog) { return ::listen(svr_sock_, backlog) == 0; }
  // Pool threads read these values without a lock, so they are set before the server begins to
  // accept.
  void setTimes(std::chrono::milliseconds read, std::chrono::milliseconds write, std::chrono::milliseconds request,
                std::chrono::seconds idle) {
    readWait_ = read;
    writeWait_ = write;
    requestDeadline_ = request;
    idle_ = idle;
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    // A reply goes out as headers and body in two writes; with Nagle on, the body waits for the client's
    // delayed acknowledgement (tens of milliseconds on every request).
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    ConnectionStream stream(sock, readWait_, writeWait_);
    bool ok = true;
    for (std::size_t served = 0; served < keep_alive_max_count_ && nextRequestArrives(stream, sock); ++served) {
      stream.startRequest(requestDeadline_);
      bool closed = false;
      // The second argument tells the library that this is the last request served on the
      // connection. With a maximum of 5, that is the round where served is 4.
      ok = process_request(stream, served + 1 == keep_alive_max_count_, closed, nullptr);
      // Taking the flag also resets it. Left set, it would end the next connection on this pool
      // thread after its first request.
      const bool ended = std::exchange(endConnection, false);
      if (!ok || closed || ended) {
        break;
      }
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }

  // An idle connection waits for its next request no longer than the keep-alive time, and not at all
  // once the server stops.
  bool nextRequestArrives(const ConnectionStream& stream, int sock) const {
    // Bytes of the next request may already be in the stream's buffer, where poll() on the socket
    // would not see them.
    if (stream.hasBuffered()) {
      return true;
    }
    const auto until = SteadyClock::now() + idle_;
    while (svr_sock_ != INVALID_SOCKET && SteadyClock::now() < until) {
      pollfd p{sock, POLLIN, 0};
      // Waiting in slices of 50 ms lets the loop notice a stopped server soon, even when idle_ is
      // much longer.
      const int ready = ::poll(&p, 1, 50);
      if (ready != 0) {
        return ready > 0;
      }
    }
    return false;
  }

  std::chrono::milliseconds readWait_{5000};
  std::chrono::milliseconds writeWait_{5000};
  std::chrono::milliseconds requestDeadline_{30000};
  std::chrono::seconds idle_{2};
};

namespace {

// Reads query strings and form bodies alike. A key given twice keeps its last value: a=1&a=2 gives
// a as 2.
QJsonObject parseQuery(const QByteArray& text) {
  QJsonObject out;
  const QUrlQuery query(QString::fromUtf8(text));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
    out.insert(key, value);
  }
  return out;
}

// Connections wait only for a free thread, and threads are made only when all are busy: an idle service
// costs a few threads, a busy one up to the limit.
class WorkerPool final : public httplib::TaskQueue {
 public:
  // A limit of zero or less becomes one, since a pool without threads would queue connections that
  // nothing takes.
  explicit WorkerPool(int limit) : limit_(limit > 0 ? static_cast<std::size_t>(limit) : 1) {}
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(fn));
    // idle_ still counts a thread that was woken but has not yet run, so it is compared with the
    // queue length. With one idle thread and two jobs queued, a second thread is made; a test for
    // idle_ being 0 would leave the second job waiting.
    if (idle_ < jobs_.size() && threads_.size() < limit_) {
      threads_.emplace_back([this] { work(); });
    }
    wake_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      // The destructor calls this again after the library has, and joining the same threads twice
      // would throw.
      if (stopping_) {
        return;
      }
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) {
      thread.join();
    }
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
      --idle_;
      // An empty queue here means the pool is stopping. Jobs still queued at that point are run
      // first, so connections already accepted are not left unclosed.
      if (jobs_.empty()) {
        return;
      }
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      // A job lasts as long as its whole connection; holding the lock through it would block
      // enqueue() and the other workers.
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// Content-Length must be one plain number, however many times it is given: two different lengths leave
// the body's end to whoever reads it (request smuggling).
bool framingIsSound(const httplib::Request& req) {
  std::string seen;
  const auto [first, last] = req.headers.equal_range("Content-Length");
  for (auto it = first; it != last; ++it) {
    std::string_view rest = it->second;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) {
        item.remove_prefix(1);
      }
      while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) {
        item.remove_suffix(1);
      }
      // Eighteen digits always fit in 64 bits, so serve() can convert the value without overflow.
      if (item.empty() || item.size() > 18 || item.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
      }
      // Lengths are compared as text: "5, 5" passes, while "5, 05" is refused although the numbers
      // are equal.
      if (!seen.empty() && seen != item) {
        return false;
      }
      seen = item;
    }
  }
  return true;
}

// Depth of nesting outside strings; JSON that nests deeper than a request ever needs is refused before
// anything parses it recursively.
bool nestsWithin(const QByteArray& text, int maxDepth) {
  // With maxDepth 2, [[1]] passes and [[[1]]] fails at its third bracket. Mismatched brackets are
  // left for the JSON parser to refuse.
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and expose brackets that are only text.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) {
        return false;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::optional<QJsonObject> jsonObject(const QByteArray& text, int maxDepth) {
  // A request that names JSON but sends no body counts as an empty object, not as malformed.
  if (text.isEmpty()) {
    return QJsonObject();
  }
  // Only the error flag matters, not the decoded text. Stateless makes a sequence cut off at the
  // end an error rather than input still to be continued.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  [[maybe_unused]] const QString decoded = utf8.decode(text);
  if (utf8.hasError() || !nestsWithin(text, maxDepth)) {
    return std::nullopt;
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    return std::nullopt;
  }
  return document.object();
}

// Counts the query and body bytes only, so the total is lower than the memory really used.
// record() adds this figure and later subtracts it, so a call must not change size while it is
// kept.
std::size_t recordedSize(const Service::RecordedCall& call) {
  std::size_t size = static_cast<std::size_t>(call.rawBody.size() + call.rawQuery.size());
  for (const auto& part : call.parts) {
    size += static_cast<std::size_t>(part.content.size());
  }
  return size;
}

}  // namespace

// One request on its way in: what the library parsed, how to read its body (absent for methods without
// one), and the response to fill.
struct Service::Incoming {
  const httplib::Request& req;
  httplib::Response& res;
  const httplib::ContentReader* reader;
};

Service::Service(std::string name) : name_(std::move(name)), server_(std::make_unique<Listener>()) {}

Service::~Service() { stop(); }

// A maxBodyBytes of 0 leaves the route under the general limit. Where patterns overlap, order
// counts: dispatch() runs the first route whose path and method both match.
void Service::addRoute(const std::string& method, const std::string& pathPattern, Handler handler,
                       std::size_t maxBodyBytes) {
  routes_.push_back({method, std::regex(pathPattern), std::move(handler), maxBodyBytes, literalPrefix(pathPattern)});
}

// Finds fixed text that a matching path must begin with, so matches() can reject a path without
// running the regex. "/users/(\d+)" gives "/users/". An empty result filters nothing, which makes
// it the answer when no prefix is certain.
std::string Service::literalPrefix(const std::string& pattern) {
  // An alternative at the top level may begin with anything.
  int depth = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      // Characters inside a class are literal, so a bar or parenthesis there must not be counted.
      i = pattern.find(']', i + 2);
      if (i == std::string::npos) {
        return {};
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == '|' && depth == 0) {
      return {};
    }
  }
  std::string prefix = pattern.substr(0, pattern.find_first_of("\\^$.|?*+()[]{}"));
  // A quantifier binds to the character before it, which is then not certain to be there.
  if (!prefix.empty() && prefix.size() < pattern.size() &&
      std::string_view("?*{").find(pattern[prefix.size()]) != std::string_view::npos) {
    // For "/items?" the cut leaves "/items", and dropping the s gives "/item", which both possible
    // paths begin with. A plus needs no such step, as it still requires one occurrence.
    prefix.pop_back();
  }
  return prefix;
}

// The pattern must cover the whole path, not just its start. A filled match points into path, so
// the caller's string has to outlive it.
bool Service::Route::matches(const std::string& path, std::smatch* match) const {
  if (path.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  return match != nullptr ? std::regex_match(path, *match, pattern) : std::regex_match(path, pattern);
}

QString Service::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

// Looks the route up ahead of dispatch(), because the body is read first. The first matching route
// with a cap of its own decides.
std::size_t Service::bodyCap(const std::string& method, const std::string& path) const {
  for (const auto& route : routes_) {
    if (route.method == method && route.maxBodyBytes > 0 && route.matches(path)) {
      return route.maxBodyBytes;
    }
  }
  return limits_.maxBodyBytes;
}

Reply Service::refuse(Refusal why) const { return refuser_ ? refuser_(why) : defaultRefusal(why); }

Reply Service::defaultRefusal(Refusal why) {
  switch (why) {
    case Refusal::MalformedBody:
      return Reply::error(400, 400, QStringLiteral("malformed body"));
    case Refusal::BadFraming:
      return Reply::error(400, 400, QStringLiteral("bad request"));
    case Refusal::PayloadTooLarge:
      return Reply::error(413, 413, QStringLiteral("payload too large"));
    case Refusal::NotFound:
      return Reply::error(404, 404, QStringLiteral("not found"));
    case Refusal::MethodNotAllowed:
      return Reply::error(405, 405, QStringLiteral("method not allowed"));
    // Shares the return after the switch, so the function also has a value when no case matches.
    case Refusal::Internal:
      break;
  }
  return Reply::error(500, 500, QStringLiteral("internal error"));
}

void Service::serve(Incoming& in) {
  const httplib::Request& req = in.req;
  const std::string& target = req.target;
  const auto q = target.find('?');
  Call call;
  call.method = QString::fromStdString(req.method);
  // Taken from the raw target, so the path is still percent-encoded. An encoded slash stays inside
  // its segment while routes are matched, and dispatch() decodes the captured groups afterwards.
  call.path = QString::fromStdString(target.substr(0, q));
  const QByteArray rawQuery = q == std::string::npos ? QByteArray() : QByteArray::fromStdString(target.substr(q + 1));
  call.query = parseQuery(rawQuery);
  call.headers = {req.headers.begin(), req.headers.end()};
  const std::string contentType = req.get_header_value("Content-Type");

  QByteArray rawBody;
  std::vector<Part> parts;
  bool tooLarge = false;
  bool abandoned = false;
  if (in.reader != nullptr) {
    const std::size_t cap = bodyCap(req.method, call.path.toStdString());
    // The framing check let through only one plain length (or none).
    const std::size_t declared = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
    std::size_t total = 0;
    // Past the cap, bytes are only counted: the client still gets its refusal on an intact connection.
    const auto take = [&](std::size_t n) {
      total += n;
      tooLarge = tooLarge || total > cap;
      // With a cap of 100 and 50 drain bytes, a body of 120 is read to its end and refused on a
      // connection that can go on. At 160 the reader is stopped and the connection ends.
      return total <= cap + limits_.drainBytes;
    };
    // A length this far over is refused on the header alone, without reading any of the body.
    if (declared > cap + limits_.drainBytes) {
      tooLarge = true;
      abandoned = true;
    } else if (req.is_multipart_form_data()) {
      // The first callback opens a part and the second appends to the last one opened, so a part
      // may arrive in several chunks.
      abandoned = !(*in.reader)(
          [&](const httplib::MultipartFormData& file) {
            parts.push_back({QString::fromStdString(file.name), QString::fromStdString(file.filename),
                             QString::fromStdString(file.content_type), QByteArray()});
            return true;
          },
          [&](const char* data, std::size_t length) {
            if (!take(length)) {
              return false;
            }
            if (!tooLarge && !parts.empty()) {
              parts.back().content.append(data, static_cast<qsizetype>(length));
            }
            return true;
          });
    } else {
      // The reader also fails when the client breaks off or misses the deadline, not just when
      // take() stops it; tooLarge tells these cases apart below.
      abandoned = !(*in.reader)([&](const char* data, std::size_t length) {
        if (!take(length)) {
          return false;
        }
        if (!tooLarge) {
          rawBody.append(data, static_cast<qsizetype>(length));
        }
        return true;
      });
    }
    if (tooLarge) {
      // What was kept before the cap was passed is only a fragment, so it is neither recorded nor
      // parsed.
      rawBody.clear();
      parts.clear();
    }
  }

  Reply reply;
  bool readable = !tooLarge && !abandoned;
  // A prefix test, so "application/json; charset=utf-8" counts too.
  if (readable && contentType.rfind("application/json", 0) == 0) {
    if (auto object = jsonObject(rawBody, limits_.maxJsonDepth)) {
      call.body = std::move(*object);
    } else {
      readable = false;
      reply = refuse(Refusal::MalformedBody);
    }
  } else if (readable && contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
    call.body = parseQuery(rawBody);
  }
  for (const auto& part : parts) {
    if (part.fileName.isEmpty()) {
      call.body.insert(part.name, QString::fromUtf8(part.content));
    } else {
      call.files.push_back({part.name, part.fileName, part.contentType, part.content});
    }
  }
  call.params = call.query;
  for (auto it = call.body.begin(); it != call.body.end(); ++it) {
    call.params.insert(it.key(), it.value());
  }
  // Recorded before dispatch(), so refused and faulted requests appear in calls() too, and a held
  // one can be seen while it waits. Requests with unsound framing do not get this far: the
  // pre-routing handler answers them.
  record({call.method, call.path, rawQuery, call.query, call.body, rawBody, contentType, std::move(parts)});

  // A malformed JSON body matches none of these branches and keeps the refusal set above.
  if (tooLarge) {
    reply = refuse(Refusal::PayloadTooLarge);
  } else if (abandoned) {
    reply = refuse(Refusal::BadFraming);
  } else if (readable) {
    reply = dispatch(call);
  }
  in.res.status = reply.status;
  in.res.set_content(reply.body.toStdString(), reply.contentType.c_str());
  if (abandoned) {
    // Whatever is left of the body must never be read as the next request.
    in.res.set_header("Connection", "close");
    endConnection = true;
  }
  std::function<void(const std::string&)> trace;
  {
    std::lock_guard lock(mutex_);
    // Copied so that it runs without the lock, since a trace that calls back into the service, say
    // calls(), needs mutex_ itself.
    trace = trace_;
  }
  if (trace) {
    trace(req.method + " " + call.path.toStdString() + " " + std::to_string(reply.status));
  }
}

void Service::record(RecordedCall recorded) {
  std::lock_guard lock(mutex_);
  recordedBytes_ += recordedSize(recorded);
  calls_.push_back(std::move(recorded));
  // The oldest calls go first until both limits hold, but the newest stays even when it alone is
  // over the byte limit.
  while (calls_.size() > 1 && (calls_.size() > limits_.recordedCalls || recordedBytes_ > limits_.recordedBytes)) {
    recordedBytes_ -= recordedSize(calls_.front());
    calls_.pop_front();
  }
}

// On success the server is already running and port_ holds the port in use, also when 0 asked for
// a free one. When binding fails, port_ is 0 and no thread is started.
bool Service::start(int port) {
  const auto plain = [this](const httplib::Request& req, httplib::Response& res) {
    Incoming in{req, res, nullptr};
    serve(in);
  };
  const auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
    Incoming in{req, res, &reader};
    serve(in);
  };
  server_->Get(".*", plain);
  server_->Options(".*", plain);
  server_->Post(".*", withBody);
  server_->Put(".*", withBody);
  server_->Delete(".*", withBody);
  server_->Patch(".*", withBody);
  // Runs before the body is read, so a request whose end is in doubt is answered without touching
  // its bytes.
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (framingIsSound(req)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    const Reply reply = refuse(Refusal::BadFraming);
    res.status = reply.status;
    res.set_content(reply.body.toStdString(), reply.contentType.c_str());
    res.set_header("Connection", "close");
    endConnection = true;
    return httplib::Server::HandlerResponse::Handled;
  });
  // Failures the library answers itself (a request line it cannot read, an unknown method) get this
  // service's reply shape too.
  server_->set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request&,
                                                                          httplib::Response& res) {
    // A reply that already has text was written by this service and must not be replaced.
    if (!res.body.empty()) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    const Refusal why = res.status == 413   ? Refusal::PayloadTooLarge
                        : res.status == 404 ? Refusal::NotFound
                        : res.status == 405 ? Refusal::MethodNotAllowed
                        : res.status >= 500 ? Refusal::Internal
                                            : Refusal::BadFraming;
    // Only the body and its type come from refuse(); the status stays the library's own. A 414,
    // for example, is worded as BadFraming but still goes out as 414.
    const Reply reply = refuse(why);
    res.set_content(reply.body.toStdString(), reply.contentType.c_str());
    return httplib::Server::HandlerResponse::Handled;
  }));
  server_->setTimes(limits_.readTimeout, limits_.writeTimeout, limits_.requestDeadline,
                    std::chrono::seconds(limits_.keepAliveSeconds));
  server_->set_keep_alive_max_count(static_cast<std::size_t>(limits_.keepAliveMaxRequests));
  // Bodies are read by serve(), which holds each route to its own cap.
  server_->set_payload_max_length(std::numeric_limits<std::size_t>::max());
  const int workers = limits_.workers;
  // The library takes ownership of the queue it is given.
  server_->new_task_queue = [workers] { return new WorkerPool(workers); };

  // Not the library's SO_REUSEPORT: with it a service started again on its old port would share that port with
  // whatever listens there meanwhile instead of finding it taken.
  server_->set_socket_options([](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ <= 0 || !server_->widenBacklog(limits_.backlog)) {
    port_ = 0;
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    // Clears what an earlier stop() left. Otherwise pause() and hold() would return false at once,
    // and delayed requests would get 503 after a restart.
    stopped_ = false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop that comes before the server runs would be lost, and the listening thread would never end.
  while (!server_->is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Wakes paused and held requests before the server is stopped. The listening thread ends only
// after the pool's threads are joined, so a request still held would keep the join below waiting.
// Without a running thread, the second half is skipped.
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
    // Absent or wrongly typed fields fall back to defaults: one request, status 500, ret 0, no
    // delay, and any path or method.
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
  {
    std::lock_guard lock(mutex_);
    faults_.clear();
  }
  // Removing a fault does not free the requests it already holds, so they are released too.
  // releaseHeld() locks mutex_ itself, hence the block that ends the lock first.
  releaseHeld();
}

std::size_t Service::pendingFaults() const {
  std::lock_guard lock(mutex_);
  return faults_.size();
}

// Returns a copy, oldest first, so the caller can go through it while new requests arrive.
std::vector<Service::RecordedCall> Service::calls() const {
  std::lock_guard lock(mutex_);
  return {calls_.begin(), calls_.end()};
}

void Service::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  // record() trims by this running total; left as it was, it would make later calls drop out too
  // early.
  recordedBytes_ = 0;
}

void Service::setTrace(std::function<void(const std::string&)> trace) {
  std::lock_guard lock(mutex_);
  trace_ = std::move(trace);
}

// Faults are tried in the order they were injected, and a request takes at most one. Two faults
// for the same path act in turn: the second starts once the first is used up.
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
    // Only a positive count runs down, so -1 stays until clearFaults(). A count of 1 reaches 0 on
    // its first hit and the fault is removed.
    if (it->count > 0 && --it->count == 0) {
      faults_.erase(it);
    }
    return true;
  }
  return false;
}

std::size_t Service::heldRequests() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void Service::releaseHeld() {
  {
    std::lock_guard lock(mutex_);
    ++releases_;
  }
  stopping_.notify_all();
}

// Waits for a change of number rather than for a flag. If releases_ is 3 on entry, the next
// releaseHeld() makes it 4 and lets this request go, while one that arrives afterwards starts from
// 4 and waits for 5. False means the service is stopping.
bool Service::hold() {
  std::unique_lock lock(mutex_);
  const std::uint64_t generation = releases_;
  ++held_;
  stopping_.wait(lock, [&] { return stopped_ || releases_ != generation; });
  --held_;
  return !stopped_;
}

// True when the full time has passed, false when stop() cut it short. The lock is given up during
// the wait, so other requests go on.
bool Service::pause(double seconds) {
  std::unique_lock lock(mutex_);
  return !stopping_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopped_; });
}

Reply Service::dispatch(Call& call) {
  Fault fault;
  // Faults act before routing, so they can hit a path that no route serves. Delay and Hold go on
  // to normal handling after their wait; the other kinds answer in place of the route, which then
  // does not run.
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
      case Fault::Kind::Hold:
        if (!hold()) {
          return Reply::error(503, 503, QStringLiteral("stopping"));
        }
        break;
    }
  }
  const std::string path = call.path.toStdString();
  bool pathKnown = false;
  for (const auto& route : routes_) {
    std::smatch match;
    if (!route.matches(path, &match)) {
      continue;
    }
    // Remembered across the loop: a path known only under other methods ends as 405, an unknown
    // one as 404.
    pathKnown = true;
    if (route.method != call.method.toStdString()) {
      continue;
    }
    call.captures.clear();
    // Group 0 is the whole path, so captures start at 1. An optional group that took no part gives
    // an empty string, which keeps later positions steady.
    for (std::size_t i = 1; i < match.size(); ++i) {
      call.captures.append(QUrl::fromPercentEncoding(QByteArray::fromStdString(match[i].str())));
    }
    const std::function<Reply()> run = [&route, &call] { return route.handler(call); };
    try {
      // A Refused thrown by the handler passes through the scope before it is caught here, so a
      // transaction scope has already rolled back when the reply is returned.
      return scope_ ? scope_(call, run) : run();
    } catch (const Refused& refused) {
      return refused.reply;
    } catch (const std::exception&) {
      // The cause stays in the service; a client learns only that the service failed.
      return refuse(Refusal::Internal);
    }
  }
  return refuse(pathKnown ? Refusal::MethodNotAllowed : Refusal::NotFound);
}

// The returned scope refers to db, which must outlive its use.
Service::RouteScope Service::transactionScope(Database& db) {
  return [&db](const Call&, const std::function<Reply()>& route) {
    Reply reply;
    db.transaction([&] {
      reply = route();
      // Only the status decides. A reply of 400 or above is still returned though its changes are
      // rolled back, while a 200 with a nonzero ret keeps them. When the commit itself fails,
      // transaction() throws and the prepared reply is dropped.
      return reply.status < 400;
    });
    return reply;
  };
}

// The codes are copied into the returned function, so the caller need not keep them. NotFound and
// MethodNotAllowed keep the default codes and wording.
Service::Refuser Service::envelopeRefuser(RefusalCodes codes) {
  return [codes](Refusal why) {
    switch (why) {
      case Refusal::MalformedBody:
        return Reply::error(400, codes.badRequest, QStringLiteral("请求体不是有效的 JSON 对象"));
      case Refusal::BadFraming:
        return Reply::error(400, codes.badRequest, QStringLiteral("请求格式错误"));
      case Refusal::PayloadTooLarge:
        return Reply::error(413, codes.tooLarge, QStringLiteral("请求体过大"));
      case Refusal::Internal:
        return Reply::error(500, codes.internal, QStringLiteral("服务器内部错误"));
      default:
        return defaultRefusal(why);
    }
  };
}

}  // namespace standin
