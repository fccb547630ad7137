#include "Classes/Http/KRLogRedaction.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "tests/support/TestCase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class LogRedaction : public korrintest::TestCase {};

TEST_F(LogRedaction, EverySpellingOfACredentialIsMasked) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"pwd=abc&x=1", "pwd=***&x=1"},
      {R"({"im_pwd":"chat-pw","id":3})", R"({"im_pwd":"***","id":3})"},
      {"passcode: 1234", "passcode: ***"},
      {R"({"secret_key":"S3","access_key":"AK"})", R"({"secret_key":"***","access_key":"AK"})"},
      {"token=up:sig:policy&key=a.jpg", "token=***&key=a.jpg"},
      {"Authorization: Bearer eyJh.bGc-i_O", "Authorization: ***"},
      {R"({"Authorization":"Basic dTpw"})", R"({"Authorization":"***"})"},
      {"retried with Bearer eyJh.bGc", "retried with Bearer ***"},
      {R"({"accessToken":"A1","refreshToken":"R1"})", R"({"accessToken":"***","refreshToken":"***"})"},
      {"access-token: A2; X-Access-Token=A3", "access-token: ***; X-Access-Token=***"},
      {"next=%2Fx%3Faccess_token%3DA4%26page%3D2", "next=%2Fx%3Faccess_token%3D***%26page%3D2"},
      {"%7B%22access_token%22%3A%22A5%22%7D", "%7B%22access_token%22%3A%22***%22%7D"},
      {"xmpp://1001:pa55@chat.test:5222/x", "xmpp://***@chat.test:5222/x"},
      {R"({"access_token": ["A6", "A7"], "n":1})", R"({"access_token": ***, "n":1})"},
      {R"({"token":{"access_token":"A8","refresh_token":"R8"},"user":{"id":1}})", R"({"token":***,"user":{"id":1}})"},
      {R"(reply {"access_token":["A9",)", R"(reply {"access_token":***)"},
      {R"(http://h/api/v2/device/notify/ error [POST] params {"content":"我想你"})",
       R"(http://h/api/v2/device/notify/ error [POST] params {"content":"***"})"},
      // Not credentials: left readable.
      {"device_token=dt1&token_type=bearer&passwordless=1", "device_token=dt1&token_type=bearer&passwordless=1"},
      {R"(http://h/api/v2/note/ params {"content":"today"})", R"(http://h/api/v2/note/ params {"content":"today"})"},
      {"mail a@b.c at http://h/p@x", "mail a@b.c at http://h/p@x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KRLogger::redactSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  }
}

TEST_F(LogRedaction, TheServiceRoadsPiecesUseTheSameNames) {
  for (const char* key : {"access_token", "accessToken", "access-token", "im_pwd", "pwd", "new_password", "passcode",
                          "secret_key", "token", "Authorization", "client_secret"}) {
    EXPECT_TRUE(KRLogRedaction::isSecretKey(QString::fromUtf8(key))) << key;
  }
  for (const char* key : {"device_token", "token_type", "content", "key", "access_key", "passwordless"}) {
    EXPECT_FALSE(KRLogRedaction::isSecretKey(QString::fromUtf8(key))) << key;
  }

  EXPECT_EQ(KRLogRedaction::redactURL(QUrl(QStringLiteral("http://u:p@h/api?accessToken=A&x=1"))),
            QStringLiteral("http://***@h/api?accessToken=***&x=1"));
  const QJsonObject reply{
      {"token", QJsonObject{{"access_token", "A"}}},
      {"user", QJsonObject{{"im_pwd", "C"}, {"keys", QJsonObject{{"secret_key", QJsonArray{"S"}}}}}}};
  EXPECT_EQ(QJsonDocument(KRLogRedaction::redactJSON(reply).toObject()).toJson(QJsonDocument::Compact),
            R"({"token":"***","user":{"im_pwd":"***","keys":{"secret_key":"***"}}})");
  EXPECT_EQ(KRLogRedaction::redactText(QStringLiteral("grant_type=password&password=P&pwd=Q")),
            QStringLiteral("grant_type=password&password=***&pwd=***"));
}

}  // namespace
