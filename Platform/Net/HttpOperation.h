#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Net/URLRequest.h"
#include "Platform/Net/URLResponse.h"

#include <QByteArray>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QFile;

namespace net {

class SocketExchange;
class WireReply;

// One HTTP exchange. It runs on the main thread's network manager whatever thread starts it, and every
// callback (progress, success, failure) arrives on the main thread. A running operation keeps itself alive
// until its callbacks have run. One started while a launch waits for its first frame goes out right after that
// frame (fnd::Application::afterFirstFrame).
class HttpOperation : public std::enable_shared_from_this<HttpOperation> {
 public:
  using SuccessBlock = std::function<void(const std::shared_ptr<HttpOperation>& operation, const QByteArray& body)>;
  using FailureBlock = std::function<void(const std::shared_ptr<HttpOperation>& operation, const fnd::Error& error)>;
  using ProgressBlock = std::function<void(qint64 done, qint64 total)>;

  [[nodiscard]] static std::shared_ptr<HttpOperation> make(URLRequest request);
  virtual ~HttpOperation();
  HttpOperation(const HttpOperation&) = delete;
  HttpOperation& operator=(const HttpOperation&) = delete;

  [[nodiscard]] const URLRequest& request() const { return request_; }
  // Present once any HTTP response arrived, whatever its status.
  [[nodiscard]] const std::optional<URLResponse>& response() const { return response_; }
  [[nodiscard]] const QByteArray& responseData() const { return responseData_; }
  [[nodiscard]] const std::optional<fnd::Error>& error() const { return error_; }

  void setCompletionBlock(SuccessBlock success, FailureBlock failure);
  void setUploadProgressBlock(ProgressBlock block) { uploadProgress_ = std::move(block); }
  void setDownloadProgressBlock(ProgressBlock block) { downloadProgress_ = std::move(block); }
  // The body goes into this file (emptied first) as it arrives, instead of into responseData(); no more than a
  // few pieces of it are in memory at any time.
  void setOutputFilePath(const QString& path) { outputPath_ = path; }
  // Runs after the success or failure callback, on the main thread (queues use it to move on).
  void setFinishedHook(std::function<void()> hook) { finishedHook_ = std::move(hook); }

  void start();
  void cancel();
  [[nodiscard]] bool isExecuting() const { return state_ == State::Executing; }
  [[nodiscard]] bool isFinished() const { return state_ == State::Finished; }
  [[nodiscard]] bool isCancelled() const { return cancelled_; }

  // Called as the program ends, after its run loop: nothing is left to answer an exchange, so those started
  // from then on are dropped with their callbacks instead of keeping themselves alive past the end. Replies still
  // on their way are aborted, so their operations are answered (cancelled) and let go.
  static void shutDown();
  // After shutDown(): the network managers go with their threads, and the replies they still held.
  static void closeConnections();

  // Runs work on the main thread: at once when already there, otherwise queued to it.
  static void performOnMainThread(std::function<void()> work);
  // Queues work to the main thread even from the main thread, so a callback never runs inside its caller.
  static void enqueueOnMainThread(std::function<void()> work);

 protected:
  explicit HttpOperation(URLRequest request);

  // Called on the main thread once the transfer is over (response and body, or a transport error, are set).
  // The plain operation accepts any 2xx status; subclasses judge the body too.
  virtual void transferDidFinish();
  void finishWithSuccess();
  void finishWithFailure(const fnd::Error& error);
  void setResponseError(const fnd::Error& error) { error_ = error; }
  // A transfer ended on a later turn (a body judged off the main thread) carries the operation's hold on itself in
  // the queued work, as completeLater() does: work a test's teardown or the end of a run discards then takes the
  // operation and its callbacks with it instead of leaving it holding itself. The work hands it back as it runs.
  [[nodiscard]] std::shared_ptr<HttpOperation> takeHold() { return std::exchange(keepAlive_, nullptr); }
  // Not after an end that came meanwhile (the run's shut-down): nothing would let the hold go again.
  void resumeHold(std::shared_ptr<HttpOperation> hold) {
    if (state_ != State::Finished) keepAlive_ = std::move(hold);
  }

  SuccessBlock success_;
  FailureBlock failure_;

 private:
  enum class State { Ready, Executing, Finished };

  void startOnMain();
  void abandon();
  void replyFinished();
  // Moves what arrived so far into the output file.
  void drainToOutput(WireReply& reply);
  // Ends the transfer from what came back, by either road: a status (when a whole header block came), the
  // headers, the body, and the transport's verdict.
  void settle(const QUrl& url, std::optional<int> status, const QList<QPair<QByteArray, QByteArray>>& headers,
              const QByteArray& body, int networkError);
  void complete();
  // complete() on a later turn of the main loop; the queued call holds the operation, so work a test's
  // teardown discards takes the operation with it instead of leaving it holding itself.
  void completeLater();

  URLRequest request_;
  std::optional<URLResponse> response_;
  QByteArray responseData_;
  std::optional<fnd::Error> error_;
  ProgressBlock uploadProgress_;
  ProgressBlock downloadProgress_;
  std::function<void()> finishedHook_;
  std::unique_ptr<WireReply> reply_;
  // Large uploads over plain http go on a connection of their own instead of through the manager.
  QPointer<SocketExchange> exchange_;
  QString outputPath_;
  std::unique_ptr<QFile> output_;
  bool outputFailed_ = false;
  std::shared_ptr<HttpOperation> keepAlive_;
  std::atomic<State> state_{State::Ready};
  std::atomic<bool> cancelled_{false};
  bool timedOut_ = false;
  std::uint64_t timeoutTask_ = 0;
  // Held from start until finished (fnd::PendingWork).
  std::uint64_t pendingTicket_ = 0;
};

}  // namespace net
