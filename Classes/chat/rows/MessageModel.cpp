/*
 * Derives what a chat row needs beyond its stored fields: the placeholder head, the gender, the
 * short id and the invitation's log text. Both gender rules start from the signed-in user's own
 * gender and take the partner's to be the opposite. Ids and numbers are read through
 * MessageModelManager, so they follow its parsing rules.
 */
#include "Classes/chat/rows/MessageModel.h"

#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/rows/MessageModelManager.h"

FND_DEFINE_MODEL(ExpressionModel, KRModel, ExpressionModel_FIELDS)
FND_DEFINE_MODEL(DatingModel, KRRestDating, DatingModel_FIELDS)
FND_DEFINE_MODEL(MessageModel, KRModel, FND_NO_FIELDS)

namespace {

QString formatted(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) {
    // QString::number(double) keeps six significant digits, so a time of 1700000000 would print as
    // 1.7e+09. Whole values go through the integer form, while 2.5 fails the comparison and prints
    // as a double.
    const auto n = MessageModelManager::numberOf(v);
    return n && double(*n) == v.toDouble() ? QString::number(*n) : QString::number(v.toDouble());
  }
  if (v.isBool()) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  return QStringLiteral("(null)");
}

// Without user info the gender counts as 1.
int ownGender() {
  const auto info = KRUserInfo::shareInfo();
  return info ? info->gender() : 1;
}

}  // namespace

std::optional<QString> DatingModel::description() const {
  // Joined, not arg()-filled: a "%1" in a peer's text must stay text.
  return QStringLiteral("DatingModel |  theme=") + formatted(theme()) + QStringLiteral(" | dating_time=") +
         formatted(dating_time()) + QStringLiteral("  | address=") + formatted(address()) +
         QStringLiteral("  | remark=") + formatted(remark()) + QStringLiteral("  | status=") +
         QString::number(status());
}

QString MessageModel::defaulteHead() const {
  // With an own gender of 1, own rows get the boy picture and the partner's rows the girl picture;
  // any other own gender swaps them.
  const bool girl = isSender_ ? ownGender() != 1 : ownGender() == 1;
  return girl ? QStringLiteral("common_pic_girlhead") : QStringLiteral("common_pic_boyhead");
}

int MessageModel::gender() const {
  const QString me = MessageModelManager::ownUserId();
  // Compares the message's sender with the signed-in id and does not read isSender_. Without a
  // message or a session it takes the partner's branch.
  if (message_ && !me.isEmpty() && message_->from() == me) return ownGender();
  return ownGender() == 2 ? 1 : 2;
}

QJsonValue MessageModel::systemContent() const {
  if (!message_ || !message_->ext()) return QJsonValue(QJsonValue::Undefined);
  return message_->ext()->value(QStringLiteral("content"));
}

std::optional<QString> MessageModel::briefMessageid() const {
  if (!message_ || message_->messageId().isEmpty()) return std::nullopt;
  return MessageModelManager::briefIdOf(message_->messageId());
}

bool MessageModel::hasFileData() const { return type_ == 2 || type_ == 3 || type_ == 5; }
