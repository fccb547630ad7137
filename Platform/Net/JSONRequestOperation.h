#pragma once

#include "Platform/Net/HttpOperation.h"

#include <QJsonValue>
#include <QStringList>

namespace net {

// An operation whose reply must be JSON: a 2xx status, a JSON content type and a body that parses. The body
// is parsed on a worker thread; success and failure still arrive on the main thread.
class JSONRequestOperation final : public HttpOperation {
 public:
  using JSONSuccess =
      std::function<void(const URLRequest& request, const URLResponse& response, const QJsonValue& json)>;
  // The response is absent for transport failures; the JSON is present whenever the body parsed.
  using JSONFailure = std::function<void(const URLRequest& request, const std::optional<URLResponse>& response,
                                         const fnd::Error& error, const std::optional<QJsonValue>& json)>;

  [[nodiscard]] static std::shared_ptr<JSONRequestOperation> JSONRequestOperationWithRequest(URLRequest request,
                                                                                             JSONSuccess success,
                                                                                             JSONFailure failure);
  [[nodiscard]] static const QStringList& acceptableContentTypes();
  // Parses a reply body the way the operation does; an empty body is no JSON.
  [[nodiscard]] static std::optional<QJsonValue> parseJSON(const QByteArray& body);

  [[nodiscard]] const std::optional<QJsonValue>& responseJSON() const { return json_; }

 protected:
  void transferDidFinish() override;

 private:
  explicit JSONRequestOperation(URLRequest request) : HttpOperation(std::move(request)) {}
  void judge();

  std::optional<QJsonValue> json_;
};

}  // namespace net
