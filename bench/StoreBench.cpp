// The store's costs: a bulk insert through the engine against the same rows through raw prepared statements,
// and one page of a day's newest notes from a large store.

#include "bench/BenchSession.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/shell/helpers/NSDate+Extension.h"

#include "Platform/Foundation/Sandbox.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <array>
#include <vector>

namespace {

constexpr int kNotes = 100000;
constexpr int kNotesPerDay = 100;

KRStoreRows makeNotes() {
  const qint64 firstDayStart = NSDate_Extension::dateNumberToTimestamp(18000);
  KRStoreRows rows;
  rows.reserve(kNotes);
  for (int i = 1; i <= kNotes; ++i) {
    auto n = std::make_shared<KRNote>();
    n->setId(i);
    n->setComments_count(i % 7);
    n->setEvent_happen_datetime(firstDayStart + (i / kNotesPerDay) * 86400 + (i % kNotesPerDay) * 60);
    n->setLast_update_timestamp(1700000000 + i);
    n->setType(10);
    n->setResource_type(1);
    n->setStatus(1);
    n->setOwner_user_id(1001);
    n->setResource(QStringLiteral("[{\"content\":\"note number %1 with a few words of text\"}]").arg(i));
    n->setContent(QStringLiteral("note number %1 with a few words of text").arg(i));
    n->setMood(i % 6);
    n->setLocation(QStringLiteral("31.230416:121.473701"));
    n->setLocation_name(QStringLiteral("上海"));
    rows.push_back(std::move(n));
  }
  return rows;
}

struct Sandbox {
  QTemporaryDir dir;
  Sandbox() {
    fnd::Sandbox::setRoot(dir.path());
    bench::signInCouple();
  }
  static void removeStore(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      QFile::remove(path + QLatin1String(suffix));
    }
  }
};

void BM_EngineInsertNotes(benchmark::State& state) {
  Sandbox sandbox;
  const KRStoreRows rows = makeNotes();
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = KRStoreEngine::shareInstance();
    state.ResumeTiming();
    engine->insertModels(rows);
    state.PauseTiming();
    if (engine->selectCountModel<KRNote>() != kNotes) {
      state.SkipWithError("rows missing");
    }
    const QString path = engine->filePath();
    engine->closeDB();
    Sandbox::removeStore(path);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kNotes);
}
BENCHMARK(BM_EngineInsertNotes)->Unit(benchmark::kMillisecond)->UseRealTime();

// One column value as SQLite takes it, converted before the clock runs.
struct RawValue {
  enum class Kind { Null, Integer, Text } kind = Kind::Null;
  qint64 integer = 0;
  QByteArray text;
};

RawValue rawValue(const QJsonValue& v) {
  RawValue out;
  if (v.isString()) {
    out.kind = RawValue::Kind::Text;
    out.text = v.toString().toUtf8();
  } else if (v.isDouble()) {
    out.kind = RawValue::Kind::Integer;
    out.integer = v.toInteger();
  }
  return out;
}

constexpr int kNoteColumns = 13;

std::vector<std::array<RawValue, kNoteColumns>> rawNotes(const KRStoreRows& rows) {
  std::vector<std::array<RawValue, kNoteColumns>> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    const auto& n = static_cast<const KRNote&>(*row);
    const QJsonValue values[kNoteColumns] = {n.id(),
                                             n.comments_count(),
                                             n.event_happen_datetime(),
                                             n.last_update_timestamp(),
                                             n.type(),
                                             n.resource_type(),
                                             n.status(),
                                             n.owner_user_id(),
                                             n.resource(),
                                             n.content(),
                                             n.mood(),
                                             n.location(),
                                             n.location_name()};
    auto& raw = out.emplace_back();
    for (int i = 0; i < kNoteColumns; ++i) {
      raw[i] = rawValue(values[i]);
    }
  }
  return out;
}

// The same rows, values ready, through one statement prepared once in one transaction: the floor that the
// engine is measured against.
void BM_RawInsertNotes(benchmark::State& state) {
  Sandbox sandbox;
  const auto rows = rawNotes(makeNotes());
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = KRStoreEngine::shareInstance();
    const QString path = engine->filePath();
    engine->closeDB();
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into note (id, comments_count, event_happen_datetime, last_update_timestamp, type, "
                       "resource_type, status, owner_user_id, resource, content, mood, location, location_name) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &stmt, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bool failed = false;
    for (const auto& row : rows) {
      for (int i = 0; i < kNoteColumns; ++i) {
        const RawValue& v = row[i];
        switch (v.kind) {
          case RawValue::Kind::Text:
            sqlite3_bind_text(stmt, i + 1, v.text.constData(), static_cast<int>(v.text.size()), SQLITE_STATIC);
            break;
          case RawValue::Kind::Integer:
            sqlite3_bind_int64(stmt, i + 1, v.integer);
            break;
          case RawValue::Kind::Null:
            sqlite3_bind_null(stmt, i + 1);
            break;
        }
      }
      failed |= sqlite3_step(stmt) != SQLITE_DONE;
      sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(stmt);
    state.PauseTiming();
    if (failed) {
      state.SkipWithError("insert failed");
    }
    sqlite3_close(db);
    Sandbox::removeStore(path);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kNotes);
}
BENCHMARK(BM_RawInsertNotes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NewestNotesOfADay(benchmark::State& state) {
  Sandbox sandbox;
  auto engine = KRStoreEngine::shareInstance();
  engine->insertModels(makeNotes());
  int day = 18000;
  for (auto _ : state) {
    const qint64 start = NSDate_Extension::dateNumberToTimestamp(day);
    const auto page = engine->selectModel<KRNote>(
        KRStoreCatalogue::memoryNotesOfDay(start, NSDate_Extension::dateNumberToTimestamp(day + 1), 20));
    if (!page || page->size() != 20) {
      state.SkipWithError("page incomplete");
      break;
    }
    benchmark::DoNotOptimize(page);
    day = 18000 + (day - 18000 + 37) % (kNotes / kNotesPerDay - 1);
  }
  engine->closeDB();
}
BENCHMARK(BM_NewestNotesOfADay)->Unit(benchmark::kMicrosecond);

}  // namespace
