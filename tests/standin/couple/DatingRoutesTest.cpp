// Date plans on the couple stand-in: a month's plans with its neighbours, the memory's pictures added and
// removed, deletion, comments and the refusals.
#include "tests/standin/couple/CoupleStandinFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

namespace {

using namespace couple_test;

class DatingRoutes : public CoupleStandin {
 protected:
  void SetUp() override {
    CoupleStandin::SetUp();
    token_ = signIn(1).data()["token"]["access_token"].toString();
    me_ = QString::number(couple_.maleId);
  }
  // Seconds of a wall time in the service's zone (UTC+8).
  static qint64 at(int y, int m, int d, int h = 19) {
    // The fixed offset keeps results independent of the machine's zone: at(2026, 3, 1, 0) is 16:00
    // UTC on 28 February.
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone(8 * 3600)).toSecsSinceEpoch();
  }
  // Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value. A
  // refused plan therefore fails the test but still returns, with whatever data came back.
  QJsonObject plan(qint64 time, const QString& theme = QStringLiteral("1,2"), const QString& place = QStringLiteral("湖边")) {
    const auto answer = request("POST", "/api/v2/user/" + me_ + "/dating/",
                                {{"theme", theme}, {"dating_time", time}, {"address", place}, {"remark", "约吧"}});
    EXPECT_EQ(answer.ret(), 0);
    return answer.data().toObject();
  }
  // Any day of the wanted month will do as the date; the day itself doesn't narrow the list.
  QJsonObject month(const QString& date) {
    const auto answer =
        request("GET", QStringLiteral("/api/v2/lover/%1/dating/").arg(couple_.loversId), {{"date", date}});
    EXPECT_EQ(answer.ret(), 0);
    return answer.data().toObject();
  }
  // Keeps the order of the reply, so comparing the result with a list checks the sorting as well
  // as the members.
  static QList<qint64> ids(const QJsonObject& data) {
    QList<qint64> out;
    for (const auto& d : data["datings"].toArray()) out.append(d.toObject().value("id").toInteger());
    return out;
  }
  // The plan's id travels twice, in the path and as dating_id in the body.
  Answer put(qint64 id, QJsonObject params) {
    params.insert("dating_id", id);
    return request("PUT", QStringLiteral("/api/v2/dating/%1/").arg(id), params);
  }

  QString me_;
};

// The plans sit in January, March and July, leaving gaps on both sides of March, so a neighbour
// has to be searched for and can't be just the month before or after.
TEST_F(DatingRoutes, AMonthListsItsPlansNewestFirstWithTheNearestMonthsThatHavePlans) {
  // These two times test the month's edges in UTC+8: 23:00 on the last day of January and midnight
  // on the first of March. Grouped by UTC, the second would fall into February.
  const auto early = plan(at(2026, 1, 31, 23));
  const auto a = plan(at(2026, 3, 1, 0));
  const auto b = plan(at(2026, 3, 20));
  const auto last = plan(at(2026, 7, 2));
  EXPECT_EQ(a["owner_user_id"].toInteger(), couple_.maleId);
  EXPECT_EQ(a["owner_lover_id"].toInteger(), couple_.loversId);
  EXPECT_EQ(a["image_count"].toInt(), 0);
  EXPECT_EQ(a["dating_time"].toInteger(), at(2026, 3, 1, 0));

  // pre and next hold the first day of the nearest earlier and later month with plans, or null
  // where there is none.
  struct Case {
    const char* day;
    QList<qint64> plans;
    QJsonValue pre;
    QJsonValue next;
  };
  // For 2026-05-09 the list is empty, yet pre skips April to reach March and next skips June to
  // reach July. The first and last months with plans have a null on their outer side.
  const Case cases[] = {
      {"2026-03-15", {b["id"].toInteger(), a["id"].toInteger()}, "2026-01-01", "2026-07-01"},
      {"2026-01-01", {early["id"].toInteger()}, QJsonValue::Null, "2026-03-01"},
      {"2026-05-09", {}, "2026-03-01", "2026-07-01"},
      {"2026-07-31", {last["id"].toInteger()}, "2026-03-01", QJsonValue::Null},
      {"2025-12-01", {}, QJsonValue::Null, "2026-01-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    const auto data = month(QString::fromLatin1(c.day));
    EXPECT_EQ(ids(data), c.plans);
    // A missing key would read as undefined, which differs from null, so the service has to send
    // pre and next even when there is no neighbour.
    EXPECT_EQ(data["pre"], c.pre);
    EXPECT_EQ(data["next"], c.next);
  }
  // The partner sees the same plans; another couple's plan is not readable.
  token_ = signIn(2).data()["token"]["access_token"].toString();
  EXPECT_EQ(ids(month("2026-03-02")).size(), 2);
  EXPECT_EQ(request("GET", "/api/v2/lover/999/dating/", {{"date", "2026-03-02"}}).status, 403);
  // The couple's own id is used here, so the impossible month 13 is the only ground for refusal.
  EXPECT_EQ(request("GET", QStringLiteral("/api/v2/lover/%1/dating/").arg(couple_.loversId), {{"date", "2026-13-02"}})
                .status,
            400);
}

TEST_F(DatingRoutes, AMemoryAddsItsPicturesOnceAndRemovesTheDeletedOnes) {
  const qint64 id = plan(at(2026, 3, 20))["id"].toInteger();
  // The lists are matched by index: a.jpg is 300 high and 200 wide, b.jpg 400 high and 100 wide.
  // Each list is sent as JSON text inside a string.
  auto saved = put(id, {{"content", "看了海"},
                        {"hosts", R"(["img.test","img.test"])"},
                        {"paths", R"(["a.jpg","b.jpg"])"},
                        {"heights", "[300,400]"},
                        {"widths", "[200,100]"},
                        {"del_paths", "[]"}});
  ASSERT_EQ(saved.ret(), 0);
  EXPECT_EQ(saved.data()["content"].toString(), QStringLiteral("看了海"));
  EXPECT_EQ(saved.data()["image_count"].toInt(), 2);
  // The second picture is checked because its values would be wrong if the lists were paired out
  // of step.
  EXPECT_EQ(saved.data()["images"][1]["path"].toString(), QStringLiteral("b.jpg"));
  EXPECT_EQ(saved.data()["images"][1]["height"].toInt(), 400);
  // A repeated save of the same picture keeps one copy; a removal takes it out.
  saved = put(id, {{"content", "看了海"},
                   {"hosts", R"(["img.test","img.test"])"},
                   {"paths", R"(["b.jpg","c.jpg"])"},
                   {"heights", "[1,2]"},
                   {"widths", "[1,2]"},
                   {"del_paths", R"(["a.jpg"])"}});
  ASSERT_EQ(saved.ret(), 0);
  QStringList paths;
  for (const auto& image : saved.data()["images"].toArray()) paths << image.toObject().value("path").toString();
  // From a and b, the save removes a, finds b already there and adds c, which leaves b then c.
  EXPECT_EQ(paths, QStringList({"b.jpg", "c.jpg"}));
  // Read back through the month's list, so this checks what was stored and not only the reply to
  // the save.
  EXPECT_EQ(month("2026-03-01")["datings"][0]["image_count"].toInt(), 2);

  struct Refusal {
    const char* what;
    QJsonObject params;
  };
  // The first case has two paths against one host, height and width. The last is one character
  // over the limit of 150.
  const Refusal refusals[] = {
      {"lists of different lengths", {{"hosts", R"(["h"])"}, {"paths", R"(["x.jpg","y.jpg"])"}, {"heights", "[1]"}, {"widths", "[1]"}}},
      {"a list that is not JSON", {{"paths", "x.jpg"}}},
      {"a memory over 150 characters", {{"content", QString(151, QLatin1Char('x'))}}},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(put(id, r.params).status, 400);
  }
  // The refused saves must leave the memory as it was, still with b.jpg and c.jpg.
  EXPECT_EQ(month("2026-03-01")["datings"][0]["images"].toArray().size(), 2);
}

TEST_F(DatingRoutes, PlansAreCheckedDeletedOnceAndCountTheirComments) {
  const QString path = "/api/v2/user/" + me_ + "/dating/";
  // Each of these four requests has one thing wrong: no theme, a theme part that isn't a number, a
  // time that isn't a number, no address. The fifth is well formed but names a user other than the
  // signed-in one, hence 403 and not 400.
  EXPECT_EQ(request("POST", path, {{"dating_time", at(2026, 3, 1)}, {"address", "x"}}).status, 400);
  EXPECT_EQ(request("POST", path, {{"theme", "1,x"}, {"dating_time", at(2026, 3, 1)}, {"address", "x"}}).status, 400);
  EXPECT_EQ(request("POST", path, {{"theme", "1"}, {"dating_time", "soon"}, {"address", "x"}}).status, 400);
  EXPECT_EQ(request("POST", path, {{"theme", "1"}, {"dating_time", at(2026, 3, 1)}}).status, 400);
  EXPECT_EQ(request("POST", "/api/v2/user/999/dating/", {{"theme", "1"}, {"dating_time", 1}, {"address", "x"}}).status,
            403);

  const qint64 id = plan(at(2026, 3, 20))["id"].toInteger();
  const QString one = QStringLiteral("/api/v2/dating/%1/").arg(id);
  ASSERT_EQ(request("POST", one + "comment/", {{"content", "好开心"}}).ret(), 0);
  EXPECT_EQ(request("GET", one, {}).data()["comments_count"].toInt(), 1);
  EXPECT_EQ(request("GET", one + "comment/", {}).data()["comments"][0]["content"].toString(), QStringLiteral("好开心"));

  EXPECT_EQ(request("DELETE", one, {{"dating_id", id}}).ret(), 0);
  // The second deletion finds nothing, so it answers 404 instead of repeating the success.
  EXPECT_EQ(request("DELETE", one, {{"dating_id", id}}).status, 404);
  EXPECT_EQ(request("GET", one, {}).status, 404);
  EXPECT_TRUE(month("2026-03-01")["datings"].toArray().isEmpty());
}

// A date made, its memory saved and its deletion each move the couple's update count, so a phone that was away
// learns that something changed (and fetches its feed); the pages carry no chunk for them, and a note's chunk
// between them comes as ever.
TEST_F(DatingRoutes, EveryChangeOfADateIsNumberedButSentAsNoChunk) {
  // Reads the couple's current update count. Tests compare only its growth, since sign-in or
  // seeding may already have moved it.
  const auto count = [this] {
    const auto state = request("GET", "/api/v2/sync/state/", {{"update_count", "1"}});
    EXPECT_EQ(state.ret(), 0);
    return state.data()["update_count"].toInteger();
  };
  // Fetches the chunks numbered from one count to another; kind picks the route, full or delta.
  const auto chunks = [this](const char* kind, qint64 from, qint64 to) {
    const auto page = request("GET", QStringLiteral("/api/v3/sync/%1/").arg(QLatin1String(kind)),
                              {{"start_update_count", QString::number(from)}, {"end_update_count", QString::number(to)}});
    EXPECT_EQ(page.ret(), 0);
    return page.data()["chunks"].toArray();
  };
  const qint64 before = count();
  const qint64 id = plan(at(2026, 3, 20))["id"].toInteger();
  const qint64 made = count();
  EXPECT_GT(made, before);
  // The note is made between two changes of the date, so the range read below holds changes of
  // both sorts.
  const auto note = request("POST", "/api/v2/user/" + me_ + "/note/", {{"content", "晚安"}, {"resource_type", 1}});
  ASSERT_EQ(note.ret(), 0);
  const qint64 noted = count();
  EXPECT_GT(noted, made);
  ASSERT_EQ(put(id, {{"content", "看了海"}}).ret(), 0);
  const qint64 remembered = count();
  EXPECT_GT(remembered, noted);
  ASSERT_EQ(request("DELETE", QStringLiteral("/api/v2/dating/%1/").arg(id), {{"dating_id", id}}).ret(), 0);
  const qint64 deleted = count();
  EXPECT_GT(deleted, remembered);

  for (const char* kind : {"full", "delta"}) {
    SCOPED_TRACE(kind);
    // Starts just after the baseline and ends at the deletion, so all four changes are in range.
    // If before were 10 and each change added one, the range would be 11 to 14, with only the note
    // at 12 giving a chunk.
    const QJsonArray sent = chunks(kind, before + 1, deleted);
    // ASSERT stops here on a wrong size, because the next lines index the first chunk.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["chunk_type"].toInt(), 1);
    EXPECT_EQ(sent[0]["chunk_content"]["id"].toInteger(), note.data()["id"].toInteger());
  }
}

}  // namespace
