// Sign-up, sign-in and token refresh, and the account's e-mail, password and third-party bindings. Mails the
// service would send go to the outbox (MailOutbox.h).
#include "standin/couple/CoupleService.h"
#include "standin/couple/MailOutbox.h"
#include "standin/couple/RouteHelpers.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <optional>

namespace standin {

using namespace couple_routes;

namespace {

// The check value a platform user's requests carry: ten lower-case hex digits. Its salt stays with the program's
// configuration, so only its form is checked here.
bool isCheckValue(const QString& ukey) {
  // The pattern is static, so it is compiled on the first call and reused after that. Upper-case
  // digits, a shorter value or an empty one do not match.
  static const QRegularExpression form(QStringLiteral("^[0-9a-f]{10}$"));
  return form.match(ukey).hasMatch();
}

// The code is compared as text, so "01" or an empty value is refused. Where a partner is picked
// below, "2" means the female one.
bool isGender(const QString& gender) { return gender == QLatin1String("1") || gender == QLatin1String("2"); }

// What both sign-ups answer: the two partners and the couple record.
QJsonObject signUpData(const CoupleService::Couple& c) {
  return QJsonObject{{QStringLiteral("male_id"), c.maleId},
                     {QStringLiteral("female_id"), c.femaleId},
                     {QStringLiteral("lovers_id"), c.loversId}};
}

// Without avatar_path nothing is written and the user's avatar columns keep what they hold. The
// path alone decides, so a host sent without a path is ignored.
void storeAvatar(Database& db, const Call& call, qint64 user) {
  if (call.param(QStringLiteral("avatar_path")).isEmpty()) {
    return;
  }
  db.change("UPDATE users SET avatar_host = ?, avatar_path = ?, avatar_width = ?, avatar_height = ? WHERE id = ?",
            {call.param(QStringLiteral("avatar_host")), call.param(QStringLiteral("avatar_path")),
             number(call, "avatar_width", 0, 0, 100000), number(call, "avatar_height", 0, 0, 100000), user});
}

// Why an address cannot take a new account: not one a mail reaches, or in use already (in any letter case, as the
// phone lower-cases it at sign-up).
std::optional<Reply> unusableAddress(Database& db, const QString& email) {
  // The form is checked before the table is read, so a malformed address gets the bad-parameter
  // code and never the taken one.
  if (!MailOutbox::deliverable(email.trimmed())) {
    return Reply::error(400, CoupleService::kRetBadParameter, QStringLiteral("邮箱格式不正确"));
  }
  // Both sides are lower-cased: the column by SQL, because the sign-up route stores the address as
  // it was sent, and the parameter here. An address kept with capitals is therefore still found
  // when it is asked for in small letters.
  if (db.queryOne("SELECT id FROM lovers WHERE lower(email) = ?", {email.trimmed().toLower()})) {
    return Reply::error(400, CoupleService::kRetEmailTaken, QStringLiteral("该邮箱已被注册"));
  }
  // No value means the address may be used. Callers return the reply as it stands when there is
  // one.
  return std::nullopt;
}

// Makes a whole couple from one platform account: both partners get a user, and the account is
// tied to the one whose gender was sent. All refusals come before createCouple, so a refused
// request leaves no couple behind. The reply carries ids but no tokens; those come from a sign-in
// with the thirdlogin grant.
Reply signUpWithThird(CoupleService& couple, const Call& call) {
  // The first absent key in this order is the one named in the reply. The nickname and the avatar
  // are not in the list and may be left out.
  for (const char* key : {"uid", "platform", "ukey", "gender"}) {
    if (call.param(QLatin1String(key)).isEmpty()) {
      return missing(key);
    }
  }
  // The platform is read as a number and turned back into text for the table. The thirdlogin grant
  // builds its lookup value the same way, so change the two together or accounts made here will
  // not be found at sign-in.
  const qint64 code = number(call, "platform", 0, 1, 3);
  if (!isCheckValue(call.param(QStringLiteral("ukey")))) {
    return outOfRange(QStringLiteral("ukey"));
  }
  if (!isGender(call.param(QStringLiteral("gender")))) {
    return outOfRange(QStringLiteral("gender"));
  }
  auto& db = couple.database();
  const QString platform = QString::number(code);
  const QString uid = call.param(QStringLiteral("uid"));
  // Platform and uid together identify an account, so the same uid on another platform is a
  // different one. A taken account shares its code with a taken e-mail address; only the message
  // differs.
  if (db.queryOne("SELECT user_id FROM third_accounts WHERE platform = ? AND uid = ?", {platform, uid})) {
    return Reply::error(400, CoupleService::kRetEmailTaken, QStringLiteral("该账号已注册"));
  }
  // The couple starts without an address or a password. The thirdaccount/complete route can add
  // both later.
  const auto c = couple.createCouple(QString(), QString());
  // isGender has let only "1" and "2" through, so the other branch always means "1".
  const qint64 me = call.param(QStringLiteral("gender")) == QLatin1String("2") ? c.femaleId : c.maleId;
  db.insert("INSERT INTO third_accounts(platform, uid, user_id, nickname) VALUES(?, ?, ?, ?)",
            {platform, uid, me, call.param(QStringLiteral("nickname"))});
  db.change("UPDATE users SET nickname = ? WHERE id = ?", {call.param(QStringLiteral("nickname")), me});
  storeAvatar(db, call, me);
  return Reply::ok(signUpData(c));
}

// Handles three grants: refresh_token, thirdlogin and password. Each finds a user id in its own
// way, then ends in issueTokens and signinData, so a successful reply has the same shape whichever
// grant was used.
Reply signIn(CoupleService& couple, const Call& call) {
  // The client is checked before the grant is looked at, so a refused client learns nothing about
  // the credentials it sent.
  if (!couple.checkClient(call)) {
    return Reply::error(400, CoupleService::kRetBadClient, QStringLiteral("客户端认证失败"));
  }
  auto& db = couple.database();
  const QString grant = call.param(QStringLiteral("grant_type"));
  if (grant == QLatin1String("refresh_token")) {
    const QString refresh = call.param(QStringLiteral("refresh_token"));
    // An absent token skips the query and is refused like an unknown or revoked one.
    const auto row = refresh.isEmpty()
                         ? std::nullopt
                         : db.queryOne("SELECT user_id FROM tokens WHERE refresh_token = ? AND revoked = 0", {refresh});
    if (!row) {
      return Reply::error(400, CoupleService::kRetRefreshInvalid, QStringLiteral("refresh_token 无效"));
    }
    // A refresh token buys one new pair; the old pair is gone.
    db.change("UPDATE tokens SET revoked = 1 WHERE refresh_token = ?", {refresh});
    // Reached only once a live token has been found and revoked, so refused refreshes are not
    // counted.
    couple.countRefreshGrant();
    const qint64 user = row->value(QStringLiteral("user_id")).toInteger();
    return Reply::ok(couple.signinData(user, couple.issueTokens(user)));
  }
  if (grant == QLatin1String("thirdlogin")) {
    const qint64 code = number(call, "platform", 0, 1, 3);
    if (call.param(QStringLiteral("uid")).isEmpty() || !isCheckValue(call.param(QStringLiteral("ukey")))) {
      return Reply::error(400, CoupleService::kRetBadParameter, QStringLiteral("第三方账号校验失败"));
    }
    const auto row = db.queryOne("SELECT user_id FROM third_accounts WHERE platform = ? AND uid = ?",
                                 {QString::number(code), call.param(QStringLiteral("uid"))});
    if (!row) {
      // This code is separate from the bad-parameter one above, so a caller can tell an account
      // that has not signed up from a malformed request.
      return Reply::error(400, CoupleService::kRetNoThirdAccount, QStringLiteral("该账号尚未注册"));
    }
    const qint64 user = row->value(QStringLiteral("user_id")).toInteger();
    return Reply::ok(couple.signinData(user, couple.issueTokens(user)));
  }
  // The other two grants have returned by now, so anything but "password", an absent grant
  // included, ends here.
  if (grant != QLatin1String("password")) {
    return Reply::error(400, CoupleService::kRetBadParameter, QStringLiteral("不支持的 grant_type"));
  }
  // Address and password belong to the couple, not to one partner. The last condition keeps a
  // couple that has no password yet from being matched by an empty one.
  const auto lovers = db.queryOne("SELECT * FROM lovers WHERE email = ? AND password = ? AND password != ''",
                                  {call.param(QStringLiteral("email")), call.param(QStringLiteral("password"))});
  // An unknown address and a wrong password give the same answer.
  if (!lovers) {
    return Reply::error(400, CoupleService::kRetBadCredentials, QStringLiteral("邮箱或密码错误"));
  }
  // Both partners sign in with the same address and password, so the gender decides whose tokens
  // are issued: "2" takes female_id, any other value or none takes male_id.
  const bool female = call.param(QStringLiteral("gender")) == QLatin1String("2");
  const qint64 user = lovers->value(female ? QStringLiteral("female_id") : QStringLiteral("male_id")).toInteger();
  return Reply::ok(couple.signinData(user, couple.issueTokens(user)));
}

}  // namespace

// The handlers keep references to couple and its database, so couple must outlive the routes.
// Routes wrapped in withUser get the signed-in user's id as their second argument. Sign-up,
// sign-in, check_email and send_forget_email are not wrapped, since their callers may have no
// token yet.
void registerAccountRoutes(CoupleService& couple) {
  auto& s = couple.service();
  auto& db = couple.database();

  s.addRoute("POST", "/api/v2/account/signup/", [&couple, &db](const Call& call) {
    const QString email = call.param(QStringLiteral("email"));
    const QString password = call.param(QStringLiteral("password"));
    // When both are absent, email is the one named.
    if (email.isEmpty() || password.isEmpty()) {
      return missing(email.isEmpty() ? "email" : "password");
    }
    if (!isGender(call.param(QStringLiteral("gender")))) {
      return outOfRange(QStringLiteral("gender"));
    }
    // This comes before createCouple, so a refused address leaves no rows behind.
    if (const auto refused = unusableAddress(db, email)) {
      return *refused;
    }
    const auto c = couple.createCouple(email, password);
    // createCouple made both partners, but the avatar belongs only to the one who is signing up.
    storeAvatar(db, call, call.param(QStringLiteral("gender")) == QLatin1String("2") ? c.femaleId : c.maleId);
    // The new address is confirmed by the link in this mail (账号未激活 offers to send it again).
    MailOutbox::send(db, couple.hostAndPort(), MailOutbox::kActivate, c.loversId, email);
    return Reply::ok(signUpData(c));
  });
  s.addRoute("POST", "/api/v2/account/thirdaccount/signup/",
             [&couple](const Call& call) { return signUpWithThird(couple, call); });
  s.addRoute("POST", "/api/v2/account/signin/", [&couple](const Call& call) { return signIn(couple, call); });

  s.addRoute("POST", "/api/v2/account/signout/", withUser(couple, [&db](const Call& call, qint64) {
               // Only the pair used for this request ends; the user's other sign-ins and the
               // partner's stay. The flag is on the row that also holds the refresh token, so that
               // token stops working in signIn too.
               db.change("UPDATE tokens SET revoked = 1 WHERE access_token = ?",
                         {call.param(QStringLiteral("access_token"))});
               return Reply::ok();
             }));
  s.addRoute("POST", "/api/v2/account/change_password/", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               for (const char* key : {"old_password", "new_password"}) {
                 if (call.param(QLatin1String(key)).isEmpty()) {
                   return missing(key);
                 }
               }
               // The old password is part of the WHERE clause, so checking and changing are one
               // statement with no gap between them. The row is the couple's, so the partner's
               // password changes as well.
               const int changed = db.change(
                   "UPDATE lovers SET password = ? WHERE id = ? AND password = ?",
                   {call.param(QStringLiteral("new_password")), couple.loversOf(me),
                    call.param(QStringLiteral("old_password"))});
               // No changed row means that the old password did not match.
               if (changed != 1) {
                 return Reply::error(400, CoupleService::kRetBadCredentials, QStringLiteral("原密码错误"));
               }
               // The phone that changed it gets a new pair; sessions already signed in stay so.
               const auto tokens = couple.issueTokens(me);
               return Reply::ok(QJsonObject{{QStringLiteral("access_token"), tokens.accessToken},
                                            {QStringLiteral("refresh_token"), tokens.refreshToken}});
             }));
  s.addRoute("POST", "/api/v2/account/send_forget_email/", [&couple, &db](const Call& call) {
    const QString email = call.param(QStringLiteral("email")).trimmed().toLower();
    if (email.isEmpty()) {
      return missing("email");
    }
    const auto lovers = db.queryOne("SELECT id, activated FROM lovers WHERE email = ?", {email});
    if (!lovers) {
      return Reply::error(400, CoupleService::kRetNotFound, QStringLiteral("该邮箱尚未注册"));
    }
    // A reset mail goes only to an address that has been confirmed. This is refused with its own
    // code, apart from the one for an unknown address.
    if (lovers->value(QStringLiteral("activated")).toInt() == 0) {
      return Reply::error(400, MailOutbox::kRetNotActivated, QStringLiteral("该邮箱尚未激活，无法找回密码"));
    }
    const qint64 loversId = lovers->value(QStringLiteral("id")).toInteger();
    // The mail is tied to the couple's id, because the password is kept on the couple's record.
    MailOutbox::send(db, couple.hostAndPort(), MailOutbox::kResetPassword, loversId, email);
    return Reply::ok();
  });
  s.addRoute("POST", "/api/v2/account/change_email/", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               const QString email = call.param(QStringLiteral("email")).trimmed().toLower();
               if (email.isEmpty() || call.param(QStringLiteral("password")).isEmpty()) {
                 return missing(email.isEmpty() ? "email" : "password");
               }
               if (!MailOutbox::deliverable(email)) {
                 return Reply::error(400, CoupleService::kRetBadParameter, QStringLiteral("邮箱格式不正确"));
               }
               // The caller's own couple is not left out of the search, so asking for the address
               // already in use by it is refused as taken too.
               if (db.queryOne("SELECT id FROM lovers WHERE email = ?", {email})) {
                 return Reply::error(400, CoupleService::kRetEmailTaken, QStringLiteral("该邮箱已被注册"));
               }
               const qint64 lovers = couple.loversOf(me);
               // The password check, the new address and the reset of activated happen in one
               // statement. If the password is wrong nothing changes, and the return below keeps
               // the users rows and the mail untouched.
               if (db.change("UPDATE lovers SET email = ?, activated = 0 WHERE id = ? AND password = ?",
                             {email, lovers, call.param(QStringLiteral("password"))}) != 1) {
                 return Reply::error(400, CoupleService::kRetBadCredentials, QStringLiteral("密码错误"));
               }
               // Each partner's users row holds a copy of the couple's address, so both are
               // updated along with the lovers row.
               db.change("UPDATE users SET email = ? WHERE lovers_id = ?", {email, lovers});
               MailOutbox::send(db, couple.hostAndPort(), MailOutbox::kEmailChanged, lovers, email);
               return Reply::ok();
             }));
  // Succeeds only for an address a new account may use; the phone reads nothing but success or the refusal.
  s.addRoute("POST", "/api/v2/account/check_email/", [&db](const Call& call) {
    const QString email = call.param(QStringLiteral("email"));
    if (email.isEmpty()) {
      return missing("email");
    }
    // Uses the same check as sign-up, so the two agree. It reserves nothing: the address can be
    // taken in between, which is why sign-up checks again.
    if (const auto refused = unusableAddress(db, email)) {
      return *refused;
    }
    // exist is always 0 here, since a taken address was refused above. The address is sent back as
    // it came, not trimmed or lower-cased.
    return Reply::ok(QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("exist"), 0}});
  });
  s.addRoute("POST", "/api/v2/account/send_activate_email/",
             withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               const QString email = call.param(QStringLiteral("email")).trimmed().toLower();
               if (email.isEmpty()) {
                 return missing("email");
               }
               // The record is found through the signed-in user and not through the address sent,
               // so the mail can go only to the caller's own couple.
               const auto lovers =
                   present(db.queryOne("SELECT id, email, activated FROM lovers WHERE id = ?", {couple.loversOf(me)}));
               if (lovers.value(QStringLiteral("email")).toString() != email) {
                 return Reply::error(400, CoupleService::kRetBadParameter, QStringLiteral("邮箱与账号不符"));
               }
               // Once the address is confirmed, no further activation mail is sent.
               if (lovers.value(QStringLiteral("activated")).toInt() != 0) {
                 return Reply::error(400, MailOutbox::kRetAlreadyActivated, QStringLiteral("该邮箱已激活"));
               }
               MailOutbox::send(db, couple.hostAndPort(), MailOutbox::kActivate,
                                lovers.value(QStringLiteral("id")).toInteger(), email);
               return Reply::ok();
             }));
  s.addRoute("POST", "/api/v2/account/thirdaccount/bind/", withUser(couple, [&db](const Call& call, qint64 me) {
               const QString platform = call.param(QStringLiteral("platform"));
               const QString uid = call.param(QStringLiteral("uid"));
               if (platform.isEmpty() || uid.isEmpty() || call.param(QStringLiteral("ukey")).isEmpty()) {
                 return missing("uid");
               }
               // The account counts as bound whoever holds it, the caller included, so binding
               // twice is refused instead of adding a second row.
               if (db.queryOne("SELECT user_id FROM third_accounts WHERE platform = ? AND uid = ?", {platform, uid})) {
                 return Reply::error(400, CoupleService::kRetEmailTaken, QStringLiteral("该账号已绑定"));
               }
               db.insert("INSERT INTO third_accounts(platform, uid, user_id, nickname) VALUES(?, ?, ?, ?)",
                         {platform, uid, me, call.param(QStringLiteral("nickname"))});
               return Reply::ok();
             }));
  s.addRoute("POST", "/api/v2/account/thirdaccount/unbind/", withUser(couple, [&db](const Call& call, qint64 me) {
               // The user id is in the condition, so a user can remove only their own binding. An
               // account bound to someone else gives the same answer as one that does not exist.
               const int gone =
                   db.change("DELETE FROM third_accounts WHERE platform = ? AND uid = ? AND user_id = ?",
                             {call.param(QStringLiteral("platform")), call.param(QStringLiteral("uid")), me});
               return gone == 1 ? Reply::ok() : notFound();
             }));
  // Gives the caller's couple an address and password, after which the password grant works for
  // both partners. The address starts unconfirmed, so an activation mail follows.
  s.addRoute("POST", "/api/v2/account/thirdaccount/complete/",
             withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               const QString email = call.param(QStringLiteral("email")).trimmed().toLower();
               const QString password = call.param(QStringLiteral("password"));
               if (email.isEmpty() || password.isEmpty()) {
                 return missing(email.isEmpty() ? "email" : "password");
               }
               if (!MailOutbox::deliverable(email)) {
                 return Reply::error(400, CoupleService::kRetBadParameter, QStringLiteral("邮箱格式不正确"));
               }
               // Checked before the update, so two couples do not end up with the same address.
               if (db.queryOne("SELECT id FROM lovers WHERE email = ?", {email})) {
                 return Reply::error(400, CoupleService::kRetEmailTaken, QStringLiteral("该邮箱已被注册"));
               }
               const qint64 lovers = couple.loversOf(me);
               db.change("UPDATE lovers SET email = ?, password = ?, activated = 0 WHERE id = ?",
                         {email, password, lovers});
               db.change("UPDATE users SET email = ? WHERE lovers_id = ?", {email, lovers});
               MailOutbox::send(db, couple.hostAndPort(), MailOutbox::kActivate, lovers, email);
               return Reply::ok();
             }));
  s.addRoute(
      "GET", "/api/v2/user/(\\d+)/thirdaccount/", withUser(couple, [&db](const Call& call, qint64 me) {
        // The id in the path must be the caller's own. The partner has a different user id, so
        // asking for the partner's list is refused too.
        if (pathId(call, 0) != me) {
          return forbidden();
        }
        QJsonArray list;
        // The platform is stored as text, and the cast makes it a JSON number in the reply: the
        // text 2 comes out as the number 2.
        for (const auto& row : db.query(
                 "SELECT CAST(platform AS INTEGER) AS platform, uid, nickname FROM third_accounts WHERE user_id = ?",
                 {me})) {
          list.append(row);
        }
        // A user with no bindings gets an empty list, not an error.
        return Reply::ok(QJsonObject{{QStringLiteral("accounts"), list}});
      }));
}

}  // namespace standin
