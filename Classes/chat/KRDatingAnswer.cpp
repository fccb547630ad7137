#include "Classes/chat/KRDatingAnswer.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRDatingCallOff.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSString+Extension.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Foundation/Error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>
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

namespace {

// The request that makes the plan, from the invitation's own fields.
QJsonObject planData(const clients::IMMessage& invitation) {
  const QJsonObject content = MessageModelManager::contentOf(invitation).value_or(QJsonObject());
  const auto time = MessageModelManager::numberOf(content.value(QStringLiteral("time")));
  const auto& me = KRUserInfo::shareInfo()->me();
  return {
      {QStringLiteral("theme"), textOr(content.value(QStringLiteral("theme")))},
      {QStringLiteral("dating_time"), time ? QJsonValue(*time) : QJsonValue(QString())},
      {QStringLiteral("address"), textOr(content.value(QStringLiteral("place")))},
      {QStringLiteral("remark"), textOr(content.value(QStringLiteral("content")))},
      {QStringLiteral("user_id"), me ? me->id() : QJsonValue()},
  };
}

// The service's plan is the one that request made: same time, theme, place, remark and author.
bool isPlanOf(const QJsonObject& plan, const QJsonObject& data) {
  const auto time = MessageModelManager::numberOf(data.value(QStringLiteral("dating_time")));
  const auto author = NSString_Extension::decimalID(data.value(QStringLiteral("user_id")));
  return time && author && MessageModelManager::numberOf(plan.value(QStringLiteral("dating_time"))) == time &&
         NSString_Extension::decimalID(plan.value(QStringLiteral("owner_user_id"))) == author &&
         textOr(plan.value(QStringLiteral("theme"))) == data.value(QStringLiteral("theme")).toString() &&
         textOr(plan.value(QStringLiteral("address"))) == data.value(QStringLiteral("address")).toString() &&
         textOr(plan.value(QStringLiteral("remark"))) == data.value(QStringLiteral("remark")).toString();
}

// The days whose months the service lists the plan under: the service counts months in its own zone, so a time
// within a day of a month's edge here may lie in the neighbouring month there.
QStringList monthsAround(const QJsonObject& data) {
  const auto time = MessageModelManager::numberOf(data.value(QStringLiteral("dating_time")));
  if (!time) return {};
  const fnd::Date at{double(*time)};
  QStringList days{NSDate_Extension::getDateString(at)};
  for (const double side : {-86400.0, 86400.0}) {
    const fnd::Date near{double(*time) + side};
    if (!NSDate_Extension::dateIsSameMonthInYear(near, at)) days << NSDate_Extension::getDateString(near);
  }
  return days;
}

using Found = std::function<void(const std::optional<QJsonValue>& plan)>;

// Looks through the months of `days` in turn for the plan `data` made: `found` with its id, or with nothing once
// every month answered without it; `failed` when a month did not answer.
void findPlan(const QJsonObject& data, QStringList days, Found found, std::function<void(bool* handled)> failed) {
  if (days.isEmpty()) {
    found(std::nullopt);
    return;
  }
  const auto& lover = KRUserInfo::shareInfo()->lover();
  const QJsonObject params{{QStringLiteral("lover_id"), lover ? lover->id() : QJsonValue()},
                           {QStringLiteral("date"), days.takeFirst()}};
  KRHttpApi::apiDatingWithData(params, QStringLiteral("GET"))
      ->requestWithSuccess(
          [data, days, found, failed](const QJsonValue& month) {
            for (const auto& plan : month.toObject().value(QStringLiteral("datings")).toArray()) {
              if (isPlanOf(plan.toObject(), data)) {
                found(plan.toObject().value(QStringLiteral("id")));
                return;
              }
            }
            findPlan(data, days, found, failed);
          },
          [failed](const fnd::Error&, const std::optional<QJsonValue>&, bool* handled) { failed(handled); });
}

}  // namespace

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
  const QJsonObject data = planData(*invitation);
  const auto settled = [key, chatter, shortId, done](const QJsonValue& planId) {
    posting().erase(key);
    const auto client = clients::IMClient::sharedClient();
    const auto withPartner = client->conversationForChatter(chatter);
    const auto accepted =
        withPartner ? IMConversation_Extension::settleAcceptance(*withPartner, shortId, planId, client)
                    : IMConversation_Extension::DatingAnswerEffect{};
    // The partner's 取消 came while the plan was being made: the plan goes again.
    if (accepted.calledOff) KRDatingCallOff::removePlan(*accepted.invitation, accepted.plan);
    if (done) done(accepted);
  };
  const auto notMade = [key, failed](bool* handled) {
    posting().erase(key);
    if (failed) failed(handled);
  };
  const auto post = [key, chatter, shortId, data, done, settled, notMade] {
    // As stored now: the partner's 取消 may have come while the service was asked.
    const auto client = clients::IMClient::sharedClient();
    const auto withPartner = client->conversationForChatter(chatter);
    const auto now = withPartner ? IMConversation_Extension::loadMessageWithFuzzyId(*withPartner, shortId) : nullptr;
    if (!now || !owesPlan(*now)) {
      posting().erase(key);
      if (done) done({});
      return;
    }
    // Noted before it goes: a request whose answer never comes may still have made the plan.
    QJsonObject owed = now->ext()->value(kOwedAnswer).toObject();
    if (!owed.value(kOwedPlanPosted).toBool()) {
      owed.insert(kOwedPlanPosted, true);
      updateMessageExt(*now, {{kOwedAnswer, owed}}, client);
    }
    KRHttpApi::apiDatingWithData(data, QStringLiteral("POST"))
        ->requestWithSuccess(
            [settled](const QJsonValue& plan) { settled(plan.toObject().value(QStringLiteral("id"))); },
            [notMade](const fnd::Error&, const std::optional<QJsonValue>&, bool* handled) { notMade(handled); });
  };
  if (!invitation->ext()->value(kOwedAnswer).toObject().value(kOwedPlanPosted).toBool()) {
    post();
    return;
  }
  // An earlier request may have made it: that plan is taken, and a second is made only when the service has none.
  findPlan(
      data, monthsAround(data),
      [settled, post](const std::optional<QJsonValue>& plan) {
        if (plan) {
          settled(*plan);
        } else {
          post();
        }
      },
      notMade);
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
