#pragma once

#include "Classes/DB/KRDataSyncDelegate.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Timer.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class KRRestSyncState;

// Brings the store's notes and anniversaries level with the couple service: asks for the service's state,
// fetches the changes since the store's position in pages of 1000 update counts (five in flight) and writes
// them. The serial work queue keeps the bookkeeping; rows and their inserts are made from a reply off it (a page in
// slices, side by side), and one
// writer queue writes pages in update-count order while the next blocks are fetched (at most two answered blocks
// wait for the writer, so that a slow commit does not stall the fetching). The pages waiting for the writer go in one
// transaction that also moves the position past the last of them; when one fails, those before it are committed on
// their own, as one page per transaction would. A reply of a synchronisation that ended or was replaced changes
// nothing. The delegate, the tips and the notifications get their calls on the main thread, in order.
class KRDataSyncManager final : public std::enable_shared_from_this<KRDataSyncManager> {
 public:
  [[nodiscard]] static std::shared_ptr<KRDataSyncManager> shareManager();
  // A manager of its own (the program uses the shared one).
  [[nodiscard]] static std::shared_ptr<KRDataSyncManager> make();
  ~KRDataSyncManager();

  [[nodiscard]] std::shared_ptr<KRDataSyncDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<KRDataSyncDelegate>& delegate);
  [[nodiscard]] bool needTips() const { return needTips_.load(); }
  void setNeedTips(bool v) { needTips_.store(v); }

  [[nodiscard]] int state() const { return state_.load(); }
  [[nodiscard]] int type() const { return type_.load(); }
  [[nodiscard]] int lastSyncDelta() const { return lastSyncDelta_.load(); }
  [[nodiscard]] bool isFirstSync() const { return firstSync_.load(); }
  [[nodiscard]] int insertIndex() const { return insertIndex_.load(); }
  [[nodiscard]] int syncDataCount() const { return syncDataCount_.load(); }
  [[nodiscard]] int requestPagesCount() const { return requestPagesCount_.load(); }
  [[nodiscard]] int requestPageIndex() const { return requestPageIndex_.load(); }
  [[nodiscard]] qint64 startUpdateCount() const { return startUpdateCount_.load(); }
  [[nodiscard]] qint64 endUpdateCount() const { return endUpdateCount_.load(); }
  [[nodiscard]] static const QStringList& tips();

  // Starts a synchronisation and returns at once.
  void syncData();
  // Ends a running synchronisation now: a page it is writing is rolled back, nothing more of it reaches the
  // store, and the next syncData is not refused. Main thread.
  void endSync();
  void syncTips();
  void tipBegin();
  void syncReportPercent(float percent);
  void syncStateDidBegin();
  void syncDidBegin();

 private:
  KRDataSyncManager();

  void startOnMain();
  // Marks the manager running for a synchronisation that has not ended; false (and nothing marked) otherwise.
  bool markRunning(quint64 generation);
  // A percent report of that synchronisation only.
  void reportPercent(quint64 generation, float percent);
  // The screen may not dim, and the delegate hears of the beginning (the caller marked the manager running).
  void tellBegin();
  // Main thread: a synchronisation's end, its own or by endSync, lets the screen dim and stops the tips.
  void stopKeepingAwake();
  void begin(quint64 generation);
  void syncDataWithSyncState(quint64 generation, const KRRestSyncState& state);
  struct PreparedChunk;
  using PreparedPage = std::vector<PreparedChunk>;
  // One chunk item's row made ready for the writer (any thread); the chunk itself is kept only when asked.
  [[nodiscard]] static PreparedChunk prepareChunk(const QJsonValue& value, bool keepChunk);

  void requestNextBlock(quint64 generation);
  // Asks for the next block once the last one's replies are in and the writer is not more than two blocks behind.
  void requestNextBlockWhenDue(quint64 generation);
  void requestPage(quint64 generation, int page);
  // A page's reply arrived (its rows are still to be made): counts towards asking for the next block.
  void pageReplied(quint64 generation);
  void handlePage(quint64 generation, int page, std::shared_ptr<const PreparedPage> rows);
  // A page in update-count order, waiting for the writer.
  struct WaitingPage {
    quint64 generation = 0;
    std::shared_ptr<const PreparedPage> rows;
    qint64 endCount = 0;
  };
  // On the writer queue: writes every page waiting by now.
  void writeWaitingPages();
  void pagesWritten(quint64 generation, int written, const std::optional<fnd::Error>& failure);
  // On the writer queue: the first `count` pages in one transaction. False, with the store's failure and the page
  // it came from, when they could not be written; the position then stays before them. A retry is the write of
  // the pages before a failed one.
  bool writePages(quint64 generation, const std::vector<WaitingPage>& pages, size_t count, bool retry,
                  fnd::Error& failure, size_t& failedPage);
  void syncToPages(quint64 generation);
  // Tells the memories about the rows of a later delta synchronisation that reached the store.
  void announce(const QJsonArray& chunks);
  void syncDidEndWith(quint64 generation, const std::optional<fnd::Error>& error);
  [[nodiscard]] bool isCurrent(quint64 generation) const { return generation == generation_.load() && !ended_.load(); }
  void onMain(std::function<void(KRDataSyncManager&)> work);
  void toDelegate(std::function<void(KRDataSyncDelegate&)> call);

  std::shared_ptr<fnd::DispatchQueue> workQueue_;
  std::shared_ptr<fnd::DispatchQueue> writeQueue_;
  std::weak_ptr<KRDataSyncDelegate> delegate_;
  std::atomic<bool> needTips_{false};
  std::atomic<int> state_{0};
  std::atomic<int> type_{0};
  std::atomic<int> lastSyncDelta_{0};
  std::atomic<bool> firstSync_{true};
  std::atomic<int> insertIndex_{0};
  std::atomic<int> syncDataCount_{0};
  std::atomic<int> requestPagesCount_{0};
  std::atomic<int> requestPageIndex_{0};
  std::atomic<qint64> startUpdateCount_{0};
  std::atomic<qint64> endUpdateCount_{0};
  std::atomic<quint64> generation_{0};

  std::atomic<bool> ended_{true};
  // Orders marking the manager running against the ends that mark it idle.
  std::mutex stateMutex_;

  // Work-queue state of the running synchronisation.
  int nextPageToWrite_ = 0;
  int pagesWritten_ = 0;
  bool blockAnswered_ = false;
  int pagesReplied_ = 0;
  std::map<int, std::shared_ptr<const PreparedPage>> answeredPages_;

  // Pages handed to the writer and not yet taken by it.
  std::mutex waitingMutex_;
  std::deque<WaitingPage> waitingPages_;

  // The chunks that reached the store, for the memories; the writer adds to them.
  std::mutex storedMutex_;
  QJsonArray returnDateArray_;

  // Main-thread state.
  std::shared_ptr<fnd::Timer> timer_;
  int tipIndex_ = 0;
};
