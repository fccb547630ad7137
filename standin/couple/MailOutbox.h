#pragma once

#include "standin/common/Database.h"

#include <QString>

#include <optional>
#include <vector>

namespace standin {

// The mails the couple service would send (activation, password reset, e-mail change), kept in its database
// instead. Each carries a one-use link back to the service: GET /account/activate/?token=... activates the
// couple's address, /account/reset_password/?token=... shows a form that sets a new password. Tests read the
// outbox here; the demo run reads it at GET /__standin/outbox/.
class MailOutbox final {
 public:
  static constexpr const char* kActivate = "activate";
  static constexpr const char* kResetPassword = "reset_password";
  static constexpr const char* kEmailChanged = "change_email";

  // Envelope codes of the account routes that mails belong to.
  static constexpr int kRetNotActivated = 20109;
  static constexpr int kRetAlreadyActivated = 20110;

  static constexpr qint64 kActivateLifetime = 7 * 24 * 3600;
  static constexpr qint64 kResetLifetime = 24 * 3600;

  struct Mail {
    qint64 id = 0;
    QString kind;
    QString to;
    QString subject;
    QString body;
    QString link;
    qint64 sentAt = 0;
  };

  MailOutbox() = delete;

  // Queues a mail of `kind` to the couple's address `to`, with a fresh link on `hostAndPort`.
  static Mail send(Database& db, const QString& hostAndPort, const char* kind, qint64 loversId, const QString& to);
  // Oldest first; only those to `to` when given.
  [[nodiscard]] static std::vector<Mail> mails(Database& db, const QString& to = {});
  [[nodiscard]] static std::optional<Mail> latest(Database& db, const QString& to, const QString& kind);
  // The address in the form a mail can be delivered to: one at-sign, something before it, a dotted domain.
  [[nodiscard]] static bool deliverable(const QString& address);
};

}  // namespace standin
