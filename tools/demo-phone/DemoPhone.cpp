/*
 * Fills a phone's sandbox with demo content in two steps, the photo library first and then the
 * chat with the partner. The seedPhotos step draws pictures and one clip in memory and adds them
 * to the shared library; seedChat writes media files below the documents folder, builds message
 * bodies that point at them and inserts the messages into the store. Each step first looks for
 * earlier content and leaves the phone alone if it finds it. Both add to the same Result and
 * report through the same error string, and the sandbox root must be set before seed runs.
 */
#include "tools/demo-phone/DemoPhone.h"

#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Photos/PhotoLibraryStore.h"
#include "standin/demo/DemoMedia.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>

namespace demophone {
namespace {

constexpr int kPhotoCount = 12;
constexpr double kDay = 86400;

// A short write counts as a failure as well as a failed open. WriteOnly truncates, so a file left
// by an earlier run is replaced. `error` may be null.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    if (error) *error = QStringLiteral("cannot write %1").arg(path);
    return false;
  }
  return true;
}

bool seedPhotos(Result* result, QString* error) {
  const auto store = ui::PhotoLibraryStore::shared();
  // One asset in the saved photos group is enough to count as filled: neither photos nor clip are
  // added then, and the counters stay as they were.
  for (const auto& group : store->groups()) {
    if (group.type == ui::PhotoLibraryStore::kSavedPhotosType && !group.assetIds.isEmpty()) return true;
  }
  const double now = fnd::Clock::now();
  fnd::Error failure;
  for (int i = 0; i < kPhotoCount; ++i) {
    // Landscape and portrait, a few days apart, the newest this morning.
    const bool portrait = i % 3 == 1;
    ui::AssetRecord record;
    record.type = ui::AssetType::Photo;
    record.width = portrait ? 960 : 1280;
    record.height = portrait ? 1280 : 960;
    // Dates run from oldest to newest: index 0 lies 11 * 3.5 = 38.5 days back, index 11 falls on
    // `now` itself.
    record.date = now - (kPhotoCount - 1 - i) * 3.5 * kDay;
    const QByteArray bytes = standin::demo_media::jpeg(standin::demo_media::picture(i, record.width, record.height));
    if (!store->addAsset(bytes, QStringLiteral("JPG"), record, &failure)) {
      if (error) *error = failure.localizedDescription();
      return false;
    }
    ++result->photos;
  }
  ui::AssetRecord clip;
  clip.type = ui::AssetType::Video;
  clip.width = clip.height = 480;
  clip.duration = 4;
  // 20 days back puts the clip between photo 5 (21 days) and photo 6 (17.5 days).
  clip.date = now - 20 * kDay;
  const QByteArray video = standin::demo_media::video(1, clip.duration, clip.width, error);
  // The clip maker gets the caller's `error` directly, so the store's reason is copied only while
  // that string is still empty. An empty clip never reaches the store.
  if (video.isEmpty() || !store->addAsset(video, QStringLiteral("MP4"), clip, &failure)) {
    if (error && error->isEmpty()) *error = failure.localizedDescription();
    return false;
  }
  ++result->videos;
  return true;
}

// Who wrote a line, the same on both phones: the couple service makes him first, so he has the lower id.
enum class Author { Him, Her };

// One chat line, independent of whose phone it lands on. `daysAgo` is a fraction of days before
// now, and `ext` holds the extra JSON for stickers, invitations and the played flag of voice
// clips.
struct Line {
  Author author;
  double daysAgo;
  std::shared_ptr<clients::IMMessageBody> body;
  std::optional<QJsonObject> ext;
};

bool seedChat(const QString& me, const QString& partner, Result* result, QString* error) {
  const auto store = clients::IMMessageStore::open(me);
  if (!store) {
    if (error) *error = QStringLiteral("the chat's message file cannot be opened");
    return false;
  }
  // The message from index 0 doubles as the mark of a filled chat, so this id must match the one
  // the insert loop builds.
  if (store->contains(QStringLiteral("demo-chat-0"))) return true;
  const QString folder = QDir(fnd::Sandbox::documentsPath()).filePath(QStringLiteral("DemoChat"));
  if (!QDir().mkpath(folder)) {
    if (error) *error = QStringLiteral("cannot make %1").arg(folder);
    return false;
  }
  const auto file = [&folder](const QString& name) { return QDir(folder).filePath(name); };
  // The media the bubbles show: two pictures with their thumbnails, a clip with its still, two voice clips.
  for (int i = 0; i < 2; ++i) {
    // Picture 0 is landscape and picture 1 portrait. A width of 250 gives 250 * 720 / 960 = 187.5,
    // which the body below declares as 188; the portrait one swaps the two numbers.
    const QImage full = standin::demo_media::picture(6 + i, i == 0 ? 960 : 720, i == 0 ? 720 : 960);
    if (!writeFile(file(QStringLiteral("picture-%1.jpg").arg(i)), standin::demo_media::jpeg(full), error) ||
        !writeFile(file(QStringLiteral("picture-%1-thumb.jpg").arg(i)),
                   standin::demo_media::jpeg(full.scaledToWidth(i == 0 ? 250 : 188, Qt::SmoothTransformation)),
                   error)) {
      return false;
    }
  }
  // The 3 seconds and 480 pixels are repeated by hand in the video body below, so change them
  // together. The one voice file serves both voice messages.
  const QByteArray clip = standin::demo_media::video(2, 3, 480, error);
  const QByteArray voice = standin::demo_media::voice(5, true, error);
  if (clip.isEmpty() || voice.isEmpty() || !writeFile(file(QStringLiteral("clip.mp4")), clip, error) ||
      !writeFile(file(QStringLiteral("clip-still.jpg")),
                 standin::demo_media::jpeg(standin::demo_media::picture(2, 250, 250)), error) ||
      !writeFile(file(QStringLiteral("voice.amr")), voice, error)) {
    return false;
  }

  const auto text = [](const char* content) {
    return std::make_shared<clients::IMTextMessageBody>(QString::fromUtf8(content));
  };
  // Paths and sizes must agree with the files written above, since nothing here reads them back.
  // The files are already on the phone, so both downloads are marked as done.
  const auto picture = [&file](int i) {
    auto body = std::make_shared<clients::IMImageMessageBody>();
    body->setLocalPath(file(QStringLiteral("picture-%1.jpg").arg(i)));
    body->setThumbnailLocalPath(file(QStringLiteral("picture-%1-thumb.jpg").arg(i)));
    body->setSize(i == 0 ? QSizeF(960, 720) : QSizeF(720, 960));
    body->setThumbnailSize(i == 0 ? QSizeF(250, 188) : QSizeF(188, 250));
    body->setAttachmentDownloadStatus(clients::IMAttachmentDownloadStatus::Succeed);
    body->setThumbnailDownloadStatus(clients::IMAttachmentDownloadStatus::Succeed);
    return body;
  };
  const auto video = std::make_shared<clients::IMVideoMessageBody>();
  video->setLocalPath(file(QStringLiteral("clip.mp4")));
  video->setThumbnailLocalPath(file(QStringLiteral("clip-still.jpg")));
  video->setSize(QSizeF(480, 480));
  video->setThumbnailSize(QSizeF(250, 250));
  video->setDuration(3);
  video->setAttachmentDownloadStatus(clients::IMAttachmentDownloadStatus::Succeed);
  video->setThumbnailDownloadStatus(clients::IMAttachmentDownloadStatus::Succeed);
  const auto voiceBody = [&file](int seconds) {
    auto body = std::make_shared<clients::IMVoiceMessageBody>();
    body->setLocalPath(file(QStringLiteral("voice.amr")));
    body->setDuration(seconds);
    body->setAttachmentDownloadStatus(clients::IMAttachmentDownloadStatus::Succeed);
    return body;
  };
  const double now = fnd::Clock::now();
  // At 15:00 on the day `daysAhead` from today, in this phone's time zone: the hour the stand-ins give the
  // couple's date plans, so an accepted invitation and its plan read the same time.
  const QDate today = QDateTime::fromSecsSinceEpoch(qint64(now)).date();
  const auto invitation = [today](int status, int daysAhead, const char* theme, const char* place,
                                  const char* remark) {
    // Seconds since the epoch, unlike the message timestamps below, which are in milliseconds.
    const qint64 time = QDateTime(today.addDays(daysAhead), QTime(15, 0)).toSecsSinceEpoch();
    // The themes are plain ASCII lists such as "1,3", so Latin-1 is enough for them; place and
    // remark hold Chinese text and need UTF-8.
    return QJsonObject{{QStringLiteral("type"), 2},
                       {QStringLiteral("content"), QJsonObject{{QStringLiteral("theme"), QString::fromLatin1(theme)},
                                                               {QStringLiteral("time"), time},
                                                               {QStringLiteral("place"), QString::fromUtf8(place)},
                                                               {QStringLiteral("content"), QString::fromUtf8(remark)},
                                                               {QStringLiteral("status"), status}}}};
  };
  // Type 1 marks a sticker where invitations carry type 2. The message itself still has a text
  // body, so the sticker lives only in `ext`.
  const QJsonObject sticker{
      {QStringLiteral("type"), 1},
      {QStringLiteral("content"), QJsonObject{{QStringLiteral("package"), QStringLiteral("bunny")},
                                              {QStringLiteral("name"), QStringLiteral("bunny_01.png")},
                                              {QStringLiteral("desc"), QStringLiteral("抱抱")}}}};
  constexpr Author him = Author::Him;
  constexpr Author her = Author::Her;
  // Kept oldest first. A line's position becomes its message id, so inserting one in the middle
  // renumbers those after it.
  const std::vector<Line> lines{
      {her, 6.2, text("早安[/微笑] 今天降温了，多穿点"), std::nullopt},
      {him, 6.19, text("收到～ 你也是[/亲亲]"), std::nullopt},
      {him, 4.5, picture(0), std::nullopt},
      {her, 4.49, picture(1), std::nullopt},
      {her, 4.4, text("这张拍得好！"), std::nullopt},
      {him, 3.1, voiceBody(5), QJsonObject{{QStringLiteral("isPlayed"), true}}},
      {her, 3.0, voiceBody(5), QJsonObject{{QStringLiteral("isPlayed"), false}}},
      {her, 2.2, video, std::nullopt},
      {him, 2.1, std::make_shared<clients::IMLocationMessageBody>(31.2304, 121.4737, QStringLiteral("街角的咖啡馆")),
       std::nullopt},
      {her, 2.09, text("[sticker]"), sticker},
      // Her film he accepted: the couple's plan five days ahead.
      {her, 1.2, text("[约会]"), invitation(2, 5, "1,3", "新开的电影院", "记得买爆米花")},
      {him, 1.1, text("好，我来订票"), std::nullopt},
      // His coffee, still waiting for her answer, and an earlier idea of hers that she withdrew.
      {her, 0.95, text("[约会]"), invitation(5, 9, "4", "新开的商场", "早点出门")},
      {him, 0.9, text("[约会]"), invitation(1, 9, "2", "湖边的小咖啡馆", "带上相机")},
      {him, 0.02, text("晚上想吃什么？"), std::nullopt},
      {her, 0.01, text("火锅！[/开心]"), std::nullopt},
  };
  // The first of the two ids is his (see Author).
  bool meIsNumber = false;
  bool partnerIsNumber = false;
  const qint64 meId = me.toLongLong(&meIsNumber);
  const qint64 partnerId = partner.toLongLong(&partnerIsNumber);
  // Numeric ids are compared as numbers because text order differs: 9 is below 10, yet "10" sorts
  // before "9". Text order is the fallback when either id is not a number.
  const bool meIsHim = meIsNumber && partnerIsNumber ? meId < partnerId : me < partner;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    // True for his lines on his phone and for hers on her phone, so the two phones get mirrored
    // copies of one conversation.
    const bool mine = (line.author == Author::Him) == meIsHim;
    clients::IMMessage message(mine ? partner : me, {line.body});
    message.setMessageId(QStringLiteral("demo-chat-%1").arg(i));
    // The chatter is the partner in both directions; only from and to swap with the author.
    message.setConversationChatter(partner);
    message.setFrom(mine ? me : partner);
    message.setTo(mine ? partner : me);
    // Days become milliseconds: 0.01 days is 864 seconds, so that line is stamped 864000 ms before
    // now.
    message.setTimestamp(qint64((now - line.daysAgo * kDay) * 1000));
    message.setIsRead(true);
    // Only outgoing lines carry the read acknowledgement; incoming ones are just marked read.
    message.setIsReadAcked(mine);
    message.setIsDeliveredAcked(true);
    message.setDeliveryState(clients::IMDeliveryState::Delivered);
    message.setExt(line.ext);
    if (!store->insert(message)) {
      if (error) *error = QStringLiteral("the chat's message %1 was not stored").arg(i);
      return false;
    }
    ++result->messages;
  }
  return true;
}

}  // namespace

// A null `result` is replaced by a local one, so the helpers can count without checking it. They
// add to the counters and do not reset them. If the photos fail, the chat is not started.
bool seed(const QString& me, const QString& partner, Result* result, QString* error) {
  Result ignored;
  if (!result) result = &ignored;
  return seedPhotos(result, error) && seedChat(me, partner, result, error);
}

}  // namespace demophone
