#pragma once

#include "Platform/Net/HttpOperation.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A request operation for media: it accepts only a 2xx status with one of the media content types. It also
// keeps the list of downloaders waiting on it, so every one of them hears of its progress and its end.
class KRDataRequestOperation final : public net::HttpOperation {
 public:
  using ProgressBlock = std::function<void(qint64 totalRead, qint64 totalExpected)>;
  using EndBlock = std::function<void(const std::shared_ptr<KRDataRequestOperation>& operation,
                                      const std::optional<fnd::Error>& error)>;

  [[nodiscard]] static std::shared_ptr<KRDataRequestOperation> make(net::URLRequest request);
  [[nodiscard]] static const QStringList& acceptableContentTypes();
  [[nodiscard]] static bool canProcessRequest(const net::URLRequest& request);

  // A waiting party: progress and end arrive on the main thread. Answers an id for removeWaiter.
  std::uint64_t addWaiter(ProgressBlock progress, EndBlock end);
  [[nodiscard]] std::size_t waiterCount() const;

 protected:
  void transferDidFinish() override;

 private:
  explicit KRDataRequestOperation(net::URLRequest request);
  struct Waiter {
    std::uint64_t id;
    ProgressBlock progress;
    EndBlock end;
  };
  [[nodiscard]] std::vector<Waiter> waiters() const;

  mutable std::mutex mutex_;
  std::vector<Waiter> waiters_;
  std::uint64_t nextId_ = 1;
};
