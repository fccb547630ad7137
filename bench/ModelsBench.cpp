// Building notes from the service's JSON must cost little next to parsing that JSON at all.
#include "Classes/Model/KRRestNote.h"
#include "Platform/Foundation/JsonModelsCheck.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <vector>

namespace {

constexpr int kNotes = 100000;

// A feed-like mix: mostly texts and pictures, some picture sets, voice, video and chat records.
QByteArray realisticNotes() {
  QJsonArray notes;
  for (int i = 0; i < kNotes; ++i) {
    const int kind = i % 20 < 8 ? 1 : i % 20 < 13 ? 2 : i % 20 < 16 ? 5 : i % 20 < 18 ? 3 : i % 20 < 19 ? 4 : 6;
    QJsonObject note{{"id", 1000000000000LL + i},
                     {"comments_count", i % 7},
                     {"event_happen_datetime", 1420070400 + i * 61},
                     {"last_update_timestamp", 1420070400000LL + i},
                     {"type", i % 3 == 0 ? 20 : 10},
                     {"resource_type", kind},
                     {"status", 1},
                     {"owner_user_id", 4000 + i % 2},
                     {"emotion", i % 6},
                     {"extra", QJsonObject{{"location", "30.274085:120.155070"}, {"location_name", "杭州市西湖区"}}}};
    const QJsonObject picture{{"id", 5000000 + i},
                              {"host", "media.korrin.example"},
                              {"path", QStringLiteral("image_%1.jpg").arg(i)},
                              {"width", 1080},
                              {"height", 1440}};
    switch (kind) {
      case 1:
        note["resource"] = QJsonObject{{"content", QStringLiteral("今天一起去看了海，风很大，但是很开心。%1").arg(i)}};
        break;
      case 2:
        note["resource"] = QJsonObject{{"id", 5000000 + i},
                                       {"host", "media.korrin.example"},
                                       {"path", QStringLiteral("image_%1.jpg").arg(i)},
                                       {"description", "海边"},
                                       {"width", 1080},
                                       {"height", 1440}};
        break;
      case 5:
        note["resource"] = QJsonObject{{"description", "一组照片"}, {"images", QJsonArray{picture, picture, picture}}};
        break;
      case 3:
        note["resource"] = QJsonObject{{"id", 6000000 + i},
                                       {"host", "media.korrin.example"},
                                       {"path", QStringLiteral("audio_%1.amr").arg(i)},
                                       {"length", 12}};
        break;
      case 4:
        note["resource"] = QJsonObject{{"id", 7000000 + i},
                                       {"host", "media.korrin.example"},
                                       {"path", QStringLiteral("video_%1.mp4").arg(i)},
                                       {"width", 480},
                                       {"height", 480},
                                       {"length", 9}};
        break;
      default: {
        QJsonArray messages;
        for (int m = 0; m < 4; ++m) {
          messages.append(QJsonObject{{"msgid", QStringLiteral("1700000000%1_%2").arg(i).arg(m)},
                                      {"timestamp", 1700000000000LL + m},
                                      {"from", "4000"},
                                      {"to", "4001"},
                                      {"body", QJsonObject{{"type", 1}, {"msg", "晚上吃什么？"}}}});
        }
        note["resource"] = QJsonObject{{"messages", messages}};
      }
    }
    notes.append(note);
  }
  return QJsonDocument(notes).toJson(QJsonDocument::Compact);
}

const QByteArray& notesJson() {
  static const QByteArray json = realisticNotes();
  return json;
}

void BM_ParseOnly(benchmark::State& state) {
  const QByteArray& json = notesJson();
  for (auto _ : state) {
    QJsonDocument document = QJsonDocument::fromJson(json);
    benchmark::DoNotOptimize(document);
  }
  state.SetItemsProcessed(state.iterations() * kNotes);
}

void BM_ParseAndBuildNotes(benchmark::State& state) {
  const QByteArray& json = notesJson();
  for (auto _ : state) {
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    std::vector<std::shared_ptr<KRRestNote>> notes;
    notes.reserve(size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
      notes.push_back(std::make_shared<KRRestNote>(array.at(i)));
    }
    benchmark::DoNotOptimize(notes);
  }
  state.SetItemsProcessed(state.iterations() * kNotes);
}

// Text to notes through the model layer's own entry point, which reads the text once without Qt's objects.
void BM_NotesWithJSONText(benchmark::State& state) {
  const QByteArray& json = notesJson();
  // Once, untimed: the fast road must give the very notes of Qt's road.
  {
    const auto notes = KRRestNote::notesWithJSONText(json);
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    bool same = notes && notes->size() == size_t(array.size());
    for (qsizetype i = 0; same && i < array.size(); ++i) {
      same = fnd::JsonModelsCheck::describe(*(*notes)[size_t(i)]) ==
             fnd::JsonModelsCheck::describe(KRRestNote(array.at(i)));
    }
    if (!same) {
      state.SkipWithError("the notes differ from Qt's road");
      return;
    }
  }
  for (auto _ : state) {
    auto notes = KRRestNote::notesWithJSONText(json);
    if (!notes || notes->size() != size_t(kNotes)) {
      state.SkipWithError("the notes were not read");
      break;
    }
    benchmark::DoNotOptimize(notes);
  }
  state.SetItemsProcessed(state.iterations() * kNotes);
}

// The building alone, from an array parsed once: where the time over parsing goes.
void BM_BuildNotesFromParsedArray(benchmark::State& state) {
  const QJsonArray array = QJsonDocument::fromJson(notesJson()).array();
  for (auto _ : state) {
    std::vector<std::shared_ptr<KRRestNote>> notes;
    notes.reserve(size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
      notes.push_back(std::make_shared<KRRestNote>(array.at(i)));
    }
    benchmark::DoNotOptimize(notes);
  }
  state.SetItemsProcessed(state.iterations() * kNotes);
}

BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesWithJSONText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndBuildNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildNotesFromParsedArray)->Unit(benchmark::kMillisecond);

}  // namespace
