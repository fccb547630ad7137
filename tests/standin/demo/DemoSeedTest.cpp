// The demo couple the run starts with: every kind of note, comment, anniversary, date plan and community post
// is there, dated from the day of the run, and every picture, voice clip and video they name is on the cloud
// store and decodes; a restart on a store with new ports moves the addresses along. The demo phone gets a
// photo library and a chat of every kind.
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Media/AudioFile.h"
#include "Platform/Media/VideoThumbnail.h"
#include "Platform/UI/Photos/PhotoLibraryStore.h"
#include "standin/cloudstore/CloudStore.h"
#include "standin/demo/DemoContent.h"
#include "standin/demo/StandinSet.h"
#include "tests/support/TestCase.h"
#include "tools/demo-phone/DemoPhone.h"

#include <httplib.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

namespace {

using standin::CloudStore;

QJsonObject bodyOf(const QJsonObject& row) {
  return QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
}

// Every {"host", "path"} pair in a JSON tree, and every "http://host/key" address.
void collectMedia(const QJsonValue& value, QList<QPair<QString, QString>>* out) {
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    if (object.value(QStringLiteral("path")).isString() && object.value(QStringLiteral("host")).isString()) {
      out->append({object.value(QStringLiteral("host")).toString(), object.value(QStringLiteral("path")).toString()});
    }
    for (const QJsonValue& member : object) collectMedia(member, out);
  } else if (value.isArray()) {
    for (const QJsonValue& element : value.toArray()) collectMedia(element, out);
  } else if (value.isString() && value.toString().startsWith(QLatin1String("http://"))) {
    const QUrl url(value.toString());
    out->append({QStringLiteral("%1:%2").arg(url.host()).arg(url.port()), url.path().mid(1)});
  }
}

class DemoSeed : public ::testing::Test {
 protected:
  std::unique_ptr<standin::StandinSet> startSet() {
    standin::StandinSet::Options options;
    options.appConfigPath = QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR "/config/korrin.json");
    options.couple.databasePath = folder_.filePath(QStringLiteral("couple.db")).toStdString();
    options.community.databasePath = folder_.filePath(QStringLiteral("community.db")).toStdString();
    options.cloudStore = true;
    auto set = std::make_unique<standin::StandinSet>(options);
    QString error;
    EXPECT_TRUE(set->start(&error)) << error.toStdString();
    demo_ = set->seedDemo(QStringLiteral("demo@korrin.test"), QStringLiteral("korrin520"));
    return set;
  }
  static QJsonObject downloadHosts(standin::StandinSet& set) {
    return set.configurationOverride()
        .value(QStringLiteral("cloud_store"))
        .toObject()
        .value(QStringLiteral("download_hosts"))
        .toObject();
  }
  std::vector<QJsonObject> records(standin::StandinSet& set, const char* kind) {
    return set.couple().database().query("SELECT * FROM records WHERE kind = ? AND lovers_id = ? ORDER BY id",
                                         {QString::fromLatin1(kind), demo_.ids.loversId});
  }

  QTemporaryDir folder_;
  standin::StandinSet::DemoCouple demo_;
};

TEST_F(DemoSeed, TheCoupleHasEveryKindOfRecordDatedFromTheRunsDay) {
  const auto set = startSet();
  const QDate today = QDate::currentDate();
  const auto notes = records(*set, "note");
  QSet<int> kinds;
  bool mention = false, emoticon = false, place = false, nine = false, qr = false, memoryToday = false;
  QSet<int> moods;
  for (const QJsonObject& row : notes) {
    const QJsonObject note = bodyOf(row);
    const QJsonObject resource = note.value(QStringLiteral("resource")).toObject();
    kinds << note.value(QStringLiteral("resource_type")).toInt();
    moods << note.value(QStringLiteral("extra")).toObject().value(QStringLiteral("emotion")).toInt();
    const QString content = resource.value(QStringLiteral("content")).toString();
    mention |= content.contains(QStringLiteral("@<uid:%1,nick:").arg(demo_.ids.femaleId));
    emoticon |= content.contains(QLatin1String("[/"));
    place |= !note.value(QStringLiteral("location_name")).toString().isEmpty() &&
             note.value(QStringLiteral("extra")).toObject().contains(QStringLiteral("location"));
    nine |= resource.value(QStringLiteral("images")).toArray().size() == 9;
    qr |= note.value(QStringLiteral("code")).toString() == standin::demo_content::kQRNoteCode;
    memoryToday |=
        QDateTime::fromSecsSinceEpoch(note.value(QStringLiteral("event_happen_datetime")).toInteger()).date() == today;
  }
  EXPECT_EQ(kinds, (QSet<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_GE(moods.size(), 4);
  EXPECT_TRUE(mention && emoticon && place && nine && qr && memoryToday)
      << mention << emoticon << place << nine << qr << memoryToday;

  // A chat saved as a note holds lines of both partners and of several kinds.
  QSet<int> lineKinds;
  QSet<QString> senders;
  for (const QJsonObject& row : notes) {
    for (const QJsonValue& line :
         bodyOf(row).value(QStringLiteral("resource")).toObject().value(QStringLiteral("messages")).toArray()) {
      lineKinds << line.toObject().value(QStringLiteral("body")).toObject().value(QStringLiteral("type")).toInt();
      senders << line.toObject().value(QStringLiteral("from")).toString();
    }
  }
  EXPECT_EQ(lineKinds, (QSet<int>{1, 2, 4, 5, 7}));
  EXPECT_EQ(senders.size(), 2);

  const auto comments = records(*set, "comment");
  EXPECT_GE(comments.size(), 3u);
  EXPECT_TRUE(std::ranges::any_of(comments, [](const QJsonObject& row) {
    return bodyOf(row).value(QStringLiteral("comment_to_comment_id")).toString() != QLatin1String("0");
  })) << "a reply to a comment";
  EXPECT_FALSE(records(*set, "favorite").empty());
  // Each partner hears of the other's comments in the notification centre, and has a picture.
  for (const qint64 user : {demo_.ids.maleId, demo_.ids.femaleId}) {
    EXPECT_TRUE(QDate::fromString(set->couple().userRow(user)->value(QStringLiteral("birthday")).toString(),
                                  QStringLiteral("yyyy-MM-dd"))
                    .isValid());
    EXPECT_TRUE(std::ranges::any_of(records(*set, "message"), [user](const QJsonObject& row) {
      return row.value(QStringLiteral("user_id")).toInteger() == user &&
             bodyOf(row).value(QStringLiteral("type")).toInt() == 2 && bodyOf(row).value(QStringLiteral("note_id")).toInteger() > 0;
    })) << user;
    EXPECT_FALSE(set->couple().userJSON(user).value(QStringLiteral("avatar")).toObject().value(QStringLiteral("path")).toString().isEmpty());
  }
  // The couple's cover photo and declaration, in the couple's settings as the phone writes them.
  const QJsonObject settings = QJsonDocument::fromJson(
      set->couple().database().queryOne("SELECT settings FROM lovers WHERE id = ?", {demo_.ids.loversId})
          ->value(QStringLiteral("settings")).toString().toUtf8()).object();
  EXPECT_EQ(QJsonDocument::fromJson(settings.value(QStringLiteral("group_photo")).toString().toUtf8())
                .object().value(QStringLiteral("path")).toString(),
            standin::demo_content::kGroupPhotoKey);
  EXPECT_FALSE(settings.value(QStringLiteral("declaration")).toString().isEmpty());

  // Date plans: one ahead, one passed without a memory, one with words and pictures.
  int ahead = 0, bare = 0, remembered = 0;
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (const QJsonObject& row : records(*set, "dating")) {
    const QJsonObject plan = bodyOf(row);
    if (plan.value(QStringLiteral("dating_time")).toInteger() > now)
      ++ahead;
    else if (plan.value(QStringLiteral("images")).toArray().isEmpty())
      ++bare;
    else if (!plan.value(QStringLiteral("content")).toString().isEmpty())
      ++remembered;
  }
  EXPECT_EQ(ahead, 1);
  EXPECT_EQ(bare, 1);
  EXPECT_EQ(remembered, 1);

  auto& community = set->community().database();
  // The partners' community names: one shared prefix, a suffix each.
  const auto names = community.query("SELECT pre, suf FROM users WHERE lovers_id = ? ORDER BY id", {demo_.ids.loversId});
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].value(QStringLiteral("pre")), names[1].value(QStringLiteral("pre")));
  EXPECT_FALSE(names[0].value(QStringLiteral("pre")).toString().isEmpty());
  EXPECT_NE(names[0].value(QStringLiteral("suf")), names[1].value(QStringLiteral("suf")));
  EXPECT_TRUE(
      community.queryOne("SELECT id FROM trees WHERE resource_type = 2 AND user_id IN "
                         "(SELECT id FROM users WHERE lovers_id = ?)",
                         {demo_.ids.loversId}));
  EXPECT_TRUE(
      community.queryOne("SELECT id FROM buds WHERE resource_type = 1 AND user_id IN "
                         "(SELECT id FROM users WHERE lovers_id = ?)",
                         {demo_.ids.loversId}));
}

TEST_F(DemoSeed, ARunStartedJustAfterMidnightHasNoNoteOrCommentFromTheFuture) {
  const auto set = startSet();
  auto& db = set->couple().database();
  // A second couple seeded as a run at 00:30 would seed it.
  const QDateTime early(QDate::currentDate(), QTime(0, 30));
  const standin::demo_content::Ids other{demo_.ids.loversId + 1000, demo_.ids.maleId + 1000, demo_.ids.femaleId + 1000, 0, 0};
  db.transaction([&] {
    standin::demo_content::seedCouple(db, other, QStringLiteral("127.0.0.1:1"), early);
    return true;
  });
  const auto rows = db.query("SELECT kind, create_timestamp FROM records WHERE lovers_id = ? AND kind IN ('note', 'comment', 'message')",
                             {other.loversId});
  ASSERT_FALSE(rows.empty());
  bool today = false;
  for (const QJsonObject& row : rows) {
    const qint64 when = row.value(QStringLiteral("create_timestamp")).toInteger();
    EXPECT_LE(when, early.toSecsSinceEpoch()) << row.value(QStringLiteral("kind")).toString().toStdString();
    today |= row.value(QStringLiteral("kind")).toString() == QLatin1String("note") &&
             QDateTime::fromSecsSinceEpoch(when).date() == early.date();
  }
  EXPECT_TRUE(today) << "the day's own note is still the day's";
}

TEST_F(DemoSeed, EveryMediumTheRecordsNameIsOnTheStoreAndDecodes) {
  const auto set = startSet();
  QList<QPair<QString, QString>> media;
  for (const char* kind : {"note", "dating"}) {
    for (const QJsonObject& row : records(*set, kind)) collectMedia(bodyOf(row), &media);
  }
  for (const QJsonObject& row :
       set->community().database().query("SELECT resource FROM trees UNION ALL SELECT resource FROM buds")) {
    collectMedia(QJsonDocument::fromJson(row.value(QStringLiteral("resource")).toString().toUtf8()).object(), &media);
  }
  for (const qint64 user : {demo_.ids.maleId, demo_.ids.femaleId}) collectMedia(set->couple().userJSON(user), &media);
  // The community's pictures: the groves' heads and the users' own.
  for (const QJsonObject& row : set->community().database().query("SELECT * FROM groves")) {
    media.append({row.value(QStringLiteral("head_pic_host")).toString(), row.value(QStringLiteral("head_pic_path")).toString()});
  }
  for (const QJsonObject& row : set->community().database().query("SELECT id FROM users")) {
    collectMedia(set->community().userJSON(row.value(QStringLiteral("id")).toInteger()), &media);
  }
  const QJsonObject settings = QJsonDocument::fromJson(
      set->couple().database().queryOne("SELECT settings FROM lovers WHERE id = ?", {demo_.ids.loversId})
          ->value(QStringLiteral("settings")).toString().toUtf8()).object();
  collectMedia(QJsonDocument::fromJson(settings.value(QStringLiteral("group_photo")).toString().toUtf8()).object(), &media);
  ASSERT_GE(media.size(), 30);
  const QJsonObject hosts = downloadHosts(*set);
  QSet<QString> checked;
  for (const auto& [host, key] : media) {
    if (checked.contains(host + key)) continue;
    checked << host + key;
    const QString bucket = hosts.value(CloudStore::kNoteBucket).toString() == host ? CloudStore::kNoteBucket
                                                                                   : CloudStore::kCommunityBucket;
    ASSERT_EQ(hosts.value(bucket).toString(), host) << key.toStdString();
    const auto colon = host.indexOf(u':');
    httplib::Client client("127.0.0.1", host.mid(colon + 1).toInt());
    const auto answer = client.Get("/" + key.toStdString());
    ASSERT_TRUE(answer && answer->status == 200) << key.toStdString();
    const QByteArray bytes = QByteArray::fromStdString(answer->body);
    QTemporaryDir scratch;
    const QString path = scratch.filePath(key.section(u'/', -1));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    fnd::Error error;
    if (key.endsWith(QLatin1String(".jpg"))) {
      EXPECT_FALSE(QImage::fromData(bytes).isNull()) << key.toStdString();
    } else if (key.endsWith(QLatin1String(".mp4"))) {
      const QImage still = media::VideoThumbnail::bitmapAtTime(bytes, 0, &error);
      EXPECT_EQ(still.size(), QSize(480, 480)) << error.localizedDescription().toStdString();
    } else {
      const auto info = media::AudioFile::probe(path, &error);
      ASSERT_TRUE(info) << error.localizedDescription().toStdString();
      EXPECT_NEAR(info->duration, standin::demo_content::kVoiceSeconds, 0.5);
    }
  }
  EXPECT_TRUE(checked.contains(hosts.value(CloudStore::kNoteBucket).toString() + standin::demo_content::kVideoKey));

  // The pictures the shop page and the companion page's films show.
  httplib::Client couple("127.0.0.1", set->couple().hostAndPort().section(u':', 1).toInt());
  for (const char* target : {"/web/pictures/goods-1.jpg", "/web/pictures/poster-1.jpg", "/web/pictures/poster-2.jpg"}) {
    const auto answer = couple.Get(target);
    ASSERT_TRUE(answer && answer->status == 200) << target;
    EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(answer->body)).isNull()) << target;
  }
  const auto page = couple.Get("/mall/goods/show");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("/web/pictures/goods-1.jpg"), std::string::npos);
}

TEST_F(DemoSeed, ThePagesTheRunsConfigurationLinksToAreServed) {
  standin::StandinSet::Options options;
  options.appConfigPath = QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR "/config/korrin.json");
  options.couple.databasePath = folder_.filePath(QStringLiteral("couple.db")).toStdString();
  options.community.databasePath = folder_.filePath(QStringLiteral("community.db")).toStdString();
  standin::StandinSet set(options);
  QString error;
  ASSERT_TRUE(set.start(&error)) << error.toStdString();
  const QJsonObject config = set.configurationOverride();
  const auto section = [&config](const char* name) { return config.value(QLatin1String(name)).toObject(); };
  // The sign-up's agreement on the static web host, the about page's agreement, the invitation's download page
  // (on the couple service's host when no host of its own is configured).
  const QStringList pages = {
      QStringLiteral("http://%1/protocal.html").arg(section("account").value(QStringLiteral("static_web_host")).toString()),
      section("settings").value(QStringLiteral("agreement_url")).toString(),
      QStringLiteral("http://%1/xiazai").arg(section("couple_service").value(QStringLiteral("hosts")).toArray().at(0).toString()),
  };
  for (const QString& address : pages) {
    SCOPED_TRACE(address.toStdString());
    const QUrl url(address);
    ASSERT_EQ(url.host(), QStringLiteral("127.0.0.1"));
    httplib::Client client("127.0.0.1", url.port());
    const auto answer = client.Get(url.path().toStdString());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(QString::fromUtf8(answer->body).contains(QStringLiteral("云笺集")));
  }
  set.stop();
}

TEST_F(DemoSeed, ARestartSeedsNothingTwiceAndMovesTheAddressesToTheNewStore) {
  QString firstHost;
  std::size_t notes = 0;
  {
    const auto first = startSet();
    firstHost = downloadHosts(*first).value(CloudStore::kNoteBucket).toString();
    notes = records(*first, "note").size();
  }
  const auto second = startSet();
  const QString secondHost = downloadHosts(*second).value(CloudStore::kNoteBucket).toString();
  ASSERT_NE(firstHost, secondHost);
  EXPECT_EQ(records(*second, "note").size(), notes);
  int naming = 0;
  for (const QJsonObject& row : records(*second, "note")) {
    const QString body = row.value(QStringLiteral("body")).toString();
    EXPECT_FALSE(body.contains(firstHost)) << body.toStdString();
    naming += body.contains(secondHost) ? 1 : 0;
  }
  EXPECT_GE(naming, 5);
  for (const qint64 user : {demo_.ids.maleId, demo_.ids.femaleId}) {
    EXPECT_EQ(second->couple().userRow(user)->value(QStringLiteral("avatar_host")).toString(), secondHost);
  }
  const QString settings =
      second->couple().database().queryOne("SELECT settings FROM lovers WHERE id = ?", {demo_.ids.loversId})
          ->value(QStringLiteral("settings")).toString();
  EXPECT_TRUE(settings.contains(secondHost) && !settings.contains(firstHost)) << settings.toStdString();
  const auto video = second->couple().database().queryOne("SELECT href FROM qrcode_targets WHERE code = 'demovideo'");
  EXPECT_EQ(video->value(QStringLiteral("href")).toString(),
            QStringLiteral("http://%1/%2").arg(secondHost, standin::demo_content::kVideoKey));
}

// A run's services stopped and started again on the run's folder: every service is back on its port, and what a
// phone uploaded is served again, byte for byte, as the store kept it whole before it answered the upload.
TEST_F(DemoSeed, ServicesStartedAgainOnTheFolderComeBackWhereTheyWereWithEveryUpload) {
  const auto optionsFor = [this](const std::map<std::string, int>& ports) {
    standin::StandinSet::Options options;
    options.appConfigPath = QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR "/config/korrin.json");
    options.couple.databasePath = folder_.filePath(QStringLiteral("couple.db")).toStdString();
    options.community.databasePath = folder_.filePath(QStringLiteral("community.db")).toStdString();
    options.cloudStore = options.map = options.feedback = true;
    options.cloudFolder = folder_.filePath(QStringLiteral("cloudstore"));
    options.ports = ports;
    return options;
  };
  QFile config(QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR "/config/korrin.json"));
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  const QJsonObject keys = QJsonDocument::fromJson(config.readAll()).object().value("cloud_store").toObject();
  // An upload token as the couple service signs them, for the notes' bucket.
  const QByteArray policy = QJsonDocument(QJsonObject{{"scope", CloudStore::kNoteBucket},
                                                      {"deadline", QDateTime::currentSecsSinceEpoch() + 3600}})
                                .toJson(QJsonDocument::Compact)
                                .toBase64(QByteArray::Base64UrlEncoding);
  const QByteArray signature = QMessageAuthenticationCode::hash(policy, keys.value("secret_key").toString().toUtf8(),
                                                                QCryptographicHash::Sha1)
                                   .toBase64(QByteArray::Base64UrlEncoding);
  const std::string token = (keys.value("access_key").toString().toUtf8() + ':' + signature + ':' + policy).toStdString();
  QByteArray picture;
  {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 200));
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
  }

  std::map<std::string, int> ports;
  QString noteHost;
  {
    standin::StandinSet first(optionsFor({}));
    QString error;
    ASSERT_TRUE(first.start(&error)) << error.toStdString();
    demo_ = first.seedDemo(QStringLiteral("demo@korrin.test"), QStringLiteral("korrin520"));
    noteHost = downloadHosts(first).value(CloudStore::kNoteBucket).toString();
    ports = first.ports();
    httplib::Client upload("127.0.0.1", ports.at("cloudstore-upload"));
    const auto answer = upload.Post("/", httplib::MultipartFormDataItems{
                                             {"token", token, "", ""},
                                             {"key", "head_new.jpg", "", ""},
                                             {"file", picture.toStdString(), "head.jpg", "image/jpeg"}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    // On disk whole by the time the phone hears of it.
    const QDir kept(folder_.filePath(QStringLiteral("cloudstore/") + CloudStore::kNoteBucket));
    ASSERT_EQ(kept.entryList(QDir::Files).size(), 1);
    QFile file(kept.filePath(kept.entryList(QDir::Files).front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith(picture));
    first.couple().database().change("UPDATE users SET avatar_host = ?, avatar_path = 'head_new.jpg' WHERE id = ?",
                                     {noteHost, demo_.ids.maleId});
  }
  ASSERT_GE(ports.size(), 7u);

  standin::StandinSet second(optionsFor(ports));
  QString error;
  ASSERT_TRUE(second.start(&error)) << error.toStdString();
  demo_ = second.seedDemo(QStringLiteral("demo@korrin.test"), QStringLiteral("korrin520"));
  EXPECT_EQ(second.ports(), ports);
  EXPECT_EQ(second.couple().userRow(demo_.ids.maleId)->value(QStringLiteral("avatar_host")).toString(), noteHost);
  httplib::Client download("127.0.0.1", ports.at("cloudstore-yunjianji"));
  const auto served = download.Get("/head_new.jpg");
  ASSERT_TRUE(served);
  ASSERT_EQ(served->status, 200);
  EXPECT_EQ(QByteArray::fromStdString(served->body), picture);
  EXPECT_EQ(served->get_header_value("Content-Type"), "image/jpeg");
  // Thumbnails of it too, and every medium of the demo's records, made again at the start.
  EXPECT_EQ(download.Get("/head_new.jpg?imageView2/1/w/40/h/40")->status, 200);
  QList<QPair<QString, QString>> media;
  for (const QJsonObject& row : records(second, "note")) collectMedia(bodyOf(row), &media);
  ASSERT_FALSE(media.isEmpty());
  for (const auto& [host, path] : media) {
    if (host != noteHost) continue;
    EXPECT_EQ(download.Head(("/" + path).toStdString())->status, 200) << path.toStdString();
  }
}

class DemoPhone : public korrintest::TestCase {};

TEST_F(DemoPhone, FillsThePhotoLibraryAndAChatOfEveryKindOnce) {
  demophone::Result result;
  QString error;
  ASSERT_TRUE(demophone::seed(QStringLiteral("11"), QStringLiteral("12"), &result, &error)) << error.toStdString();
  EXPECT_EQ(result.photos, 12);
  EXPECT_EQ(result.videos, 1);

  // Read again as the application reads it after a start.
  ui::PhotoLibraryStore::forgetLoaded();
  const auto library = ui::PhotoLibraryStore::shared();
  std::vector<ui::AssetRecord> roll;
  for (const auto& group : library->groups()) {
    if (group.type == ui::PhotoLibraryStore::kSavedPhotosType) roll = library->assetsOfGroup(group.id);
  }
  ASSERT_EQ(roll.size(), 13u);
  for (const auto& asset : roll) {
    const auto path = library->checkedPath(asset);
    ASSERT_TRUE(path);
    if (asset.type == ui::AssetType::Photo) {
      const QImage image(*path);
      EXPECT_EQ(image.size(), QSize(asset.width, asset.height)) << path->toStdString();
    } else {
      fnd::Error failure;
      EXPECT_FALSE(media::VideoThumbnail::imageAtTime(*path, 0, &failure) == nullptr);
    }
  }

  const auto store = clients::IMMessageStore::open(QStringLiteral("11"));
  ASSERT_TRUE(store);
  const auto messages = store->messagesBefore(QStringLiteral("12"), 100, 0);
  ASSERT_EQ(int(messages.size()), result.messages);
  QSet<int> bodies;
  QSet<int> customs;
  QSet<QString> senders;
  static const QRegularExpression token(QStringLiteral("\\[/[^\\]]+\\]"));
  for (const auto& message : messages) {
    bodies << int(message->firstBody()->messageBodyType());
    // Every emoticon the conversation writes is one the phone draws, not text.
    if (const auto text = std::dynamic_pointer_cast<clients::IMTextMessageBody>(message->firstBody())) {
      for (const auto& match : token.globalMatch(text->text())) {
        EXPECT_TRUE(KREmotionManager::shareManager()->getEmotionNameWithNode(match.captured()))
            << match.captured().toStdString();
      }
    }
    senders << message->from();
    if (message->ext() && message->ext()->contains(QStringLiteral("content"))) {
      customs << message->ext()->value(QStringLiteral("type")).toInt();
    }
  }
  using clients::IMMessageBodyType;
  EXPECT_EQ(bodies,
            (QSet<int>{int(IMMessageBodyType::Text), int(IMMessageBodyType::Image), int(IMMessageBodyType::Video),
                       int(IMMessageBodyType::Location), int(IMMessageBodyType::Voice)}));
  EXPECT_EQ(customs, (QSet<int>{1, 2})) << "a sticker and invitations";
  EXPECT_EQ(senders, (QSet<QString>{QStringLiteral("11"), QStringLiteral("12")}));

  demophone::Result again;
  ASSERT_TRUE(demophone::seed(QStringLiteral("11"), QStringLiteral("12"), &again, &error));
  EXPECT_EQ(again.photos + again.videos + again.messages, 0);
  EXPECT_EQ(store->messagesBefore(QStringLiteral("12"), 100, 0).size(), messages.size());
}

}  // namespace

namespace {

// Each phone is filled on its own, yet both tell the same story: every line has one author, the film he accepted
// is hers and reads the hour of the couple's plan (15:00, five days on), and the pending one is his to her.
TEST_F(DemoPhone, BothPhonesSeeEachLineFromTheSameSideAndTheAcceptedFilmAtItsPlansHour) {
  demophone::Result result;
  QString error;
  ASSERT_TRUE(demophone::seed(QStringLiteral("11"), QStringLiteral("12"), &result, &error)) << error.toStdString();
  ASSERT_TRUE(demophone::seed(QStringLiteral("12"), QStringLiteral("11"), &result, &error)) << error.toStdString();
  const auto his = clients::IMMessageStore::open(QStringLiteral("11"))->messagesBefore(QStringLiteral("12"), 100, 0);
  const auto hers = clients::IMMessageStore::open(QStringLiteral("12"))->messagesBefore(QStringLiteral("11"), 100, 0);
  ASSERT_EQ(his.size(), hers.size());
  ASSERT_FALSE(his.empty());
  int pending = 0;
  int films = 0;
  for (std::size_t i = 0; i < his.size(); ++i) {
    ASSERT_EQ(his[i]->messageId(), hers[i]->messageId());
    EXPECT_EQ(his[i]->from(), hers[i]->from()) << his[i]->messageId().toStdString();
    EXPECT_NE(his[i]->from(), his[i]->to());
    const auto content = his[i]->ext() ? his[i]->ext()->value(QStringLiteral("content")).toObject() : QJsonObject();
    if (content.value(QStringLiteral("status")).toInt() == 1) {
      ++pending;
      EXPECT_EQ(his[i]->from(), QStringLiteral("11"));
    }
    if (content.value(QStringLiteral("content")).toString() == QStringLiteral("记得买爆米花")) {
      ++films;
      EXPECT_EQ(his[i]->from(), QStringLiteral("12"));
      EXPECT_EQ(content.value(QStringLiteral("status")).toInt(), 2);
      const QDateTime at = QDateTime::fromSecsSinceEpoch(content.value(QStringLiteral("time")).toInteger());
      EXPECT_EQ(at.time(), QTime(15, 0));
      EXPECT_EQ(QDateTime::fromSecsSinceEpoch(qint64(fnd::Clock::now())).date().daysTo(at.date()), 5);
    }
  }
  EXPECT_EQ(pending, 1);
  EXPECT_EQ(films, 1);
}

}  // namespace
