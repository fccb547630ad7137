#include "Classes/chat/KRDatingAnswer.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRDatingCallOff.h"
#include "Classes/chat/rows/MessageModelManager.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Foundation/Error.h"

#include <QJsonObject>

#include <set>

namespace KRDatingAnswer {
namespace {

using namespace IMMessage_Extension;

QString textOr(const QJsonValue& value) { return value.isString() ? value.toString() : QString(); }

// Plans on their way, by chatter and short id: a second start of the same plan would make two.
std::set<QString>& posting() {
  static std::set<QString> keys;
  return keys;
}

}  // namespace

std::shared_ptr<clients::IMMessage> commandOf(const clients::IMMessage& invitation) {
  const QJsonObject owed = invitation.ext() ? invitation.ext()->value(kOwedAnswer).toObject() : QJsonObject();
  const QJsonValue id = owed.value(kOwedCommand);
  if (!id.isString() || id.toString().isEmpty()) return nullptr;
  auto command = std::make_shared<clients::IMMessage>(
      invitation.conversationChatter(),
      clients::IMMessage::Bodies{std::make_shared<clients::IMCommandMessageBody>(kDatingCommand)});
  command->setMessageId(id.toString());
  command->setExt(QJsonObject{{QStringLiteral("messageid"), owed.value(kOwedMessageId)},
                              {QStringLiteral("status"), owed.value(kOwedStatus)}});
  return command;
}

void makePlan(const QString& chatter, const QString& shortId,
              std::function<void(const IMConversation_Extension::DatingAnswerEffect&)> done,
              std::function<void(bool* handled)> failed) {
  const auto im = clients::IMClient::sharedClient();
  const auto conversation = im->conversationForChatter(chatter);
  const auto invitation = conversation ? IMConversation_Extension::loadMessageWithFuzzyId(*conversation, shortId) : nullptr;
  if (!invitation || !owesPlan(*invitation)) {
    if (done) done({});
    return;
  }
  const QString key = chatter + u'/' + shortId;
  if (!posting().insert(key).second) return;
  const QJsonObject content = MessageModelManager::contentOf(*invitation).value_or(QJsonObject());
  const auto time = MessageModelManager::numberOf(content.value(QStringLiteral("time")));
  const auto& me = KRUserInfo::shareInfo()->me();
  const QJsonObject data{
      {QStringLiteral("theme"), textOr(content.value(QStringLiteral("theme")))},
      {QStringLiteral("dating_time"), time ? QJsonValue(*time) : QJsonValue(QString())},
      {QStringLiteral("address"), textOr(content.value(QStringLiteral("place")))},
      {QStringLiteral("remark"), textOr(content.value(QStringLiteral("content")))},
      {QStringLiteral("user_id"), me ? me->id() : QJsonValue()},
  };
  KRHttpApi::apiDatingWithData(data, QStringLiteral("POST"))
      ->requestWithSuccess(
          [key, chatter, shortId, done](const QJsonValue& plan) {
            posting().erase(key);
            const auto client = clients::IMClient::sharedClient();
            const auto withPartner = client->conversationForChatter(chatter);
            const auto accepted = withPartner ? IMConversation_Extension::settleAcceptance(
                                                    *withPartner, shortId, plan.toObject().value(QStringLiteral("id")), client)
                                              : IMConversation_Extension::DatingAnswerEffect{};
            // The partner's 取消 came while the plan was being made: the plan goes again.
            if (accepted.calledOff) KRDatingCallOff::removePlan(*accepted.invitation, accepted.plan);
            if (done) done(accepted);
          },
          [key, failed](const fnd::Error&, const std::optional<QJsonValue>&, bool* handled) {
            posting().erase(key);
            if (failed) failed(handled);
          });
}

void completeOwed(const clients::IMConversation& conversation) {
  const QString chatter = conversation.chatter();
  for (const auto& invitation : IMConversation_Extension::invitationsOwingAnswers(conversation)) {
    const QString shortId = invitation->ext()->value(kOwedAnswer).toObject().value(kOwedMessageId).toString();
    const auto quiet = [](bool* handled) { *handled = true; };
    const auto command = commandOf(*invitation);
    if (!command) {
      makePlan(chatter, shortId, {}, quiet);
      continue;
    }
    clients::IMClient::sharedClient()->asyncSendMessage(
        command, [chatter, shortId, quiet](const std::shared_ptr<clients::IMMessage>&, const std::optional<fnd::Error>& error) {
          if (error) return;
          const auto client = clients::IMClient::sharedClient();
          const auto withPartner = client->conversationForChatter(chatter);
          if (withPartner && IMConversation_Extension::answerSent(*withPartner, shortId, client)) {
            makePlan(chatter, shortId, {}, quiet);
          }
        });
  }
}

}  // namespace KRDatingAnswer
