#include "Platform/Clients/Feedback/FeedbackClient.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/HttpClient.h"

#include <QRegularExpression>
#include <QVariantList>

namespace clients {
namespace {

fnd::Error makeError(long long code, const QString& text) {
  return fnd::Error{FeedbackClient::kErrorDomain, code, {{fnd::kLocalizedDescriptionKey, text}}};
}

// Only items with every key the screens read, of the right types, reach the list.
std::optional<QJsonObject> item(const QJsonValue& value) {
  const QJsonObject o = value.toObject();
  const QJsonValue id = o.value(QStringLiteral("id"));
  if (!id.isDouble() || id.toDouble() != static_cast<double>(id.toInteger()) || id.toInteger() < 1 ||
      !o.value(QStringLiteral("type")).isString() || !o.value(QStringLiteral("content")).isString() ||
      !o.value(QStringLiteral("datetime")).isString()) {
    return std::nullopt;
  }
  return QJsonObject{{QStringLiteral("id"), id.toInteger()},
                     {QStringLiteral("type"), o.value(QStringLiteral("type"))},
                     {QStringLiteral("content"), o.value(QStringLiteral("content"))},
                     {QStringLiteral("datetime"), o.value(QStringLiteral("datetime"))}};
}

}  // namespace

FeedbackClient& FeedbackClient::shared() {
  static FeedbackClient client;
  return client;
}

void FeedbackClient::setAppKey(const FeedbackSettings& settings, std::weak_ptr<FeedbackClientDelegate> delegate) {
  ++generation_;
  settings_ = settings;
  delegate_ = std::move(delegate);
  if (settings_.stateFolder.isEmpty()) {
    settings_.stateFolder = fnd::Sandbox::libraryPath() + QStringLiteral("/Feedback");
  }
  http_ = std::make_shared<net::HttpClient>(settings_.baseURL);
  http_->setParameterEncoding(net::ParameterEncoding::JSON);
  http_->setDefaultHeader(QStringLiteral("X-App-Key"), settings_.appKey);

  static const QRegularExpression uidPattern(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
  const QString uidPath = settings_.stateFolder + QStringLiteral("/topic");
  uid_ = QString::fromLatin1(fnd::FileManager::contentsAtPath(uidPath).value_or(QByteArray()).trimmed());
  if (!uidPattern.match(uid_).hasMatch()) {
    uid_ = fnd::Random::uuidString();
    fnd::FileManager::createDirectory(settings_.stateFolder, true);
    fnd::FileManager::writeAtomically(uidPath, uid_.toLatin1(), fnd::FileManager::Protection::OwnerOnly);
  }
  lastReported_ = fnd::FileManager::contentsAtPath(settings_.stateFolder + QStringLiteral("/reported"))
                      .value_or(QByteArray("0"))
                      .trimmed()
                      .toLongLong();
}

bool FeedbackClient::ready() const { return http_ && settings_.baseURL.isValid() && !settings_.appKey.isEmpty(); }

QString FeedbackClient::topicPath() const { return QStringLiteral("feedback/v1/topics/%1/replies").arg(uid_); }

void FeedbackClient::fetch() { load(true); }

void FeedbackClient::checkNewReplies() { load(false); }

void FeedbackClient::load(bool tellDelegate) {
  const auto answer = [this, tellDelegate](const std::optional<fnd::Error>& error) {
    if (!tellDelegate) {
      return;
    }
    if (const auto d = delegate_.lock()) {
      d->feedbackClientDidFetch(error);
    }
  };
  if (!ready()) {
    fnd::RunLoop::main().post([answer] { answer(makeError(1, QStringLiteral("The feedback client has no key"))); });
    return;
  }
  const int generation = generation_;
  http_->getPath(
      topicPath(), std::nullopt,
      [this, generation, answer, tellDelegate](const auto&, const auto&, const QJsonValue& json) {
        if (generation != generation_) {
          return;
        }
        const QJsonObject envelope = json.toObject();
        const QJsonValue replies = envelope.value(QStringLiteral("data")).toObject().value(QStringLiteral("replies"));
        if (envelope.value(QStringLiteral("ret")).toInt(-1) != 0 || !replies.isArray()) {
          answer(makeError(2, QStringLiteral("The feedback service answered something else")));
          return;
        }
        // Replies a live receiver gets are on the user's screen now: read, so no news.
        const bool shown = tellDelegate && delegate_.lock() != nullptr;
        QJsonArray items;
        QVariantList fresh;
        qint64 newest = lastReported_;
        for (const auto& value : replies.toArray()) {
          const auto one = item(value);
          if (!one) {
            continue;
          }
          items.append(*one);
          const qint64 id = one->value(QStringLiteral("id")).toInteger();
          if (one->value(QStringLiteral("type")).toString() == QStringLiteral("dev_reply") && id > lastReported_) {
            if (!shown) fresh.append(one->toVariantMap());
            newest = std::max(newest, id);
          }
        }
        items_ = items;
        if (newest != lastReported_) {
          lastReported_ = newest;
          fnd::FileManager::writeAtomically(settings_.stateFolder + QStringLiteral("/reported"),
                                            QByteArray::number(newest), fnd::FileManager::Protection::OwnerOnly);
        }
        answer(std::nullopt);
        fnd::NotificationCenter::defaultCenter().postNotificationName(kCheckFinishedNotification, {},
                                                                      {{kNewRepliesKey, fresh}});
      },
      [this, generation, answer](const auto&, const auto&, const fnd::Error& error, const auto&) {
        if (generation == generation_) {
          answer(error);
        }
      });
}

void FeedbackClient::post(const QJsonObject& feedback) {
  const auto answer = [this](const std::optional<fnd::Error>& error) {
    if (const auto d = delegate_.lock()) {
      d->feedbackClientDidPost(error);
    }
  };
  if (!ready()) {
    fnd::RunLoop::main().post([answer] { answer(makeError(1, QStringLiteral("The feedback client has no key"))); });
    return;
  }
  const int generation = generation_;
  const auto operation = http_->HTTPRequestOperationWithRequest(
      http_->requestWithMethod(QStringLiteral("POST"), topicPath(), feedback),
      [this, generation, answer](const auto&, const auto&, const QJsonValue& json) {
        if (generation != generation_) {
          return;
        }
        answer(json.toObject().value(QStringLiteral("ret")).toInt(-1) == 0
                   ? std::nullopt
                   : std::optional(makeError(2, QStringLiteral("The feedback service answered something else"))));
      },
      [this, generation, answer](const auto&, const auto&, const fnd::Error& error, const auto&) {
        if (generation == generation_) {
          answer(error);
        }
      });
  http_->enqueueHTTPRequestOperation(operation);
}

void FeedbackClient::resetForTests() {
  ++generation_;
  settings_ = {};
  delegate_.reset();
  http_.reset();
  uid_.clear();
  lastReported_ = 0;
  items_ = {};
}

}  // namespace clients
