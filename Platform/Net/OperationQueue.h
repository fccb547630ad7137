#pragma once

#include "Platform/Net/HttpOperation.h"

#include <QMutex>

#include <deque>
#include <memory>
#include <vector>

namespace net {

// Runs operations with an optional limit on how many run at once. Usable from any thread; operations list
// both the waiting and the running ones, in the order they were added.
class OperationQueue final : public std::enable_shared_from_this<OperationQueue> {
 public:
  static constexpr int kUnlimited = -1;

  [[nodiscard]] static std::shared_ptr<OperationQueue> make() {
    return std::shared_ptr<OperationQueue>(new OperationQueue());
  }

  void setMaxConcurrentOperationCount(int count);
  [[nodiscard]] int maxConcurrentOperationCount() const;

  void addOperation(const std::shared_ptr<HttpOperation>& operation);
  [[nodiscard]] std::vector<std::shared_ptr<HttpOperation>> operations() const;
  [[nodiscard]] std::size_t operationCount() const;
  void cancelAllOperations();

 private:
  OperationQueue() = default;
  void operationFinished(const HttpOperation* operation);
  void startWaiting();

  mutable QMutex mutex_;
  int maxConcurrent_ = kUnlimited;
  std::vector<std::shared_ptr<HttpOperation>> running_;
  std::deque<std::shared_ptr<HttpOperation>> waiting_;
};

}  // namespace net
