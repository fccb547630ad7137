/*
 * Runs a real couple service on a local port for each test and talks to it over HTTP. SetUp starts
 * the service, connects a client to its port and seeds one couple. Tests call signIn, store the
 * access token in token_, and request then adds it to later calls. Replies are reduced to an
 * Answer, so tests compare the HTTP status and the envelope's ret and data.
 */
#pragma once

// A couple stand-in of its own per test, a signed-up couple, and a client that speaks the service's
// conventions (query for GET and DELETE, JSON body otherwise, `udid` and the token added).
#include "standin/couple/CoupleService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <memory>
#include <string>

namespace couple_test {

inline const QString kClientId = QStringLiteral("client-for-tests");
inline const QString kClientSecret = QStringLiteral("secret-for-tests");

inline QString md5(const char* text) {
  return QString::fromLatin1(QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Md5).toHex());
}

// A status of 0 means no HTTP reply came. ret() also reads 0 when the envelope has no ret, so a
// refusal is checked by status or by a non-zero code.
struct Answer {
  int status = 0;
  QJsonObject envelope;
  [[nodiscard]] int ret() const { return envelope.value(QStringLiteral("ret")).toInt(); }
  [[nodiscard]] QJsonValue data() const { return envelope.value(QStringLiteral("data")); }
};

inline Answer answerOf(const httplib::Result& result) {
  Answer answer;
  if (result) {
    answer.status = result->status;
    answer.envelope = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
  }
  return answer;
}

class CoupleStandin : public ::testing::Test {
 protected:
  // The order matters: the port is read from the started service, and the couple is seeded with
  // the same address and password hash that signIn sends.
  void SetUp() override {
    standin::CoupleService::Options options;
    options.clientId = kClientId;
    options.clientSecret = kClientSecret;
    options.databasePath = databasePath_;
    service_ = std::make_unique<standin::CoupleService>(options);
    ASSERT_TRUE(service_->start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", service_->service().port());
    couple_ = service_->seedCouple(QStringLiteral("we@korrin.test"), md5("pw"));
  }

  // params is taken by value, so the added fields never reach the caller's object.
  Answer request(const std::string& method, const QString& path, QJsonObject params, bool withToken = true) {
    params.insert(QStringLiteral("udid"), QStringLiteral("ios_test"));
    if (withToken && !token_.isEmpty()) {
      params.insert(QStringLiteral("access_token"), token_);
    }
    auto result = [&]() -> httplib::Result {
      if (method == "GET" || method == "DELETE") {
        QUrlQuery query;
        for (auto it = params.begin(); it != params.end(); ++it) {
          // Non-string values are written as integers: 42 becomes "42", while a bool or a list
          // would become "0".
          query.addQueryItem(it.key(),
                             it.value().isString() ? it.value().toString() : QString::number(it.value().toInteger()));
        }
        const std::string target = (path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded)).toStdString();
        return method == "GET" ? client_->Get(target.c_str()) : client_->Delete(target.c_str());
      }
      const std::string body = QJsonDocument(params).toJson(QJsonDocument::Compact).toStdString();
      return method == "POST" ? client_->Post(path.toStdString().c_str(), body, "application/json")
                              : client_->Put(path.toStdString().c_str(), body, "application/json");
    }();
    return answerOf(result);
  }

  // A body as given, with the token in the query.
  Answer post(const QString& path, const std::string& body, const std::string& contentType = "application/json") {
    const std::string target = (path + QStringLiteral("?udid=ios_test&access_token=") + token_).toStdString();
    return answerOf(client_->Post(target.c_str(), body, contentType.c_str()));
  }

  // Sent without token_, so signing in the second partner doesn't carry the first one's token. The
  // caller must store the returned token itself.
  Answer signIn(int gender) {
    return request("POST", "/api/v2/account/signin/",
                   {{"client_id", kClientId},
                    {"client_secret", kClientSecret},
                    {"grant_type", "password"},
                    {"email", "we@korrin.test"},
                    {"password", md5("pw")},
                    {"gender", gender}},
                   false);
  }

  // Where the service keeps its records; a test that looks at the file sets one before SetUp.
  std::string databasePath_ = ":memory:";
  // Declared before client_, so the client is destroyed first, while the service still exists.
  std::unique_ptr<standin::CoupleService> service_;
  std::unique_ptr<httplib::Client> client_;
  standin::CoupleService::Couple couple_;
  QString token_;
};

}  // namespace couple_test
