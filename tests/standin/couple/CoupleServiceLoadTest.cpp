// Many clients at once on the couple's shared notes: every answer is a success or a refusal the service
// defines, and the data left behind is exactly what the successful answers imply.
#include "tests/standin/couple/CoupleStandinFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace couple_test;

constexpr int kClients = 64;
constexpr int kOperationsPerClient = 50;
constexpr int kSeedNotes = 16;

// What one client saw succeed.
struct Seen {
  std::map<qint64, QString> created;              // id -> content it was created with
  std::vector<std::pair<qint64, QString>> edits;  // id, content written
  std::vector<qint64> deletes;
  int comments = 0;
  std::vector<std::string> faults;  // answers no client should ever get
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

class LoadClient {
 public:
  LoadClient(int port, QString token, qint64 me) : client_("127.0.0.1", port), token_(std::move(token)), me_(me) {
    client_.set_keep_alive(true);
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

QJsonObject dataOf(const httplib::Result& result) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object().value("data").toObject();
}

void runClient(int index, LoadClient& client, SharedIds& ids, qint64 lovers, Seen& seen) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(index) + 1);
  const auto expect = [&](const char* what, const httplib::Result& result, std::initializer_list<int> allowed) {
    if (!result) {
      seen.faults.push_back(std::string(what) + ": no answer (" + httplib::to_string(result.error()) + ")");
      return 0;
    }
    for (const int status : allowed) {
      if (result->status == status) {
        return status;
      }
    }
    seen.faults.push_back(std::string(what) + ": " + std::to_string(result->status) + " " + result->body);
    return 0;
  };
  for (int i = 0; i < kOperationsPerClient; ++i) {
    const QString mark = QStringLiteral("%1-%2").arg(index).arg(i);
    const int roll = std::uniform_int_distribution<int>(0, 99)(random);
    if (roll < 20) {
      const auto r = client.send("POST", QStringLiteral("/api/v2/user/%1/note/").arg(client.me()),
                                 {{"content", "c" + mark}, {"resource_type", 1}});
      if (expect("create", r, {200}) == 200) {
        const qint64 id = dataOf(r).value("id").toInteger();
        seen.created[id] = "c" + mark;
        ids.add(id);
      }
    } else if (roll < 50) {
      const qint64 id = ids.pick(random);
      const auto r = client.send("PUT", QStringLiteral("/api/v2/note/%1/").arg(id), {{"content", "e" + mark}});
      if (expect("edit", r, {200, 404}) == 200) {
        if (dataOf(r).value("content").toString() != "e" + mark) {
          seen.faults.push_back("edit answered another content: " + r->body);
        }
        seen.edits.emplace_back(id, "e" + mark);
      }
    } else if (roll < 62) {
      const qint64 id = ids.pick(random);
      if (expect("delete", client.del(QStringLiteral("/api/v2/note/%1/").arg(id)), {200, 404}) == 200) {
        seen.deletes.push_back(id);
      }
    } else if (roll < 70) {
      const qint64 id = ids.pick(random);
      const auto r = client.send("POST", QStringLiteral("/api/v2/note/%1/comment/").arg(id),
                                 {{"content", "m" + mark}, {"comment_to_comment_id", "0"}});
      if (expect("comment", r, {200, 404}) == 200) {
        ++seen.comments;
      }
    } else if (roll < 85) {
      expect("read", client.get(QStringLiteral("/api/v2/note/%1/").arg(ids.pick(random))), {200, 404});
    } else if (roll < 95) {
      expect("list", client.get(QStringLiteral("/api/v2/lover/%1/note/").arg(lovers), "page=1&limit=20"), {200});
    } else {
      expect("feed", client.get(QStringLiteral("/api/v3/lover/%1/activity/").arg(lovers), "page=2&limit=10"), {200});
    }
  }
}

TEST_F(CoupleStandin, SixtyFourClientsOnSharedNotesLeaveExactlyWhatTheirAnswersImply) {
  const auto his = service_->issueTokens(couple_.maleId);
  const auto hers = service_->issueTokens(couple_.femaleId);
  token_ = his.accessToken;
  SharedIds ids;
  std::map<qint64, QString> seeded;
  for (int i = 0; i < kSeedNotes; ++i) {
    const QString content = QStringLiteral("seed-%1").arg(i);
    const Answer note =
        request("POST", QStringLiteral("/api/v2/user/%1/note/").arg(couple_.maleId), {{"content", content}});
    ASSERT_EQ(note.ret(), 0);
    seeded[note.data()["id"].toInteger()] = content;
    ids.add(note.data()["id"].toInteger());
  }

  std::vector<std::unique_ptr<LoadClient>> clients;
  std::vector<Seen> seen(kClients);
  for (int i = 0; i < kClients; ++i) {
    const bool him = i % 2 == 0;
    clients.push_back(std::make_unique<LoadClient>(service_->service().port(),
                                                   him ? his.accessToken : hers.accessToken,
                                                   him ? couple_.maleId : couple_.femaleId));
  }
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kClients; ++i) {
      threads.emplace_back([&, i] { runClient(i, *clients[i], ids, couple_.loversId, seen[i]); });
    }
  }

  // Fold what the clients saw into what must be stored.
  std::map<qint64, QString> initial = seeded;
  std::map<qint64, std::set<QString>> written;
  std::map<qint64, int> deletes;
  int comments = 0;
  for (const Seen& s : seen) {
    for (const auto& fault : s.faults) {
      ADD_FAILURE() << fault;
    }
    initial.insert(s.created.begin(), s.created.end());
    for (const auto& [id, content] : s.edits) {
      written[id].insert(content);
    }
    for (const qint64 id : s.deletes) {
      ++deletes[id];
    }
    comments += s.comments;
  }

  const Answer list = request("GET", QStringLiteral("/api/v2/lover/%1/note/").arg(couple_.loversId),
                              {{"page", "1"}, {"limit", "100000"}});
  ASSERT_EQ(list.status, 200);
  std::map<qint64, QString> stored;
  for (const QJsonValue note : list.data().toArray()) {
    stored[note["id"].toInteger()] = note["content"].toString();
  }
  for (const auto& [id, content] : initial) {
    SCOPED_TRACE(id);
    const int deleted = deletes.count(id) ? deletes.at(id) : 0;
    EXPECT_LE(deleted, 1) << "a note was deleted twice";
    if (deleted == 1) {
      EXPECT_EQ(stored.count(id), 0u);
      EXPECT_EQ(request("GET", QStringLiteral("/api/v2/note/%1/").arg(id), {}).status, 404);
      continue;
    }
    ASSERT_EQ(stored.count(id), 1u);
    // The last committed edit wins; with none, the note is as it was created.
    if (written.count(id)) {
      EXPECT_EQ(written.at(id).count(stored.at(id)), 1u) << stored.at(id).toStdString();
    } else {
      EXPECT_EQ(stored.at(id), content);
    }
  }
  for (const auto& [id, content] : stored) {
    EXPECT_EQ(initial.count(id), 1u) << "a note nobody created: " << id;
  }
  const QJsonValue stats = request("GET", QStringLiteral("/api/v2/user/%1/stats/").arg(couple_.maleId), {}).data();
  EXPECT_EQ(stats["note_count"].toInteger(), static_cast<qint64>(stored.size()));
  EXPECT_EQ(stats["comment_count"].toInteger(), comments);
}

}  // namespace
