// A chat message's ext and commands as a peer may craft them: every reader of the format, the row model, status
// changes and the program's own statements on the message file. Readers must never crash; a status changes only
// from pending to an answer; a short-id lookup finds only a whole short id.
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/SqliteDatabase.h"

#include <QDir>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

namespace ext = IMMessage_Extension;
const QString kMe = QStringLiteral("1");
const QString kPartner = QStringLiteral("2");

// A file system in memory when there is one: the statements' commits would otherwise wait for the disk.
QString scratchTemplate() {
  // An empty result tells World to fall back to the system's temporary directory. QTemporaryDir
  // replaces the trailing XXXXXX with unique characters, so fuzzing processes running side by side
  // do not share a database.
  return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/korrin-fuzz-XXXXXX") : QString();
}

// Built once per process and shared by the inputs that follow, so the rows an input writes have to
// be deleted before the next one. Members are destroyed in reverse order: root stands first so
// that its directory is removed after this struct has let go of the writer and the store.
struct World {
  QTemporaryDir root{scratchTemplate().isEmpty() ? QDir::tempPath() + QStringLiteral("/korrin-fuzz-XXXXXX")
                                                 : scratchTemplate()};
  std::shared_ptr<clients::IMClient> client = clients::IMClient::create();
  std::shared_ptr<clients::IMMessageStore> store;
  std::unique_ptr<fnd::SqliteDatabase> writer;
  clients::IMConversation conversation{kPartner, {}};

  World() {
    QLoggingCategory::setFilterRules(QStringLiteral("korrin.json.warning=false"));
    // The root has to be set before the store opens, and the writer needs store->path(), so both
    // are opened here in the body and not by member initializers, which run earlier.
    fnd::Sandbox::setRoot(root.path());
    KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 1}}));
    KRUserInfo::shareInfo()->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 2}}));
    store = clients::IMMessageStore::open(kMe);
    if (!store) std::abort();
    writer = std::make_unique<fnd::SqliteDatabase>(store->path());
    if (!writer->open() || !writer->executeStatements(QStringLiteral("PRAGMA synchronous=OFF"))) std::abort();
  }
};

// No ext, a missing key and a value that is not a string all come out as an empty string:
// {"text":5} gives the same as {}.
QString textAt(const std::optional<QJsonObject>& e, const char* key) {
  return e ? e->value(QLatin1String(key)).toString() : QString();
}

std::vector<std::shared_ptr<clients::IMMessageBody>> bodies(const std::optional<QJsonObject>& e) {
  auto image = std::make_shared<clients::IMImageMessageBody>();
  image->setLocalPath(textAt(e, "local"));
  auto voice = std::make_shared<clients::IMVoiceMessageBody>();
  voice->setLocalPath(textAt(e, "local"));
  auto video = std::make_shared<clients::IMVideoMessageBody>();
  video->setLocalPath(textAt(e, "local"));
  video->setRemotePath(textAt(e, "remote"));
  return {std::make_shared<clients::IMTextMessageBody>(textAt(e, "text")),
          image,
          voice,
          video,
          std::make_shared<clients::IMLocationMessageBody>(0, 0, textAt(e, "place")),
          std::make_shared<clients::IMCommandMessageBody>(ext::kDatingCommand),
          std::make_shared<clients::IMCommandMessageBody>(ext::kHeartCommand)};
}

void readers(World& w, const std::optional<QJsonObject>& e, const QString& id) {
  for (const auto& body : bodies(e)) {
    auto m = std::make_shared<clients::IMMessage>(kMe, clients::IMMessage::Bodies{body});
    m->setMessageId(id);
    m->setFrom(kPartner);
    m->setExt(e);
    const int custom = ext::messageCustomType(*m);
    // An ext alone must not make a custom message: a non-zero type is accepted for a text body
    // whose ext has both "type" and "content", while an image carrying the same ext has to give 0.
    if (custom != 0 && (body->messageBodyType() != clients::IMMessageBodyType::Text || !e->contains("type") ||
                        !e->contains("content"))) {
      std::abort();
    }
    if (const auto brief = ext::briefMessageid(*m); brief && !id.endsWith(*brief)) std::abort();
    if (const auto answer = ext::datingCommandOf(*m); answer && answer->messageid.isEmpty()) std::abort();
    (void)ext::notificationText(*m, w.client);
    (void)ext::cloudResouceKey(*m);
    (void)MessageModelManager::modelWithMessage(m, w.client)->dating();
    // 0 to 6 covers the accepted answers 2 to 5 and the values on either side. Each try gets a
    // fresh copy, since a successful change ends the pending state: on one shared message, 3 would
    // be refused because 2 had already been taken.
    for (int status = 0; status <= 6; ++status) {
      auto copy = std::make_shared<clients::IMMessage>(*m);
      const auto before = ext::datingStatus(*copy);
      const bool changed = ext::updateDatingMessageStatus(*copy, status, w.client);
      if (changed != (before == ext::Pending && status >= 2 && status <= 5)) std::abort();
      if (changed && ext::datingStatus(*copy) != status) std::abort();
    }
    ext::messagePreHandle(*m, w.client);
  }
}

void statements(World& w, const QByteArray& raw, const QString& shortId, const std::optional<QJsonObject>& e) {
  const QString extText = QString::fromUtf8(raw);
  // With the short id "ab" the rows are "1_ab", "ab", "9_xab" and the first 20 characters of the
  // input. The third is a decoy: it ends in "ab" but not in "_ab", so a lookup by plain suffix
  // that returned it would abort below.
  const QString ids[] = {QStringLiteral("1_") + shortId, shortId, QStringLiteral("9_x") + shortId, extText.left(20)};
  qint64 ts = 0;
  // Ids can repeat: the input abc is both the short id and the last id. OR IGNORE skips a row that
  // breaks a uniqueness rule instead of failing on it.
  for (const QString& id : ids) {
    (void)w.writer->executeUpdate(
        QStringLiteral("INSERT OR IGNORE INTO Message (messageId, conversationChatter, mfrom, mto, messageBodies, ext, "
                       "mtimestamp, isRead) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
        {id, kPartner, kPartner, kMe, extText, extText, static_cast<long long>(++ts)});
  }
  if (const auto found = IMConversation_Extension::loadMessageWithFuzzyId(w.conversation, shortId)) {
    // An empty short id must find nothing, although every id ends with an empty string.
    if (shortId.isEmpty() || !(found->messageId() == shortId || found->messageId().endsWith(QStringLiteral("_") + shortId))) {
      std::abort();
    }
  }
  if (const auto pending = IMConversation_Extension::loadLastUnhandleDatingMessage(w.conversation)) {
    if (ext::messageCustomType(*pending) != 2 || ext::datingStatus(*pending) != ext::Pending) std::abort();
  }
  // Shares its id with the first row, so the search can come across the message's own entry, which
  // must not be reported as the earlier invitation.
  clients::IMMessage changed(kMe, {std::make_shared<clients::IMTextMessageBody>()});
  changed.setMessageId(ids[0]);
  changed.setFrom(kPartner);
  changed.setExt(e);
  if (const auto earlier = IMConversation_Extension::replacedInvitationOf(w.conversation, changed)) {
    if (earlier->messageId() == changed.messageId() || earlier->from() != kPartner) std::abort();
  }
  (void)IMConversation_Extension::indexOfLastUnhandleDatingMessage(w.conversation);
  IMConversation_Extension::handleTimeoutDatingMessages(w.conversation);
  (void)IMConversation_Extension::markAllMessagesAsRead_ByDB(w.conversation, true);
  (void)w.writer->executeUpdate(QStringLiteral("DELETE FROM Message"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
  const QJsonDocument document = QJsonDocument::fromJson(raw);
  const std::optional<QJsonObject> e = document.isObject() ? std::optional(document.object()) : std::nullopt;
  // Taking the id from the ext lets the message's own reference match the rows built from it.
  // Otherwise the first eight bytes serve; a character cut in half there becomes a replacement
  // character.
  const QString shortId = e && e->value("messageid").isString() ? e->value("messageid").toString()
                                                                : QString::fromUtf8(raw.left(8));
  readers(world, e, shortId);
  statements(world, raw, shortId, e);
  return 0;
}
