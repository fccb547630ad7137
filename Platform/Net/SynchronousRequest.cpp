/*
 * Sends one request and blocks the caller until the wire gives its answer, which becomes either a
 * response with data or an error in the URL domain. Reachability and the address are checked
 * first, so those failures return without a transfer being started.
 */
#include "Platform/Net/SynchronousRequest.h"

#include "Platform/Net/NetWire.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/URLError.h"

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
  // A positive argument wins over the request's own interval; 2.5 seconds becomes 2500 ms.
  const int timeoutMs = static_cast<int>((timeoutSeconds > 0 ? timeoutSeconds : request.timeoutInterval()) * 1000.0);

  NetWire* wire = netWire();
  if (wire == nullptr) {
    result.error = makeURLError(kURLErrorNotConnectedToInternet, request.url());
    return result;
  }
  HeaderPairs headers;
  for (const auto& [field, value] : request.allHTTPHeaderFields()) {
    headers.append({field.toUtf8(), value.toUtf8()});
  }
  const WireAnswer answer =
      wire->sendAndWait(request.url(), request.httpMethod().toUtf8(), headers, request.httpBody(), timeoutMs);
  // The time-out is tested first, since a reply cut off by it may already have a status. After
  // that a status of any value, 404 or 500 included, makes a response, not an error.
  if (answer.timedOut) {
    result.error = makeURLError(kURLErrorTimedOut, request.url());
  } else if (answer.statusCode) {
    URLResponse response;
    response.url = answer.url;
    response.statusCode = *answer.statusCode;
    for (const auto& pair : answer.headers) {
      response.headers.append(pair);
    }
    result.response = std::move(response);
    result.data = answer.body;
  } else {
    result.error = makeURLError(urlErrorCodeForNetworkError(answer.error), request.url());
  }
  return result;
}

}  // namespace net
