#pragma once

#include "Platform/Net/JSONRequestOperation.h"
#include "Platform/Net/MultipartFormData.h"
#include "Platform/Net/OperationQueue.h"
#include "Platform/Net/URLRequest.h"

#include <QJsonObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace net {

enum class ParameterEncoding { Form, JSON };

// A client of one service: base address, default headers and a parameter encoding. It builds requests
// (parameters in the query for GET, HEAD and DELETE, in the body otherwise), makes JSON operations for them
// and has its own operation queue.
class HttpClient : public std::enable_shared_from_this<HttpClient> {
 public:
  explicit HttpClient(const QUrl& baseURL);
  virtual ~HttpClient() = default;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  [[nodiscard]] const QUrl& baseURL() const { return baseURL_; }

  void setDefaultHeader(const QString& header, const QString& value);
  [[nodiscard]] QString defaultValueForHeader(const QString& header) const;

  [[nodiscard]] ParameterEncoding parameterEncoding() const { return encoding_; }
  void setParameterEncoding(ParameterEncoding encoding) { encoding_ = encoding; }

  // The path is resolved against the base address; its own percent escapes are kept as written.
  [[nodiscard]] virtual URLRequest requestWithMethod(const QString& method, const QString& path,
                                                     const std::optional<QJsonObject>& parameters) const;
  [[nodiscard]] URLRequest multipartFormRequestWithMethod(
      const QString& method, const QString& path, const std::optional<QJsonObject>& parameters,
      const std::function<void(MultipartFormData& formData)>& constructingBody) const;

  [[nodiscard]] std::shared_ptr<JSONRequestOperation> HTTPRequestOperationWithRequest(
      const URLRequest& request, JSONRequestOperation::JSONSuccess success,
      JSONRequestOperation::JSONFailure failure) const;
  void enqueueHTTPRequestOperation(const std::shared_ptr<HttpOperation>& operation);
  [[nodiscard]] const std::shared_ptr<OperationQueue>& operationQueue() const { return queue_; }

  // A GET whose operation goes on the client's queue.
  void getPath(const QString& path, const std::optional<QJsonObject>& parameters,
               JSONRequestOperation::JSONSuccess success, JSONRequestOperation::JSONFailure failure);

  // "a=1&b=x%20y": keys sorted, every key and value percent-escaped; arrays as key[]=, objects as key[sub]=.
  [[nodiscard]] static QByteArray queryStringFromParameters(const QJsonObject& parameters);
  [[nodiscard]] static QByteArray percentEscape(const QString& text);

 private:
  QUrl baseURL_;
  QList<QPair<QString, QString>> defaultHeaders_;
  ParameterEncoding encoding_ = ParameterEncoding::Form;
  std::shared_ptr<OperationQueue> queue_ = OperationQueue::make();
};

}  // namespace net
