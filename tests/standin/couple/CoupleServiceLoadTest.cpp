// Many clients at once on the couple's shared notes: every answer is a success or a refusal the service
// defines, and the data left behind is exactly what the successful answers imply.
#include "tests/standin/couple/CoupleStandinFixture.h"
#include "tests/standin/couple/SharedNotesLoad.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QJsonArray>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace couple_test;
using namespace shared_notes_load;

// Together the clients take 64 * 50 = 3200 steps, starting from only 16 notes, so that they meet
// on the same ids.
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

// Runs on a thread of its own. Of its arguments only ids is shared with the other clients. Bad
// answers are collected in seen, and the test reports them once the threads have ended.
void runClient(int index, LoadClient& client, SharedIds& ids, qint64 lovers, Seen& seen) {
  // A fixed seed for each client makes its random numbers the same on every run and different from
  // its neighbours'. How the threads interleave still varies.
  std::mt19937 random(static_cast<std::mt19937::result_type>(index) + 1);
  for (int i = 0; i < kOperationsPerClient; ++i) {
    // Client and step number make each text unique, such as 3-17, so a stored note shows which
    // step wrote it.
    const Step step = mixedStep(client, ids, lovers, random, QStringLiteral("%1-%2").arg(index).arg(i));
    if (!step.answeredAsDefined()) {
      // Without an answer there is no status or body to read, so the result is tested before it is
      // dereferenced.
      seen.faults.push_back(std::string(step.name()) + ": " +
                            (step.result ? std::to_string(step.result->status) + " " + step.result->body
                                         : "no answer (" + httplib::to_string(step.result.error()) + ")"));
      continue;
    }
    // A refusal the service defines is no fault, but it must not count towards the expected data
    // either.
    if (!step.succeeded()) {
      continue;
    }
    switch (step.kind) {
      case Step::Kind::Create:
        seen.created[step.id] = step.content;
        break;
      case Step::Kind::Edit:
        // The answer is the note as this edit left it, whatever other clients do meanwhile.
        if (step.data().value(QStringLiteral("content")).toString() != step.content) {
          seen.faults.push_back("edit answered another content: " + step.result->body);
        }
        seen.edits.emplace_back(step.id, step.content);
        break;
      case Step::Kind::Delete:
        seen.deletes.push_back(step.id);
        break;
      case Step::Kind::Comment:
        ++seen.comments;
        break;
      default:
        break;
    }
  }
}

TEST_F(CoupleStandin, SixtyFourClientsOnSharedNotesLeaveExactlyWhatTheirAnswersImply) {
  const auto his = service_->issueTokens(couple_.maleId);
  const auto hers = service_->issueTokens(couple_.femaleId);
  token_ = his.accessToken;
  SharedIds ids;
  // Kept apart from ids, because the final comparison needs the content each note started with.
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
  // Sized before the threads start, since each thread holds a reference to its own element and
  // growing the vector would move them.
  std::vector<Seen> seen(kClients);
  for (int i = 0; i < kClients; ++i) {
    // Even clients act as him and odd ones as her, 32 each.
    const bool him = i % 2 == 0;
    clients.push_back(std::make_unique<LoadClient>(service_->service().port(),
                                                   him ? his.accessToken : hers.accessToken,
                                                   him ? couple_.maleId : couple_.femaleId));
  }
  {
    // A jthread joins when it is destroyed, so the end of this block waits for all clients. Only
    // after that can seen be read without a lock.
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
      // The answers do not tell in which order edits by different clients were committed, so every
      // text written to a note is kept as a possible final one.
      written[id].insert(content);
    }
    for (const qint64 id : s.deletes) {
      ++deletes[id];
    }
    comments += s.comments;
  }

  // Even if every step created a note there would be 16 + 3200 = 3216, so one page of this size
  // holds them all.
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
    // When several clients delete the same note, only one of them may be told that it succeeded.
    EXPECT_LE(deleted, 1) << "a note was deleted twice";
    if (deleted == 1) {
      EXPECT_EQ(stored.count(id), 0u);
      EXPECT_EQ(request("GET", QStringLiteral("/api/v2/note/%1/").arg(id), {}).status, 404);
      continue;
    }
    // This has to be an ASSERT, because stored.at(id) below throws when the note is missing.
    ASSERT_EQ(stored.count(id), 1u);
    // The last committed edit wins; with none, the note is as it was created.
    if (written.count(id)) {
      // If edits 3-7 and 9-2 both succeeded, either text may remain, but not the one the note was
      // created with.
      EXPECT_EQ(written.at(id).count(stored.at(id)), 1u) << stored.at(id).toStdString();
    } else {
      EXPECT_EQ(stored.at(id), content);
    }
  }
  // The loop above finds notes that were lost, and this one finds notes that no successful answer
  // accounts for.
  for (const auto& [id, content] : stored) {
    EXPECT_EQ(initial.count(id), 1u) << "a note nobody created: " << id;
  }
  const QJsonValue stats = request("GET", QStringLiteral("/api/v2/user/%1/stats/").arg(couple_.maleId), {}).data();
  EXPECT_EQ(stats["note_count"].toInteger(), static_cast<qint64>(stored.size()));
  // The expected number adds up the comments of both users and takes nothing off for deleted
  // notes, so the statistic has to count in the same way.
  EXPECT_EQ(stats["comment_count"].toInteger(), comments);
}

}  // namespace
