#include "Classes/DB/KRDataSyncManager.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRInfo.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/KRRestSyncState.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

#include <sqlite3.h>

namespace {

constexpr int kPageSize = 1000;
constexpr int kPagesInFlight = 5;
// How many answered blocks may wait for the writer before the next is asked for.
constexpr int kBlocksAheadOfWriter = 2;
constexpr double kPageTimeout = 1000;
// A page's rows are made in slices of this many chunks, side by side, so that they are ready soon after its reply
// (the last page's are what the synchronisation's end waits for).
constexpr qsizetype kChunksPerSlice = 250;
constexpr int kChunkNote = 1;
constexpr int kChunkFavorite = 2;

const QString kStoreErrorDomain = QStringLiteral("KRStoreErrorDomain");

// Ids from the service reach the store only as whole numbers, whether they came as a number or a text.
std::optional<qint64> recordId(const QJsonValue& id) {
  if (id.isDouble()) {
    const double d = id.toDouble();
    if (d == static_cast<double>(id.toInteger()) && d > 0) {
      return id.toInteger();
    }
    return std::nullopt;
  }
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
  if (id.isString() && digits.match(id.toString()).hasMatch()) {
    return id.toString().toLongLong();
  }
  return std::nullopt;
}

// What the store refuses for the row itself (a bad value, a broken constraint), as opposed to a failure of the
// store (full, I/O, locked, closed) that every later row would meet as well.
bool isRefusedRow(int code) {
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
      return true;
    default:
      return false;
  }
}

fnd::Error storeError(const fnd::SqliteDatabase& db) {
  return fnd::Error{kStoreErrorDomain,
                    db.lastErrorCode() != 0 ? db.lastErrorCode() : SQLITE_ERROR,
                    {{fnd::kLocalizedDescriptionKey, db.lastErrorMessage()}}};
}

}  // namespace

std::shared_ptr<KRDataSyncManager> KRDataSyncManager::shareManager() {
  static const std::shared_ptr<KRDataSyncManager> manager = make();
  return manager;
}

std::shared_ptr<KRDataSyncManager> KRDataSyncManager::make() {
  return std::shared_ptr<KRDataSyncManager>(new KRDataSyncManager());
}

// A chunk item with its row's insert made ahead of the writer.
struct KRDataSyncManager::PreparedChunk {
  QJsonObject chunk;                // only where the memories hear of it
  qint64 kind = 0;
  KRStoreInsert insert;             // a creation or a change (with a shape)
  std::optional<qint64> deletedId;  // a deletion
};

KRDataSyncManager::KRDataSyncManager()
    : workQueue_(fnd::DispatchQueue::createSerial(QStringLiteral("com.norvale.korrin.datasync"))),
      writeQueue_(fnd::DispatchQueue::createSerial(QStringLiteral("com.norvale.korrin.datasync.write"))) {}

KRDataSyncManager::~KRDataSyncManager() = default;

std::shared_ptr<KRDataSyncDelegate> KRDataSyncManager::delegate() const { return delegate_.lock(); }

void KRDataSyncManager::setDelegate(const std::shared_ptr<KRDataSyncDelegate>& delegate) { delegate_ = delegate; }

const QStringList& KRDataSyncManager::tips() {
  static const QStringList texts{
      QStringLiteral("哇塞，你们的点滴真多！"),
      QStringLiteral("别着急，很快就好啦！"),
      QStringLiteral("<(▰˘◡˘▰)> 啦啦啦~~~"),
      QStringLiteral("额，好像还要等一会"),
      QStringLiteral("（/TДT)/ 肿么还在同步"),
      QStringLiteral("偷偷告诉你加快网速的方法"),
      QStringLiteral("对着屏幕依次做如下表情"),
      QStringLiteral("( ▔, ▔ )"),
      QStringLiteral("(￣▽￣\") "),
      QStringLiteral("(﹁\"﹁)"),
      QStringLiteral("(*￣∇￣*)"),
      QStringLiteral("≖‿≖✧"),
      QStringLiteral("(╭￣3￣)"),
      QStringLiteral("（＾∀＾）"),
      QStringLiteral("还差最后一点啦！"),
      QStringLiteral("欧耶，终于同步好了"),
  };
  return texts;
}

void KRDataSyncManager::onMain(std::function<void(KRDataSyncManager&)> work) {
  std::weak_ptr<KRDataSyncManager> weak = weak_from_this();
  fnd::DispatchQueue::mainQueue()->async([weak, work = std::move(work)] {
    if (auto self = weak.lock()) {
      work(*self);
    }
  });
}

void KRDataSyncManager::toDelegate(std::function<void(KRDataSyncDelegate&)> call) {
  onMain([call = std::move(call)](KRDataSyncManager& self) {
    if (auto d = self.delegate_.lock()) {
      call(*d);
    }
  });
}

// ---- start

void KRDataSyncManager::syncData() {
  onMain([](KRDataSyncManager& self) { self.startOnMain(); });
}

void KRDataSyncManager::endSync() {
  generation_.fetch_add(1);
  // A page in its transaction sees the new generation and rolls back; wait for it so the caller may replace
  // the store.
  writeQueue_->sync([] {});
  {
    std::lock_guard lock(stateMutex_);
    state_.store(0);
  }
  // An ended synchronisation never reaches its own end: what it set going on the main thread stops here, after
  // anything it had already posted there.
  onMain([](KRDataSyncManager& self) { self.stopKeepingAwake(); });
}

bool KRDataSyncManager::markRunning(quint64 generation) {
  // Checked and set together: a step of an ended synchronisation that was already under way must not mark the
  // manager running again, or every later start would be refused as if it still ran.
  std::lock_guard lock(stateMutex_);
  if (!isCurrent(generation)) {
    return false;
  }
  state_.store(1);
  return true;
}

void KRDataSyncManager::reportPercent(quint64 generation, float percent) {
  if (markRunning(generation)) {
    toDelegate([percent](KRDataSyncDelegate& d) { d.dataSyncWithPercent(percent); });
  }
}

void KRDataSyncManager::startOnMain() {
  // The delegate is a screen: it is asked on the main thread.
  const auto d = delegate_.lock();
  const std::optional<bool> should = d ? d->dataSyncShouldBegin() : std::nullopt;
  if (should.has_value() ? !*should : state_.load() == 1) {
    return;
  }
  // A new generation: replies of a synchronisation that this one replaces are dropped from here on.
  const quint64 generation = generation_.fetch_add(1) + 1;
  type_.store(KRSyncTypeNone);
  syncStateDidBegin();
  std::weak_ptr<KRDataSyncManager> weak = weak_from_this();
  workQueue_->async([weak, generation] {
    if (auto self = weak.lock()) {
      self->begin(generation);
    }
  });
}

void KRDataSyncManager::begin(quint64 generation) {
  if (generation != generation_.load()) {
    return;
  }
  ended_.store(false);
  answeredPages_.clear();
  nextPageToWrite_ = 0;
  pagesWritten_ = 0;
  blockAnswered_ = false;
  pagesReplied_ = 0;
  {
    std::lock_guard lock(storedMutex_);
    returnDateArray_ = QJsonArray();
  }

  const auto engine = KRStoreEngine::shareInstance();
  const auto info = engine ? engine->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow()) : nullptr;
  const QJsonValue position = info ? info->last_update_count() : QJsonValue(QJsonValue::Undefined);
  const QString count = info ? QString::number(position.toInteger()) : QStringLiteral("0");

  std::weak_ptr<KRDataSyncManager> weak = weak_from_this();
  onMain([weak, generation, count, position](KRDataSyncManager&) {
    KRHttpApi::apiSyncWithData(QJsonObject{{"update_count", count}}, KRSyncTypeNone)
        ->requestWithSuccess(
            [weak, generation, position](const QJsonValue& data) {
              if (auto self = weak.lock()) {
                self->workQueue_->async([weak, generation, position, data] {
                  if (auto me = weak.lock()) {
                    KRRestSyncState state(data);
                    state.setLast_update_count(position);
                    me->syncDataWithSyncState(generation, state);
                  }
                });
              }
            },
            [weak, generation](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
              if (auto self = weak.lock()) {
                self->workQueue_->async([weak, generation, error] {
                  if (auto me = weak.lock()) {
                    me->syncDidEndWith(generation, error);
                  }
                });
              }
            });
  });
}

// ---- plan and pages

void KRDataSyncManager::syncDataWithSyncState(quint64 generation, const KRRestSyncState& state) {
  if (!isCurrent(generation)) {
    return;
  }
  const qint64 start = state.last_update_count().toInteger();
  const qint64 end = state.update_count().toInteger();
  startUpdateCount_.store(start);
  endUpdateCount_.store(end);
  lastSyncDelta_.store(static_cast<int>(end - start));
  if (end <= start) {
    requestPagesCount_.store(0);
    syncDidEndWith(generation, std::nullopt);
    return;
  }
  const int type = state.sync_type();
  if (type == KRSyncTypeNone) {
    // A state that is neither full nor delta: nothing can be stored, so the position stays.
    requestPagesCount_.store(0);
    syncDidEndWith(generation, std::nullopt);
    return;
  }
  // The delegate reads the kind when told of the beginning.
  type_.store(type);
  if (!markRunning(generation)) {
    return;
  }
  tellBegin();
  reportPercent(generation, 0.1f);
  KRHttpHooks::event(type == KRSyncTypeDelta ? QStringLiteral("4_sync_delta") : QStringLiteral("4_sync_full"),
                     QString());
  insertIndex_.store(0);
  requestPageIndex_.store(0);
  const qint64 count = end - start;
  syncDataCount_.store(static_cast<int>(count));
  requestPagesCount_.store(static_cast<int>(count / kPageSize + (count % kPageSize != 0 ? 1 : 0)));
  if (requestPagesCount_.load() > 4) {
    onMain([generation](KRDataSyncManager& self) {
      if (self.isCurrent(generation)) {
        self.syncTips();
      }
    });
  }
  requestNextBlock(generation);
}

void KRDataSyncManager::requestNextBlock(quint64 generation) {
  if (!isCurrent(generation)) {
    return;
  }
  // The finish step waits for the writer (pagesWritten), not only for the answers. Blocks are asked whole, so the
  // replies so far are the pages asked so far.
  const int index = pagesReplied_;
  for (int p = index; p < index + kPagesInFlight; ++p) {
    requestPage(generation, p);
  }
}

void KRDataSyncManager::requestNextBlockWhenDue(quint64 generation) {
  if (!blockAnswered_ || pagesReplied_ >= requestPagesCount_.load() ||
      pagesReplied_ - pagesWritten_ > kBlocksAheadOfWriter * kPagesInFlight) {
    return;
  }
  blockAnswered_ = false;
  requestNextBlock(generation);
}

void KRDataSyncManager::requestPage(quint64 generation, int page) {
  const int pages = requestPagesCount_.load();
  if (page >= pages) {
    return;
  }
  const qint64 base = startUpdateCount_.load() + static_cast<qint64>(kPageSize) * page;
  const qint64 last = page == pages - 1 ? endUpdateCount_.load() : base + kPageSize;
  const QJsonObject params{{"start_update_count", QString::number(base + 1)},
                           {"end_update_count", QString::number(last)}};
  const int type = type_.load();
  // Only a later delta synchronisation tells the memories of its chunks; other rows let go of the page they were
  // read from as soon as they are made.
  const bool keepChunks = type == KRSyncTypeDelta && !firstSync_.load();
  std::weak_ptr<KRDataSyncManager> weak = weak_from_this();
  onMain([weak, generation, page, params, type, keepChunks](KRDataSyncManager&) {
    auto api = KRHttpApi::apiSyncWithData(params, type);
    if (api->request()) {
      net::URLRequest request = *api->request();
      request.setTimeoutInterval(kPageTimeout);
      api->setRequest(request);
    }
    api->requestWithSuccess(
        [weak, generation, page, keepChunks](const QJsonValue& data) {
          const QJsonArray chunks = data.toObject().value(QStringLiteral("chunks")).toArray();
          // The next block may be asked for while this page's rows are still being made.
          if (auto self = weak.lock()) {
            self->workQueue_->async([weak, generation] {
              if (auto me = weak.lock()) {
                me->pageReplied(generation);
              }
            });
          }
          // Rows are made off the work queue, several pages and slices of a page at once, so the writer only binds
          // and steps. Each slice fills its own items; the one that finishes last hands the page on.
          const qsizetype count = chunks.size();
          const auto rows = std::make_shared<PreparedPage>(static_cast<size_t>(count));
          const qsizetype slices = std::max<qsizetype>(1, (count + kChunksPerSlice - 1) / kChunksPerSlice);
          const auto slicesLeft = std::make_shared<std::atomic<qsizetype>>(slices);
          for (qsizetype slice = 0; slice < slices; ++slice) {
            const qsizetype first = count * slice / slices;
            const qsizetype sliceEnd = count * (slice + 1) / slices;
            fnd::DispatchQueue::globalQueue()->async(
                [weak, generation, page, keepChunks, chunks, rows, slicesLeft, first, sliceEnd] {
                  for (qsizetype i = first; i < sliceEnd; ++i) {
                    (*rows)[static_cast<size_t>(i)] = prepareChunk(chunks.at(i), keepChunks);
                  }
                  // The count orders every slice's items before the hand-over.
                  if (slicesLeft->fetch_sub(1, std::memory_order_acq_rel) != 1) {
                    return;
                  }
                  if (auto self = weak.lock()) {
                    self->workQueue_->async(
                        [weak, generation, page, rows = std::shared_ptr<const PreparedPage>(rows)] {
                          if (auto me = weak.lock()) {
                            me->handlePage(generation, page, rows);
                          }
                        });
                  }
                });
          }
        },
        [weak, generation](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
          if (auto self = weak.lock()) {
            self->workQueue_->async([weak, generation, error] {
              if (auto me = weak.lock()) {
                me->syncDidEndWith(generation, error);
              }
            });
          }
        });
  });
}

KRDataSyncManager::PreparedChunk KRDataSyncManager::prepareChunk(const QJsonValue& value, bool keepChunk) {
  PreparedChunk item;
  const QJsonObject chunk = value.toObject();
  if (keepChunk) {
    item.chunk = chunk;
  }
  item.kind = chunk.value(QStringLiteral("chunk_type")).toInteger();
  const qint64 operation = chunk.value(QStringLiteral("operation")).toInteger();
  const QJsonObject content = chunk.value(QStringLiteral("chunk_content")).toObject();
  if (item.kind != kChunkNote && item.kind != kChunkFavorite) {
    return item;
  }
  if (operation == 1 || operation == 3) {
    // The row is let go of here, on the thread that made it; its insert carries all the writer needs.
    item.insert = item.kind == kChunkNote ? KRStoreEngine::prepareInsert(KRNote(content), true)
                                          : KRStoreEngine::prepareInsert(KRFavorite(content), true);
  } else if (operation == 4) {
    item.deletedId = recordId(content.value(QStringLiteral("id")));
    if (!item.deletedId) {
      KRLOG(4, "DB", QStringLiteral("sync delete without a usable id: %1"),
            QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact)));
    }
  }
  return item;
}

void KRDataSyncManager::handlePage(quint64 generation, int page, std::shared_ptr<const PreparedPage> rows) {
  if (!isCurrent(generation)) {
    return;
  }
  answeredPages_[page] = std::move(rows);
  // Pages go to the writer in update-count order, whatever order their replies came in.
  while (!answeredPages_.empty() && answeredPages_.begin()->first == nextPageToWrite_) {
    std::shared_ptr<const PreparedPage> next = std::move(answeredPages_.begin()->second);
    answeredPages_.erase(answeredPages_.begin());
    const int pages = requestPagesCount_.load();
    const qint64 pageEnd = nextPageToWrite_ == pages - 1
                               ? endUpdateCount_.load()
                               : startUpdateCount_.load() + static_cast<qint64>(kPageSize) * (nextPageToWrite_ + 1);
    ++nextPageToWrite_;
    {
      std::lock_guard lock(waitingMutex_);
      waitingPages_.push_back(WaitingPage{generation, std::move(next), pageEnd});
    }
    // One turn per page; a turn takes every page waiting by then, so later turns may find none.
    std::weak_ptr<KRDataSyncManager> weak = weak_from_this();
    writeQueue_->async([weak] {
      if (auto self = weak.lock()) {
        self->writeWaitingPages();
      }
    });
  }
  requestPageIndex_.fetch_add(1);
}

void KRDataSyncManager::pageReplied(quint64 generation) {
  if (!isCurrent(generation)) {
    return;
  }
  ++pagesReplied_;
  if (pagesReplied_ % kPagesInFlight == 0 || pagesReplied_ == requestPagesCount_.load()) {
    blockAnswered_ = true;
    requestNextBlockWhenDue(generation);
  }
}

void KRDataSyncManager::writeWaitingPages() {
  std::vector<WaitingPage> batch;
  {
    std::lock_guard lock(waitingMutex_);
    // Only pages of one synchronisation share a transaction.
    while (!waitingPages_.empty() && (batch.empty() || waitingPages_.front().generation == batch.front().generation)) {
      batch.push_back(std::move(waitingPages_.front()));
      waitingPages_.pop_front();
    }
  }
  if (batch.empty()) {
    return;
  }
  const quint64 generation = batch.front().generation;
  // Pages that were waiting together commit together: one commit (and one sync of the log to disk) for all of
  // them. Should one fail, the pages before it are written again on their own, so they stay stored as they would
  // have one page per transaction.
  size_t count = batch.size();
  size_t written = 0;
  std::optional<fnd::Error> outcome;
  while (count > 0) {
    fnd::Error failure;
    size_t failedPage = count;
    if (writePages(generation, batch, count, outcome.has_value(), failure, failedPage)) {
      written = count;
      break;
    }
    if (!outcome) {
      outcome = failure;
    }
    if (!isCurrent(generation)) {
      break;
    }
    count = std::min(failedPage, count - 1);
  }
  std::weak_ptr<KRDataSyncManager> weak = weak_from_this();
  workQueue_->async([weak, generation, outcome, written] {
    if (auto me = weak.lock()) {
      me->pagesWritten(generation, static_cast<int>(written), outcome);
    }
  });
  // Letting go of a batch's rows takes about as long as writing them: on the writer it would hold up the next
  // pages, on the work queue the replies and with them the next block. Nobody else holds these rows by now.
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([done = std::move(batch)] {});
}

void KRDataSyncManager::pagesWritten(quint64 generation, int written, const std::optional<fnd::Error>& failure) {
  if (!isCurrent(generation)) {
    return;
  }
  pagesWritten_ += written;
  if (failure) {
    syncDidEndWith(generation, failure);
    return;
  }
  if (pagesWritten_ == requestPagesCount_.load()) {
    syncToPages(generation);
    return;
  }
  requestNextBlockWhenDue(generation);
}

bool KRDataSyncManager::writePages(quint64 generation, const std::vector<WaitingPage>& pages, size_t count, bool retry,
                                   fnd::Error& failure, size_t& failedPage) {
  const auto engine = KRStoreEngine::shareInstance();
  if (!engine) {
    failure = fnd::Error{kStoreErrorDomain, SQLITE_CANTOPEN, {}};
    failedPage = 0;
    return false;
  }
  // Which items of which page reached the store (the memories hear only of those).
  std::vector<std::pair<size_t, size_t>> stored;
  std::optional<fnd::Error> storeFailure;
  // The pages' rows and the position past the last of them commit together: the position never passes an
  // unwritten change.
  // Only the transaction that brings the position level with the service, or one written again after a failure,
  // waits for the disk: a power cut may take back the pages before it, together with the position past them, and
  // the next synchronisation fetches them again.
  const bool waitForDisk = retry || pages[count - 1].endCount >= endUpdateCount_.load();
  const auto write = [&](fnd::SqliteDatabase& db) {
    if (!isCurrent(generation)) {
      return false;
    }
    // A row the store refuses is left out and the page goes on; a failing store ends the page.
    const auto rowFailed = [&](const QString& what) {
      if (isRefusedRow(db.lastErrorCode())) {
        KRLOG(4, "DB", QStringLiteral("sync skips a refused %1: %2"), what, db.lastErrorMessage());
        return false;
      }
      storeFailure = storeError(db);
      return true;
    };
    std::vector<const KRStoreInsert*> run;
    run.reserve(KRStoreEngine::kRowsPerStatement);
    for (size_t p = 0; p < count; ++p) {
      const PreparedPage& rows = *pages[p].rows;
      for (size_t i = 0; i < rows.size(); ++i) {
        const PreparedChunk& item = rows[i];
        if (item.insert.shape != nullptr) {
          // Rows that follow each other with one shape go in one statement.
          size_t end = i + 1;
          while (end < rows.size() && end - i < KRStoreEngine::kRowsPerStatement && rows[end].insert.shape != nullptr &&
                 rows[end].insert.shape == item.insert.shape) {
            ++end;
          }
          if (end - i > 1) {
            run.clear();
            for (size_t k = i; k < end; ++k) {
              run.push_back(&rows[k].insert);
            }
            if (engine->insertModels(db, run.data(), run.size())) {
              for (size_t k = i; k < end; ++k) {
                stored.emplace_back(p, k);
              }
              i = end - 1;
              continue;
            }
            if (!db.inTransaction()) {
              // The store ended the transaction itself: nothing more may be written in it.
              storeFailure = storeError(db);
              failedPage = p;
              return false;
            }
            // The statement left nothing behind; row by row, only what the store refuses is left out.
          }
          for (size_t k = i; k < end; ++k) {
            if (engine->insertModel(db, rows[k].insert)) {
              stored.emplace_back(p, k);
            } else if (rowFailed(QStringLiteral("row"))) {
              failedPage = p;
              return false;
            }
          }
          i = end - 1;
        } else if (item.deletedId) {
          const QJsonValue id(*item.deletedId);
          if (item.kind == kChunkNote ? engine->deleteModel<KRNote>(db, KRStoreCatalogue::noteById(id))
                                      : engine->deleteModel<KRFavorite>(db, KRStoreCatalogue::favoriteById(id))) {
            stored.emplace_back(p, i);
          } else if (rowFailed(QStringLiteral("deletion"))) {
            failedPage = p;
            return false;
          }
        }
      }
    }
    failedPage = count - 1;
    bool failed = false;
    const auto infos = engine->selectModel<KRInfo>(db, KRStoreCatalogue::infoRow(), &failed);
    if (failed) {
      storeFailure = storeError(db);
      return false;
    }
    const std::shared_ptr<KRInfo> info = infos ? infos->front() : KRStoreEngine::freshInfo();
    info->setLast_update_count(pages[count - 1].endCount);
    if (!engine->insertModel(db, *info, true)) {
      storeFailure = storeError(db);
      return false;
    }
    return isCurrent(generation);
  };
  const bool committed = waitForDisk ? engine->inTransaction(write) : engine->inTransactionWithoutWaitingForDisk(write);
  if (!committed) {
    // Beginning or committing the transaction failed, or the block stopped it.
    failure = storeFailure.value_or(fnd::Error{kStoreErrorDomain, SQLITE_ERROR, {}});
    return false;
  }
  // One report per item, handed to the main thread once per batch.
  size_t items = 0;
  for (size_t p = 0; p < count; ++p) {
    items += pages[p].rows->size();
  }
  if (items > 0) {
    const int total = std::max(1, syncDataCount_.load());
    const int first = insertIndex_.fetch_add(static_cast<int>(items));
    std::vector<float> percents;
    percents.reserve(items);
    for (size_t k = 1; k <= items; ++k) {
      percents.push_back(0.1f + 0.84f * static_cast<float>(first + static_cast<int>(k)) / static_cast<float>(total));
    }
    if (markRunning(generation)) {
      toDelegate([percents = std::move(percents)](KRDataSyncDelegate& d) {
        for (const float percent : percents) {
          d.dataSyncWithPercent(percent);
        }
      });
    }
  }
  // Only rows that reached the store are told to the memories (also when the synchronisation has just ended).
  if (generation == generation_.load() && type_.load() == KRSyncTypeDelta && !firstSync_.load()) {
    std::lock_guard lock(storedMutex_);
    for (const auto& [p, i] : stored) {
      returnDateArray_.append((*pages[p].rows)[i].chunk);
    }
  }
  return true;
}

// ---- finish and end

void KRDataSyncManager::syncToPages(quint64 generation) {
  const int type = type_.load();
  reportPercent(generation, 0.95f);

  if (auto engine = KRStoreEngine::shareInstance()) {
    // The last page's commit normally moved the position here already; another commit would only wait for the
    // disk again.
    auto info = engine->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow());
    if (!info || !info->last_update_count().isDouble() ||
        info->last_update_count().toInteger() != endUpdateCount_.load()) {
      if (!info) {
        info = KRStoreEngine::freshInfo();
      }
      info->setLast_update_count(endUpdateCount_.load());
      engine->insertModel(info);
    }
  }

  {
    std::lock_guard lock(storedMutex_);
    announce(returnDateArray_);
    returnDateArray_ = QJsonArray();
  }
  KRHttpHooks::event(
      type == KRSyncTypeDelta ? QStringLiteral("4_sync_delta_success") : QStringLiteral("4_sync_full_success"),
      QString());
  reportPercent(generation, 1.0f);
  syncDidEndWith(generation, std::nullopt);
}

void KRDataSyncManager::announce(const QJsonArray& chunks) {
  if (type_.load() != KRSyncTypeDelta || firstSync_.load() || chunks.isEmpty()) {
    return;
  }
  std::vector<std::shared_ptr<fnd::ModelObject>> favorites;
  std::vector<std::shared_ptr<fnd::ModelObject>> notes;
  QVariantList deletedFavorites;
  QVariantList deletedNotes;
  for (const QJsonValue& value : chunks) {
    const QJsonObject chunk = value.toObject();
    const qint64 kind = chunk.value(QStringLiteral("chunk_type")).toInteger();
    const qint64 operation = chunk.value(QStringLiteral("operation")).toInteger();
    const QJsonObject content = chunk.value(QStringLiteral("chunk_content")).toObject();
    if (kind != kChunkNote && kind != kChunkFavorite) {
      continue;
    }
    if (operation == 1 || operation == 3) {
      if (kind == kChunkNote) {
        notes.push_back(std::make_shared<KRRestNote>(KRNote(content)));
      } else {
        favorites.push_back(std::make_shared<KRRestFavorite>(KRFavorite(content)));
      }
    } else if (operation == 4) {
      if (const auto id = recordId(content.value(QStringLiteral("id")))) {
        (kind == kChunkNote ? deletedNotes : deletedFavorites).append(QVariant::fromValue(*id));
      }
    }
  }
  using namespace NSNotification_KRNotification;
  std::vector<fnd::Notification> posts;
  if (!favorites.empty()) {
    posts.push_back(notificationWithName(kKRRefreshMemoryNotification, 1, 3,
                                         {{QStringLiteral("models"), QVariant::fromValue(favorites)}}));
  }
  if (!notes.empty()) {
    posts.push_back(notificationWithName(kKRRefreshMemoryNotification, 1, 1,
                                         {{QStringLiteral("models"), QVariant::fromValue(notes)}}));
  }
  if (!deletedFavorites.isEmpty()) {
    posts.push_back(
        notificationWithName(kKRRefreshMemoryNotification, 2, 3, {{QStringLiteral("ids"), deletedFavorites}}));
  }
  if (!deletedNotes.isEmpty()) {
    posts.push_back(notificationWithName(kKRRefreshMemoryNotification, 2, 1, {{QStringLiteral("ids"), deletedNotes}}));
  }
  // The album reads the store: a pull's own notice may come before the synchronisation has written, so the notes
  // it brought or took away are told to the album once they are stored.
  if (!notes.empty() || !deletedNotes.isEmpty()) {
    posts.push_back(notificationWithName(kKRRefreshAlbumNotification, KRRefreshOperationReload, KRRefreshTypeNote));
  }
  // Screens observe these: they are posted on the main thread, in this order.
  onMain([posts](KRDataSyncManager&) {
    for (const auto& n : posts) {
      fnd::NotificationCenter::defaultCenter().post(n);
    }
  });
}

void KRDataSyncManager::syncDidEndWith(quint64 generation, const std::optional<fnd::Error>& error) {
  // Each synchronisation ends once; a late failure of one that already ended changes nothing.
  if (!isCurrent(generation)) {
    return;
  }
  ended_.store(true);
  // A page the writer is on either commits before it sees the end or rolls back; wait for it.
  writeQueue_->sync([] {});
  {
    // Pages that were stored before a failure stay stored: the memories hear of them now.
    std::lock_guard lock(storedMutex_);
    announce(returnDateArray_);
    returnDateArray_ = QJsonArray();
  }
  {
    std::lock_guard lock(stateMutex_);
    state_.store(0);
  }
  firstSync_.store(false);
  answeredPages_.clear();
  blockAnswered_ = false;
  const bool showFinalTip = !error && needTips_.load() && requestPagesCount_.load() > 4;
  onMain([error, showFinalTip](KRDataSyncManager& self) {
    self.stopKeepingAwake();
    if (showFinalTip) {
      KRToast::showSuccessWithString(tips().at(15));
    }
    if (auto d = self.delegate_.lock()) {
      d->dataSyncDidEndWithError(error);
    }
  });
}

// ---- reports and tips

void KRDataSyncManager::syncReportPercent(float percent) {
  state_.store(1);
  toDelegate([percent](KRDataSyncDelegate& d) { d.dataSyncWithPercent(percent); });
}

void KRDataSyncManager::syncStateDidBegin() {
  state_.store(1);
  toDelegate([](KRDataSyncDelegate& d) { d.dataSyncStateDidBegin(); });
}

void KRDataSyncManager::syncDidBegin() {
  state_.store(1);
  tellBegin();
}

void KRDataSyncManager::tellBegin() {
  onMain([](KRDataSyncManager& self) {
    fnd::Application::sharedApplication()->setIdleTimerDisabled(true);
    if (auto d = self.delegate_.lock()) {
      d->dataSyncDidBegin();
    }
  });
}

void KRDataSyncManager::stopKeepingAwake() {
  fnd::Application::sharedApplication()->setIdleTimerDisabled(false);
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

void KRDataSyncManager::syncTips() {
  if (!needTips_.load()) {
    return;
  }
  tipIndex_ = 0;
  std::weak_ptr<KRDataSyncManager> weak = weak_from_this();
  if (timer_) {
    timer_->invalidate();
  }
  timer_ = fnd::Timer::scheduledTimer(10.0, true, [weak](fnd::Timer& timer) {
    if (auto self = weak.lock()) {
      self->tipBegin();
    } else {
      timer.invalidate();
    }
  });
  timer_->fire();
}

void KRDataSyncManager::tipBegin() {
  if (tipIndex_ > 13) {
    tipIndex_ = 7;
  }
  KRToast::showStatusWithString(tips().at(tipIndex_));
  ++tipIndex_;
}
