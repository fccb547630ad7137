#include "Platform/Net/SynchronousRequest.h"

#include "Platform/Net/Reachability.h"
#include "Platform/Net/URLError.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <thread>

namespace net {

SynchronousRequest::Result SynchronousRequest::send(const URLRequest& request, double timeoutSeconds) {
  Result result;
  if (!Reachability::isReachable()) {
    result.error = makeURLError(kURLErrorNotConnectedToInternet, request.url());
    return result;
  }
  if (!request.url().isValid() || request.url().host().isEmpty()) {
    result.error = makeURLError(kURLErrorBadURL, request.url());
    return result;
  }
  const int timeoutMs = static_cast<int>((timeoutSeconds > 0 ? timeoutSeconds : request.timeoutInterval()) * 1000.0);

  // The worker owns every Qt object it makes; they die with its event loop before the join.
  std::thread worker([&] {
    QNetworkAccessManager manager;
    QNetworkRequest req(request.url());
    for (const auto& [field, value] : request.allHTTPHeaderFields()) {
      req.setRawHeader(field.toUtf8(), value.toUtf8());
    }
    const QByteArray method = request.httpMethod().toUtf8();
    std::unique_ptr<QNetworkReply> reply;
    if (method == "GET") {
      reply.reset(manager.get(req));
    } else if (method == "HEAD") {
      reply.reset(manager.head(req));
    } else {
      reply.reset(manager.sendCustomRequest(req, method, request.httpBody()));
    }
    QEventLoop loop;
    bool timedOut = false;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      timedOut = true;
      reply->abort();
    });
    timer.start(timeoutMs);
    if (!reply->isFinished()) {
      loop.exec();
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut) {
      result.error = makeURLError(kURLErrorTimedOut, request.url());
    } else if (status.isValid()) {
      URLResponse response;
      response.url = reply->url();
      response.statusCode = status.toInt();
      for (const auto& pair : reply->rawHeaderPairs()) {
        response.headers.append(pair);
      }
      result.response = std::move(response);
      result.data = reply->readAll();
    } else {
      result.error = makeURLError(urlErrorCodeForNetworkError(reply->error()), request.url());
    }
  });
  worker.join();
  return result;
}

}  // namespace net
