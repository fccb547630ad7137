#pragma once

// Many clients on one couple's shared notes: the client, the pool of note ids they aim at, and one step of
// the mix (creates, edits, deletes, comments, reads, pages of the list and of the feed). The load test
// checks what the steps leave behind; the load benchmark times them.
#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace shared_notes_load {

class LoadClient {
 public:
  LoadClient(int port, QString token, qint64 me) : client_("127.0.0.1", port), token_(std::move(token)), me_(me) {
    client_.set_keep_alive(true);
    client_.set_tcp_nodelay(true);
    client_.set_connection_timeout(10);
    client_.set_read_timeout(30);
    client_.set_write_timeout(30);
  }

  httplib::Result get(const QString& path, const QString& query = {}) {
    return client_.Get(target(path, query).c_str());
  }
  httplib::Result del(const QString& path) { return client_.Delete(target(path).c_str()); }
  httplib::Result send(const std::string& method, const QString& path, QJsonObject body) {
    body.insert(QStringLiteral("udid"), QStringLiteral("ios_load"));
    body.insert(QStringLiteral("access_token"), token_);
    const std::string text = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    const std::string where = path.toStdString();
    return method == "POST" ? client_.Post(where.c_str(), text, "application/json")
                            : client_.Put(where.c_str(), text, "application/json");
  }
  [[nodiscard]] qint64 me() const { return me_; }

 private:
  std::string target(const QString& path, const QString& query = {}) const {
    return (path + QStringLiteral("?udid=ios_load&access_token=") + token_ +
            (query.isEmpty() ? QString() : QLatin1Char('&') + query))
        .toStdString();
  }

  httplib::Client client_;
  QString token_;
  qint64 me_;
};

// The ids every client picks its targets from; created notes join it, deleted ones stay (and answer 404).
class SharedIds {
 public:
  void add(qint64 id) {
    std::lock_guard lock(mutex_);
    ids_.push_back(id);
  }
  // Mostly among the newest few, so that edits, deletes and comments of one note often meet.
  qint64 pick(std::mt19937& random) {
    std::lock_guard lock(mutex_);
    const std::size_t newest = std::min<std::size_t>(ids_.size(), 4);
    const bool crowd = std::uniform_int_distribution<int>(0, 9)(random) < 7;
    const std::size_t from = crowd ? ids_.size() - newest : 0;
    return ids_[std::uniform_int_distribution<std::size_t>(from, ids_.size() - 1)(random)];
  }

 private:
  std::mutex mutex_;
  std::vector<qint64> ids_;
};

struct Step {
  enum class Kind { Create, Edit, Delete, Comment, Read, List, Feed };
  Kind kind = Kind::Read;
  qint64 id = 0;     // the note aimed at (or made)
  QString content;   // what a create or an edit wrote
  httplib::Result result{nullptr, httplib::Error::Unknown};

  [[nodiscard]] const char* name() const {
    static const char* const names[] = {"create", "edit", "delete", "comment", "read", "list", "feed"};
    return names[static_cast<int>(kind)];
  }
  [[nodiscard]] bool succeeded() const { return result && result->status == 200; }
  // Success, or 404 for a note another client deleted; anything else is a fault of the service.
  [[nodiscard]] bool answeredAsDefined() const {
    if (!result) {
      return false;
    }
    const bool mayBeGone = kind == Kind::Edit || kind == Kind::Delete || kind == Kind::Comment || kind == Kind::Read;
    return result->status == 200 || (mayBeGone && result->status == 404);
  }
  [[nodiscard]] QJsonObject data() const {
    return QJsonDocument::fromJson(QByteArray::fromStdString(result->body))
        .object()
        .value(QStringLiteral("data"))
        .toObject();
  }
};

// One step of the mix; `mark` makes what it writes unique. A created note joins the pool.
inline Step mixedStep(LoadClient& client, SharedIds& ids, qint64 lovers, std::mt19937& random, const QString& mark) {
  Step step;
  const int roll = std::uniform_int_distribution<int>(0, 99)(random);
  if (roll < 20) {
    step.kind = Step::Kind::Create;
    step.content = QStringLiteral("c") + mark;
    step.result = client.send("POST", QStringLiteral("/api/v2/user/%1/note/").arg(client.me()),
                              {{"content", step.content}, {"resource_type", 1}});
    if (step.succeeded()) {
      step.id = step.data().value(QStringLiteral("id")).toInteger();
      ids.add(step.id);
    }
  } else if (roll < 50) {
    step.kind = Step::Kind::Edit;
    step.id = ids.pick(random);
    step.content = QStringLiteral("e") + mark;
    step.result = client.send("PUT", QStringLiteral("/api/v2/note/%1/").arg(step.id), {{"content", step.content}});
  } else if (roll < 62) {
    step.kind = Step::Kind::Delete;
    step.id = ids.pick(random);
    step.result = client.del(QStringLiteral("/api/v2/note/%1/").arg(step.id));
  } else if (roll < 70) {
    step.kind = Step::Kind::Comment;
    step.id = ids.pick(random);
    step.result = client.send("POST", QStringLiteral("/api/v2/note/%1/comment/").arg(step.id),
                              {{"content", QStringLiteral("m") + mark}, {"comment_to_comment_id", "0"}});
  } else if (roll < 85) {
    step.kind = Step::Kind::Read;
    step.id = ids.pick(random);
    step.result = client.get(QStringLiteral("/api/v2/note/%1/").arg(step.id));
  } else if (roll < 95) {
    step.kind = Step::Kind::List;
    step.result = client.get(QStringLiteral("/api/v2/lover/%1/note/").arg(lovers), QStringLiteral("page=1&limit=20"));
  } else {
    step.kind = Step::Kind::Feed;
    step.result =
        client.get(QStringLiteral("/api/v3/lover/%1/activity/").arg(lovers), QStringLiteral("page=2&limit=10"));
  }
  return step;
}

}  // namespace shared_notes_load
