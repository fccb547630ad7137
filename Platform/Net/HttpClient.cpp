#include "Platform/Net/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace net {
namespace {

QString scalarText(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
      const double d = value.toDouble();
      if (std::floor(d) == d && std::fabs(d) < 9.0e15) {
        return QString::number(static_cast<qint64>(d));
      }
      return QString::number(d, 'g', 17);
    }
    default:
      return {};
  }
}

void appendPairs(QList<QByteArray>& out, const QString& key, const QJsonValue& value) {
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      appendPairs(out, key + QLatin1Char('[') + it.key() + QLatin1Char(']'), it.value());
    }
  } else if (value.isArray()) {
    for (const auto& item : value.toArray()) {
      appendPairs(out, key + QStringLiteral("[]"), item);
    }
  } else if (value.isNull() || value.isUndefined()) {
    out.append(HttpClient::percentEscape(key));
  } else {
    out.append(HttpClient::percentEscape(key) + '=' + HttpClient::percentEscape(scalarText(value)));
  }
}

}  // namespace

HttpClient::HttpClient(const QUrl& baseURL) : baseURL_(baseURL) {}

void HttpClient::setDefaultHeader(const QString& header, const QString& value) {
  for (auto it = defaultHeaders_.begin(); it != defaultHeaders_.end(); ++it) {
    if (it->first.compare(header, Qt::CaseInsensitive) == 0) {
      if (value.isNull()) {
        defaultHeaders_.erase(it);
      } else {
        it->second = value;
      }
      return;
    }
  }
  if (!value.isNull()) {
    defaultHeaders_.append({header, value});
  }
}

QString HttpClient::defaultValueForHeader(const QString& header) const {
  for (const auto& [name, value] : defaultHeaders_) {
    if (name.compare(header, Qt::CaseInsensitive) == 0) {
      return value;
    }
  }
  return {};
}

QByteArray HttpClient::percentEscape(const QString& text) { return QUrl::toPercentEncoding(text, "-._~"); }

QByteArray HttpClient::queryStringFromParameters(const QJsonObject& parameters) {
  QList<QByteArray> pairs;
  // QJsonObject iterates its keys in sorted order already.
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    appendPairs(pairs, it.key(), it.value());
  }
  return pairs.join('&');
}

URLRequest HttpClient::requestWithMethod(const QString& method, const QString& path,
                                         const std::optional<QJsonObject>& parameters) const {
  const QString upper = method.toUpper();
  QByteArray address = baseURL_.toEncoded();
  const QByteArray encodedPath = path.toUtf8();
  if (encodedPath.startsWith('/') && address.endsWith('/')) {
    address.chop(1);
  } else if (!encodedPath.isEmpty() && !encodedPath.startsWith('/') && !address.endsWith('/')) {
    address += '/';
  }
  address += encodedPath;

  QByteArray body;
  QString contentType;
  if (parameters) {
    if (upper == QLatin1String("GET") || upper == QLatin1String("HEAD") || upper == QLatin1String("DELETE")) {
      const QByteArray query = queryStringFromParameters(*parameters);
      if (!query.isEmpty()) {
        address += (address.contains('?') ? '&' : '?') + query;
      }
    } else if (encoding_ == ParameterEncoding::JSON) {
      body = QJsonDocument(*parameters).toJson(QJsonDocument::Compact);
      contentType = QStringLiteral("application/json; charset=utf-8");
    } else {
      body = queryStringFromParameters(*parameters);
      contentType = QStringLiteral("application/x-www-form-urlencoded; charset=utf-8");
    }
  }

  URLRequest request(QUrl::fromEncoded(address, QUrl::TolerantMode));
  request.setHTTPMethod(upper);
  for (const auto& [name, value] : defaultHeaders_) {
    request.setValueForHTTPHeaderField(value, name);
  }
  if (!contentType.isEmpty()) {
    request.setValueForHTTPHeaderField(contentType, QStringLiteral("Content-Type"));
    request.setHTTPBody(body);
  }
  return request;
}

URLRequest HttpClient::multipartFormRequestWithMethod(
    const QString& method, const QString& path, const std::optional<QJsonObject>& parameters,
    const std::function<void(MultipartFormData& formData)>& constructingBody) const {
  URLRequest request = requestWithMethod(method, path, std::nullopt);
  MultipartFormData form;
  if (parameters) {
    for (auto it = parameters->begin(); it != parameters->end(); ++it) {
      form.appendPartWithFormData(scalarText(it.value()).toUtf8(), it.key());
    }
  }
  if (constructingBody) {
    constructingBody(form);
  }
  request.setValueForHTTPHeaderField(form.contentType(), QStringLiteral("Content-Type"));
  request.setHTTPBody(form.body());
  return request;
}

std::shared_ptr<JSONRequestOperation> HttpClient::HTTPRequestOperationWithRequest(
    const URLRequest& request, JSONRequestOperation::JSONSuccess success,
    JSONRequestOperation::JSONFailure failure) const {
  return JSONRequestOperation::JSONRequestOperationWithRequest(request, std::move(success), std::move(failure));
}

void HttpClient::enqueueHTTPRequestOperation(const std::shared_ptr<HttpOperation>& operation) {
  queue_->addOperation(operation);
}

void HttpClient::getPath(const QString& path, const std::optional<QJsonObject>& parameters,
                         JSONRequestOperation::JSONSuccess success, JSONRequestOperation::JSONFailure failure) {
  const URLRequest request = requestWithMethod(QStringLiteral("GET"), path, parameters);
  enqueueHTTPRequestOperation(HTTPRequestOperationWithRequest(request, std::move(success), std::move(failure)));
}

}  // namespace net
