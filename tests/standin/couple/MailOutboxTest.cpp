/*
 * Exercises the account mails: activation, password reset and change of address, plus the password
 * change made while signed in. A request makes the service put a mail in its outbox; the test
 * reads that mail from the service's database, follows its link over HTTP and then checks the
 * lovers row directly. The tests share the fixture's couple, which starts out not activated, so
 * the reset test has to activate the address first.
 */
#include "tests/standin/couple/CoupleStandinFixture.h"

#include "standin/couple/MailOutbox.h"

namespace {

using couple_test::md5;
using standin::MailOutbox;

class MailOutboxTest : public couple_test::CoupleStandin {
 protected:
  void SetUp() override {
    CoupleStandin::SetUp();
    token_ = signIn(1).data()["token"]["access_token"].toString();
    // request leaves out an empty token, so a failed sign-in would otherwise show up later as
    // puzzling refusals.
    ASSERT_FALSE(token_.isEmpty());
  }

  // Reads the stored row and not a reply. The row must exist, as the result is dereferenced
  // unchecked; the fixture's seeding provides it.
  [[nodiscard]] int activated() {
    return service_->database()
        .queryOne("SELECT activated FROM lovers WHERE id = ?", {couple_.loversId})
        ->value("activated")
        .toInt();
  }

  // Follows a mail's link as a mail reader would: path and query on this stand-in.
  httplib::Result open(const QString& link) {
    const QUrl url(link);
    // Only path and query are sent on, so the link's host and port are checked here or a wrong
    // address would go unnoticed.
    EXPECT_EQ(url.authority(), service_->hostAndPort());
    return client_->Get((url.path() + QLatin1Char('?') + url.query()).toStdString().c_str());
  }

  // Posts form fields, as the page in a browser would, and not JSON. The token is taken from the
  // mailed link, and the password goes as plain text.
  httplib::Result submitReset(const QString& link, const std::string& password, const std::string& confirm) {
    const QString token = QUrlQuery(QUrl(link)).queryItemValue("token");
    httplib::Params form{{"token", token.toStdString()}, {"password", password}, {"confirm", confirm}};
    return client_->Post("/account/reset_password/", form);
  }

  [[nodiscard]] QString password() {
    return service_->database()
        .queryOne("SELECT password FROM lovers WHERE id = ?", {couple_.loversId})
        ->value("password")
        .toString();
  }
};

TEST_F(MailOutboxTest, ActivationMailLinkActivatesOnceAndResetNeedsAnActivatedAddress) {
  // Not activated: no reset mail.
  auto refused = request("POST", "/api/v2/account/send_forget_email/", {{"email", "we@korrin.test"}}, false);
  EXPECT_EQ(refused.ret(), MailOutbox::kRetNotActivated);
  // The refusal must also leave no mail behind.
  EXPECT_TRUE(MailOutbox::mails(service_->database()).empty());

  EXPECT_EQ(request("POST", "/api/v2/account/send_activate_email/", {{"email", "other@korrin.test"}}).ret(),
            standin::CoupleService::kRetBadParameter);
  // Case is ignored: "We@" is accepted for the seeded "we@", and the mail is found under the
  // lower-case address.
  EXPECT_EQ(request("POST", "/api/v2/account/send_activate_email/", {{"email", "We@korrin.test"}}).ret(), 0);
  const auto mail = MailOutbox::latest(service_->database(), "we@korrin.test", MailOutbox::kActivate);
  ASSERT_TRUE(mail.has_value());
  EXPECT_TRUE(mail->body.contains(mail->link));

  auto first = open(mail->link);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(activated(), 1);
  EXPECT_EQ(open(mail->link)->status, 400);  // one use
  EXPECT_EQ(request("POST", "/api/v2/account/send_activate_email/", {{"email", "we@korrin.test"}}).ret(),
            MailOutbox::kRetAlreadyActivated);

  // The profile now reports the address as activated.
  const auto profile = request("GET", QStringLiteral("/api/v2/user/%1/profile/").arg(couple_.maleId), {});
  EXPECT_EQ(profile.data()["user"]["female"]["status"].toInt(), 0);

  // Reset: the form, its checks, the new password, and the link spent.
  ASSERT_EQ(request("POST", "/api/v2/account/send_forget_email/", {{"email", "we@korrin.test"}}, false).ret(), 0);
  // The kind matters in this lookup, because the activation mail went to the same address.
  const auto reset = MailOutbox::latest(service_->database(), "we@korrin.test", MailOutbox::kResetPassword);
  ASSERT_TRUE(reset.has_value());
  auto form = open(reset->link);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  EXPECT_NE(form->body.find("type=\"password\""), std::string::npos);
  struct Case {
    std::string password;
    std::string confirm;
  };
  // The first two pairs match, so only their lengths, 5 and 21, can be the reason for refusal. The
  // third has two different entries.
  for (const Case& c :
       {Case{"12345", "12345"}, Case{std::string(21, 'a'), std::string(21, 'a')}, Case{"abcdef", "abcdeg"}}) {
    auto bad = submitReset(reset->link, c.password, c.confirm);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    // A refused try changes nothing and doesn't spend the link, which is used again below.
    EXPECT_EQ(password(), md5("pw"));
  }
  auto good = submitReset(reset->link, "新的密码abc", "新的密码abc");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  // The form's plain text is stored as the MD5 of its UTF-8 bytes, the same form the phone sends.
  // The Chinese characters show that the encoding survives the trip.
  EXPECT_EQ(password(),
            QString::fromLatin1(
                QCryptographicHash::hash(QStringLiteral("新的密码abc").toUtf8(), QCryptographicHash::Md5).toHex()));
  // Both entries agree and are 8 characters long, so the refusal comes from the spent link.
  EXPECT_EQ(submitReset(reset->link, "another1", "another1")->status, 400);
  EXPECT_EQ(request("POST", "/api/v2/account/send_forget_email/", {{"email", "nobody@korrin.test"}}, false).ret(),
            standin::CoupleService::kRetNotFound);
}

TEST_F(MailOutboxTest, ChangingTheAddressMailsTheNewOneAndRetiresTheOldLink) {
  ASSERT_EQ(request("POST", "/api/v2/account/send_activate_email/", {{"email", "we@korrin.test"}}).ret(), 0);
  const auto old = MailOutbox::latest(service_->database(), "we@korrin.test", MailOutbox::kActivate);

  // Two refusals come first: a wrong password with a good address, then the right password with
  // text that isn't an address.
  EXPECT_EQ(
      request("POST", "/api/v2/account/change_email/", {{"email", "new@korrin.test"}, {"password", md5("no")}}).ret(),
      standin::CoupleService::kRetBadCredentials);
  EXPECT_EQ(request("POST", "/api/v2/account/change_email/", {{"email", "12345"}, {"password", md5("pw")}}).ret(),
            standin::CoupleService::kRetBadParameter);
  ASSERT_EQ(
      request("POST", "/api/v2/account/change_email/", {{"email", "New@Korrin.test"}, {"password", md5("pw")}}).ret(),
      0);
  // This link was never opened, so it fails because the address changed and not because it was
  // used.
  EXPECT_EQ(open(old->link)->status, 400);
  const auto mail = MailOutbox::latest(service_->database(), "new@korrin.test", MailOutbox::kEmailChanged);
  ASSERT_TRUE(mail.has_value());
  EXPECT_EQ(open(mail->link)->status, 200);
  // Opening the link sent to the new address is enough to activate it; no separate activation mail
  // is needed.
  EXPECT_EQ(activated(), 1);

  // The demo reads the same outbox over HTTP.
  auto listed = couple_test::answerOf(client_->Get("/__standin/outbox/?to=new%40korrin.test"));
  // One mail is listed, so opening its link doesn't remove it from the outbox.
  EXPECT_EQ(listed.data().toArray().size(), 1);
}

TEST_F(MailOutboxTest, PasswordChangeAnswersANewWorkingPair) {
  const QString old = token_;
  EXPECT_EQ(
      request("POST", "/api/v2/account/change_password/", {{"old_password", md5("x")}, {"new_password", md5("y")}})
          .ret(),
      standin::CoupleService::kRetBadCredentials);
  const auto changed =
      request("POST", "/api/v2/account/change_password/", {{"old_password", md5("pw")}, {"new_password", md5("pw2")}});
  ASSERT_EQ(changed.ret(), 0);
  // Replaces the token that request sends, so the last request below tests the new one.
  token_ = changed.data()["access_token"].toString();
  EXPECT_FALSE(changed.data()["refresh_token"].toString().isEmpty());
  // Here the client sends hashes already, and the new one is stored as sent, without hashing it
  // again.
  EXPECT_EQ(password(), md5("pw2"));
  EXPECT_NE(token_, old);
  EXPECT_EQ(request("GET", QStringLiteral("/api/v2/user/%1/").arg(couple_.maleId), {}).status, 200);
}

}  // namespace
