/*
 * Moves operations from a waiting list to a running list as the limit allows, and starts them.
 * Adding, changing the limit and finishing all lead to the same step that fills free places. One
 * mutex guards the lists and the limit; it is released before operations are started or cancelled,
 * since either may call back into the queue.
 */
#include "Platform/Net/OperationQueue.h"

#include <QMutexLocker>

#include <algorithm>

namespace net {

void OperationQueue::setMaxConcurrentOperationCount(int count) {
  {
    QMutexLocker lock(&mutex_);
    // Zero and negative counts lift the limit. Lowering it stops nothing already running.
    maxConcurrent_ = count > 0 ? count : kUnlimited;
  }
  startWaiting();
}

int OperationQueue::maxConcurrentOperationCount() const {
  QMutexLocker lock(&mutex_);
  return maxConcurrent_;
}

void OperationQueue::addOperation(const std::shared_ptr<HttpOperation>& operation) {
  if (!operation) {
    return;
  }
  // The queue's lists own the operation, so its hook holds the queue weakly to avoid a cycle. The
  // raw key is only compared.
  std::weak_ptr<OperationQueue> weak = shared_from_this();
  const HttpOperation* key = operation.get();
  operation->setFinishedHook([weak, key] {
    if (auto queue = weak.lock()) {
      queue->operationFinished(key);
    }
  });
  {
    QMutexLocker lock(&mutex_);
    waiting_.push_back(operation);
  }
  startWaiting();
}

void OperationQueue::startWaiting() {
  std::vector<std::shared_ptr<HttpOperation>> toStart;
  {
    QMutexLocker lock(&mutex_);
    while (!waiting_.empty() && (maxConcurrent_ == kUnlimited || static_cast<int>(running_.size()) < maxConcurrent_)) {
      // The place is taken under the lock, so two threads cannot both fill the last one.
      running_.push_back(waiting_.front());
      toStart.push_back(waiting_.front());
      waiting_.pop_front();
    }
  }
  for (const auto& op : toStart) {
    op->start();
  }
}

void OperationQueue::operationFinished(const HttpOperation* operation) {
  {
    QMutexLocker lock(&mutex_);
    const auto match = [operation](const auto& op) { return op.get() == operation; };
    running_.erase(std::remove_if(running_.begin(), running_.end(), match), running_.end());
    // An operation that ends while still waiting must leave too, or it would be started later.
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), match), waiting_.end());
  }
  startWaiting();
}

std::vector<std::shared_ptr<HttpOperation>> OperationQueue::operations() const {
  QMutexLocker lock(&mutex_);
  std::vector<std::shared_ptr<HttpOperation>> all(running_.begin(), running_.end());
  all.insert(all.end(), waiting_.begin(), waiting_.end());
  return all;
}

std::size_t OperationQueue::operationCount() const {
  QMutexLocker lock(&mutex_);
  return running_.size() + waiting_.size();
}

void OperationQueue::cancelAllOperations() {
  for (const auto& op : operations()) {
    op->cancel();
  }
}

}  // namespace net
