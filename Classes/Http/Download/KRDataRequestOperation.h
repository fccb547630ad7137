#pragma once

#include "Platform/Net/HttpOperation.h"

#include <QStringList>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A request operation for media: it accepts only a 2xx status with one of the media content types. It also
// keeps the list of downloaders waiting on it, so every one of them hears of its progress and its end.
class KRDataRequestOperation final : public net::HttpOperation {
 public:
  using ProgressBlock = std::function<void(qint64 totalRead, qint64 totalExpected)>;
  using EndBlock = std::function<void(const std::shared_ptr<KRDataRequestOperation>& operation,
                                      const std::optional<fnd::Error>& error)>;

  // What a caller makes of a body, on the shared processing queue.
  using DataProcessingBlock = std::function<std::any(const QByteArray& data)>;
  using RequestSuccess = std::function<void(const net::URLRequest& request,
                                            const std::optional<net::URLResponse>& response, const std::any& result)>;
  using RequestFailure = std::function<void(const net::URLRequest& request,
                                            const std::optional<net::URLResponse>& response, const fnd::Error& error)>;

  // An operation for the downloaders, which join it with addWaiter.
  [[nodiscard]] static std::shared_ptr<KRDataRequestOperation> make(net::URLRequest request);
  // An operation that answers one caller on the main thread. With a processing block the body is processed on
  // the shared processing queue and success gets its result; without one success gets the body itself (a
  // QByteArray). The caller starts it.
  [[nodiscard]] static std::shared_ptr<KRDataRequestOperation> dataRequestOperationWithRequest(
      net::URLRequest request, DataProcessingBlock processing, RequestSuccess success, RequestFailure failure);
  // The short form: no processing, success gets the body only, failures go unheard.
  [[nodiscard]] static std::shared_ptr<KRDataRequestOperation> dataRequestOperationWithRequest(
      net::URLRequest request, std::function<void(const QByteArray& data)> success);
  [[nodiscard]] static const QStringList& acceptableContentTypes();
  [[nodiscard]] static bool canProcessRequest(const net::URLRequest& request);

  // A waiting party: progress and end arrive on the main thread. Answers its id, in the order they joined.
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
