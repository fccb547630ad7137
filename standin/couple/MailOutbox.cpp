#include "standin/couple/MailOutbox.h"

#include "standin/common/RouteExtension.h"
#include "standin/common/Service.h"
#include "standin/couple/CoupleService.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>

namespace standin {
namespace {

void createTables(Database& db) {
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS mail_outbox(id INTEGER PRIMARY KEY, kind TEXT, recipient TEXT, subject TEXT,
      body TEXT, link TEXT, sent_at INTEGER);
    CREATE TABLE IF NOT EXISTS mail_tokens(token TEXT PRIMARY KEY, kind TEXT, lovers_id INTEGER, email TEXT,
      expires_at INTEGER, used INTEGER DEFAULT 0);
  )sql");
}

QString randomToken() {
  QByteArray bytes(16, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return QString::fromLatin1(bytes.toHex());
}

Reply page(int status, const QString& title, const QString& content) {
  Reply reply;
  reply.status = status;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = QStringLiteral(
                   "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                   "<body><h1>%1</h1>%2</body></html>")
                   .arg(title.toHtmlEscaped(), content)
                   .toUtf8();
  return reply;
}

Reply refusedPage(const QString& why) {
  return page(400, QStringLiteral("链接无效"), QStringLiteral("<p>%1</p>").arg(why.toHtmlEscaped()));
}

// A link's token that is still good for `kind` and still names the couple's current address.
std::optional<QJsonObject> liveToken(Database& db, const QString& token, const char* kind) {
  if (token.isEmpty()) {
    return std::nullopt;
  }
  const auto row = db.queryOne(
      "SELECT t.lovers_id, t.email FROM mail_tokens t JOIN lovers l ON l.id = t.lovers_id "
      "WHERE t.token = ? AND t.kind = ? AND t.used = 0 AND t.expires_at > ? AND l.email = t.email",
      {token, QLatin1String(kind), CoupleService::nowSeconds()});
  return row;
}

Reply resetForm(const QString& token, const QString& problem) {
  const QString note = problem.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(problem.toHtmlEscaped());
  return page(
      problem.isEmpty() ? 200 : 400, QStringLiteral("设置新密码"),
      note + QStringLiteral("<form method=\"post\" action=\"/account/reset_password/\">"
                            "<input type=\"hidden\" name=\"token\" value=\"%1\">"
                            "<p><input type=\"password\" name=\"password\" placeholder=\"新密码（6到20位）\"></p>"
                            "<p><input type=\"password\" name=\"confirm\" placeholder=\"再次输入新密码\"></p>"
                            "<p><button type=\"submit\">提交</button></p></form>")
                 .arg(token.toHtmlEscaped()));
}

void registerLinkRoutes(Service& service, Database& db) {
  createTables(db);
  service.addRoute("GET", "/account/activate/", [&db](const Call& call) {
    const QString token = call.param(QStringLiteral("token"));
    const auto row = liveToken(db, token, MailOutbox::kActivate);
    if (!row) {
      return refusedPage(QStringLiteral("激活链接无效或已过期，请在应用中重新发送激活邮件。"));
    }
    db.change("UPDATE lovers SET activated = 1 WHERE id = ?", {row->value(QStringLiteral("lovers_id"))});
    db.change("UPDATE mail_tokens SET used = 1 WHERE token = ?", {token});
    return page(
        200, QStringLiteral("激活成功"),
        QStringLiteral("<p>%1 已激活。</p>").arg(row->value(QStringLiteral("email")).toString().toHtmlEscaped()));
  });
  service.addRoute("GET", "/account/reset_password/", [&db](const Call& call) {
    const QString token = call.param(QStringLiteral("token"));
    if (!liveToken(db, token, MailOutbox::kResetPassword)) {
      return refusedPage(QStringLiteral("重置链接无效或已过期，请在应用中重新申请。"));
    }
    return resetForm(token, {});
  });
  service.addRoute("POST", "/account/reset_password/", [&db](const Call& call) {
    const QString token = call.param(QStringLiteral("token"));
    const auto row = liveToken(db, token, MailOutbox::kResetPassword);
    if (!row) {
      return refusedPage(QStringLiteral("重置链接无效或已过期，请在应用中重新申请。"));
    }
    const QString password = call.param(QStringLiteral("password"));
    if (password.size() < 6 || password.size() > 20) {
      return resetForm(token, QStringLiteral("新密码长度应在6到20位之间!"));
    }
    if (password != call.param(QStringLiteral("confirm"))) {
      return resetForm(token, QStringLiteral("两次新密码不一致!"));
    }
    // The service keeps what the phones send: the MD5 of the password's UTF-8 text.
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
    db.change("UPDATE lovers SET password = ? WHERE id = ?", {hash, row->value(QStringLiteral("lovers_id"))});
    db.change("UPDATE mail_tokens SET used = 1 WHERE token = ?", {token});
    return page(200, QStringLiteral("密码已重置"), QStringLiteral("<p>请使用新密码登录。</p>"));
  });
  service.addRoute("GET", "/__standin/outbox/", [&db](const Call& call) {
    QJsonArray list;
    for (const auto& mail : MailOutbox::mails(db, call.param(QStringLiteral("to")))) {
      list.append(QJsonObject{{QStringLiteral("id"), mail.id},
                              {QStringLiteral("kind"), mail.kind},
                              {QStringLiteral("to"), mail.to},
                              {QStringLiteral("subject"), mail.subject},
                              {QStringLiteral("body"), mail.body},
                              {QStringLiteral("link"), mail.link},
                              {QStringLiteral("sent_at"), mail.sentAt}});
    }
    return Reply::ok(list);
  });
}

const RouteExtension links("couple", registerLinkRoutes);

MailOutbox::Mail mailOf(const QJsonObject& row) {
  MailOutbox::Mail mail;
  mail.id = row.value(QStringLiteral("id")).toInteger();
  mail.kind = row.value(QStringLiteral("kind")).toString();
  mail.to = row.value(QStringLiteral("recipient")).toString();
  mail.subject = row.value(QStringLiteral("subject")).toString();
  mail.body = row.value(QStringLiteral("body")).toString();
  mail.link = row.value(QStringLiteral("link")).toString();
  mail.sentAt = row.value(QStringLiteral("sent_at")).toInteger();
  return mail;
}

}  // namespace

MailOutbox::Mail MailOutbox::send(Database& db, const QString& hostAndPort, const char* kind, qint64 loversId,
                                  const QString& to) {
  const QString which = QLatin1String(kind);
  const bool reset = which == QLatin1String(kResetPassword);
  const QString token = randomToken();
  const qint64 now = CoupleService::nowSeconds();
  db.insert("INSERT INTO mail_tokens(token, kind, lovers_id, email, expires_at) VALUES(?, ?, ?, ?, ?)",
            {token, reset ? which : QLatin1String(kActivate), loversId, to,
             now + (reset ? kResetLifetime : kActivateLifetime)});
  Mail mail;
  mail.kind = which;
  mail.to = to;
  mail.sentAt = now;
  mail.link = QStringLiteral("http://%1/account/%2/?token=%3")
                  .arg(hostAndPort, reset ? QStringLiteral("reset_password") : QStringLiteral("activate"), token);
  if (reset) {
    mail.subject = QStringLiteral("重置你的云笺集密码");
    mail.body = QStringLiteral("请在24小时内打开下面的链接，设置新的密码：\n%1\n如果这不是你的操作，请忽略本邮件。")
                    .arg(mail.link);
  } else if (which == QLatin1String(kEmailChanged)) {
    mail.subject = QStringLiteral("你的云笺集注册邮箱已更改");
    mail.body = QStringLiteral("你的账号注册邮箱已更改为 %1。请打开下面的链接激活新邮箱：\n%2").arg(to, mail.link);
  } else {
    mail.subject = QStringLiteral("激活你的云笺集账号");
    mail.body = QStringLiteral("请打开下面的链接激活你的账号 %1：\n%2").arg(to, mail.link);
  }
  mail.id = db.insert("INSERT INTO mail_outbox(kind, recipient, subject, body, link, sent_at) VALUES(?, ?, ?, ?, ?, ?)",
                      {mail.kind, mail.to, mail.subject, mail.body, mail.link, mail.sentAt});
  return mail;
}

std::vector<MailOutbox::Mail> MailOutbox::mails(Database& db, const QString& to) {
  std::vector<Mail> out;
  const auto rows = to.isEmpty() ? db.query("SELECT * FROM mail_outbox ORDER BY id")
                                 : db.query("SELECT * FROM mail_outbox WHERE recipient = ? ORDER BY id", {to});
  for (const auto& row : rows) {
    out.push_back(mailOf(row));
  }
  return out;
}

std::optional<MailOutbox::Mail> MailOutbox::latest(Database& db, const QString& to, const QString& kind) {
  const auto row =
      db.queryOne("SELECT * FROM mail_outbox WHERE recipient = ? AND kind = ? ORDER BY id DESC LIMIT 1", {to, kind});
  return row ? std::optional<Mail>(mailOf(*row)) : std::nullopt;
}

bool MailOutbox::deliverable(const QString& address) {
  const auto at = address.indexOf(QLatin1Char('@'));
  if (at <= 0 || address.count(QLatin1Char('@')) != 1 || address.contains(QLatin1Char(' '))) {
    return false;
  }
  const QString domain = address.mid(at + 1);
  const auto dot = domain.indexOf(QLatin1Char('.'));
  return dot > 0 && dot < domain.size() - 1;
}

}  // namespace standin
