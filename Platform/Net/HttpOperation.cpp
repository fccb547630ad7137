#include "Platform/Net/HttpOperation.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/NetWire.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/SocketExchange.h"
#include "Platform/Net/URLError.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QNetworkReply>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <utility>

namespace net {
namespace {

std::atomic<bool> shutDownFlag{false};

// A body streamed to a file: what the manager may hold before we take it, and what we take at a time.
constexpr qint64 kOutputReadAhead = 1024 * 1024;
constexpr qsizetype kOutputPiece = 1024 * 1024;

bool onMainThread() {
  const auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

void HttpOperation::shutDown() {
  shutDownFlag = true;
  // Replies still on their way are answered now, as cancelled: deleting their manager, as the end of the run
  // does next, drops a reply without a word, and its operation would hold itself for ever.
  if (auto* wire = openedNetWire(); wire != nullptr && onMainThread()) {
    wire->abortReplies();
  }
}

void HttpOperation::closeConnections() {
  if (auto* wire = openedNetWire(); wire != nullptr && onMainThread()) {
    wire->deleteManagers();
  }
}

void HttpOperation::performOnMainThread(std::function<void()> work) {
  if (onMainThread()) {
    work();
    return;
  }
  enqueueOnMainThread(std::move(work));
}

void HttpOperation::enqueueOnMainThread(std::function<void()> work) { fnd::RunLoop::main().post(std::move(work)); }

std::shared_ptr<HttpOperation> HttpOperation::make(URLRequest request) {
  return std::shared_ptr<HttpOperation>(new HttpOperation(std::move(request)));
}

HttpOperation::HttpOperation(URLRequest request) : request_(std::move(request)) {}

HttpOperation::~HttpOperation() {
  // Let go before it went out (its queued start dropped): the wait it counted is over.
  if (state_ == State::Executing) {
    fnd::PendingWork::end(pendingTicket_);
  }
  reply_.reset();  // hears nothing more, aborted
  if (!exchange_.isNull()) {
    exchange_->deleteLater();  // on its own thread; its reports find this operation gone
  }
}

void HttpOperation::setCompletionBlock(SuccessBlock success, FailureBlock failure) {
  success_ = std::move(success);
  failure_ = std::move(failure);
}

void HttpOperation::start() {
  if (state_ != State::Ready) {
    return;
  }
  if (shutDownFlag) {
    abandon();
    return;
  }
  pendingTicket_ = fnd::PendingWork::begin();
  state_ = State::Executing;
  // Nothing goes out while a launch waits for its first frame: the first request's proxy look-up and
  // connection set-up would hold the main thread. Until it goes out, only the queued start holds the operation,
  // so a start dropped with the run's last queued work (at exit) lets it go instead of leaving it holding itself.
  performOnMainThread([self = shared_from_this()] {
    fnd::Application::sharedApplication()->afterFirstFrame([self] {
      self->keepAlive_ = self;
      self->startOnMain();
    });
  });
}

void HttpOperation::cancel() {
  if (cancelled_.exchange(true) || state_ == State::Finished) {
    return;
  }
  performOnMainThread([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self || self->state_ == State::Finished) {
      return;
    }
    if (self->reply_) {
      self->reply_->abort();
    } else if (!self->exchange_.isNull()) {
      self->exchange_->abort();
    } else if (self->state_ == State::Ready) {
      // Never started: it finishes now as cancelled, like a queued operation that is cancelled.
      self->pendingTicket_ = fnd::PendingWork::begin();
      self->state_ = State::Executing;
      self->keepAlive_ = self;
      self->error_ = makeURLError(kURLErrorCancelled, self->request_.url());
      self->complete();
    }
  });
}

void HttpOperation::abandon() {
  if (state_.exchange(State::Finished) == State::Executing) {
    fnd::PendingWork::end(pendingTicket_);
  }
  success_ = nullptr;
  failure_ = nullptr;
  uploadProgress_ = nullptr;
  downloadProgress_ = nullptr;
  finishedHook_ = nullptr;
  keepAlive_.reset();
}

void HttpOperation::startOnMain() {
  if (shutDownFlag) {
    abandon();
    return;
  }
  const QUrl& url = request_.url();
  std::optional<long long> early;
  if (cancelled_) {
    early = kURLErrorCancelled;
  } else if (!Reachability::isReachable()) {
    early = kURLErrorNotConnectedToInternet;
  } else if (!url.isValid() || url.host().isEmpty()) {
    early = kURLErrorBadURL;
  } else if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
    early = kURLErrorUnsupportedURL;
  }
  if (early) {
    error_ = makeURLError(*early, url);
    // Failures are still reported later, never from inside start().
    completeLater();
    return;
  }

  if (!outputPath_.isEmpty()) {
    output_ = std::make_unique<QFile>(outputPath_);
    if (!output_->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
      output_.reset();
      error_ = makeURLError(kURLErrorCannotCreateFile, url);
      completeLater();
      return;
    }
  }

  const auto weak = weak_from_this();
  // On the program's clock, so a test's virtual time decides when a request has waited too long.
  const auto armTimeout = [&] {
    timeoutTask_ = fnd::RunLoop::main().postAfter(request_.timeoutInterval(), [weak] {
      auto self = weak.lock();
      if (!self) {
        return;
      }
      if (self->reply_ && self->reply_->isRunning()) {
        self->timedOut_ = true;
        self->reply_->abort();
      } else if (!self->exchange_.isNull()) {
        self->timedOut_ = true;
        self->exchange_->abort();
      }
    });
  };

  const QByteArray method = request_.httpMethod().toUtf8();
  // A body streamed to a file goes on a connection of its own too: the manager's thread would read ahead of the
  // file without bound whenever this thread falls behind.
  if (output_ ? SocketExchange::suitsDownload(request_)
              : method != "GET" && method != "HEAD" && SocketExchange::suits(request_)) {
    auto* exchange = new SocketExchange(
        request_,
        [weak](qint64 done, qint64 total) {
          auto self = weak.lock();
          if (self && self->uploadProgress_ && total > 0) {
            self->uploadProgress_(done, total);
          }
        },
        [weak](const SocketExchange::Result& result) {
          if (auto self = weak.lock()) {
            if (auto* finished = self->exchange_.data()) {
              self->exchange_ = nullptr;
              finished->deleteLater();
            }
            self->settle(self->request_.url(), result.statusCode, result.headers, result.body, result.error);
          }
        });
    if (output_) {
      exchange->streamBodyTo(
          [weak](const char* data, qint64 size) {
            auto self = weak.lock();
            if (self && self->output_ && !self->outputFailed_) {
              self->outputFailed_ = self->output_->write(data, size) != size;
            }
          },
          [weak](qint64 done, qint64 total) {
            auto self = weak.lock();
            if (self && self->downloadProgress_) {
              self->downloadProgress_(done, total);
            }
          });
    }
    exchange_ = exchange;
    exchange->start();
    armTimeout();
    return;
  }

  NetWire* wire = netWire();
  if (wire == nullptr) {
    error_ = makeURLError(kURLErrorNotConnectedToInternet, url);
    completeLater();
    return;
  }
  HeaderPairs headers;
  for (const auto& [field, value] : request_.allHTTPHeaderFields()) {
    headers.append({field.toUtf8(), value.toUtf8()});
  }
  WireReply::Events events;
  events.finished = [weak] {
    if (auto self = weak.lock()) {
      self->replyFinished();
    }
  };
  if (output_) {
    events.readyRead = [weak] {
      auto self = weak.lock();
      if (self && self->output_ && self->reply_) {
        self->drainToOutput(*self->reply_);
      }
    };
  }
  events.uploaded = [weak](qint64 done, qint64 total) {
    auto self = weak.lock();
    if (self && self->uploadProgress_ && total > 0) {
      self->uploadProgress_(done, total);
    }
  };
  events.downloaded = [weak](qint64 done, qint64 total) {
    auto self = weak.lock();
    if (self && self->downloadProgress_) {
      self->downloadProgress_(done, total);
    }
  };
  reply_ = wire->send(url, method, headers, request_.httpBody(), std::move(events));
  if (output_) {
    // The manager reads ahead of us only this far, so a large body never piles up in memory on its way to the file.
    reply_->setReadBufferSize(kOutputReadAhead);
  }
  armTimeout();
}

void HttpOperation::replyFinished() {
  // Goes when this returns; the reply itself on a later turn.
  const std::unique_ptr<WireReply> reply = std::move(reply_);
  if (!reply) {
    return;
  }
  const std::optional<int> status = reply->statusCode();
  settle(reply->url(), status, reply->headers(), status ? reply->readAll() : QByteArray(), reply->error());
}

void HttpOperation::settle(const QUrl& url, std::optional<int> status,
                           const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                           int networkError) {
  fnd::RunLoop::main().cancel(timeoutTask_);
  if (timedOut_) {
    error_ = makeURLError(kURLErrorTimedOut, request_.url());
  } else if (cancelled_) {
    error_ = makeURLError(kURLErrorCancelled, request_.url());
  } else if (status && networkError > QNetworkReply::NoError &&
             networkError < QNetworkReply::ProxyConnectionRefusedError) {
    // The headers came but the connection broke before the body was whole: a cut-short transfer, not a reply.
    error_ = makeURLError(urlErrorCodeForNetworkError(networkError), request_.url());
  } else if (status) {
    URLResponse response;
    response.url = url;
    response.statusCode = *status;
    for (const auto& pair : headers) {
      response.headers.append(pair);
    }
    response_ = std::move(response);
    if (output_) {
      // A piece that did not reach the file fails the transfer even when the rest did.
      if (outputFailed_ || output_->write(body) != body.size() || !output_->flush()) {
        error_ = makeURLError(kURLErrorCannotWriteToFile, request_.url());
      }
    } else {
      responseData_ = body;
    }
  } else {
    error_ = makeURLError(urlErrorCodeForNetworkError(networkError), request_.url());
  }
  output_.reset();
  if (error_) {
    complete();
    return;
  }
  transferDidFinish();
}

void HttpOperation::drainToOutput(WireReply& reply) {
  if (outputFailed_) {
    return;
  }
  // Straight from the reply's buffer into the file, a piece at a time.
  static thread_local QByteArray piece(kOutputPiece, Qt::Uninitialized);
  for (qint64 read = 0; (read = reply.read(piece.data(), piece.size())) > 0;) {
    if (output_->write(piece.constData(), read) != read) {
      outputFailed_ = true;
      return;
    }
  }
}

void HttpOperation::transferDidFinish() {
  if (response_ && response_->statusCode >= 200 && response_->statusCode < 300) {
    finishWithSuccess();
  } else {
    finishWithFailure(makeURLError(kURLErrorBadServerResponse, request_.url()));
  }
}

void HttpOperation::finishWithSuccess() { complete(); }

void HttpOperation::finishWithFailure(const fnd::Error& error) {
  error_ = error;
  complete();
}

void HttpOperation::completeLater() {
  enqueueOnMainThread([self = std::exchange(keepAlive_, nullptr)] {
    self->keepAlive_ = self;
    self->complete();
  });
}

void HttpOperation::complete() {
  if (state_ == State::Finished) {
    return;
  }
  state_ = State::Finished;
  // Callbacks may drop the last outside reference; hold on until they return.
  const auto self = std::move(keepAlive_);
  if (error_) {
    if (failure_) {
      failure_(self, *error_);
    }
  } else if (success_) {
    success_(self, responseData_);
  }
  success_ = nullptr;
  failure_ = nullptr;
  uploadProgress_ = nullptr;
  downloadProgress_ = nullptr;
  if (auto hook = std::move(finishedHook_)) {
    hook();
  }
  fnd::PendingWork::end(pendingTicket_);
}

}  // namespace net
