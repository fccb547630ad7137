/*
 * Keeps objects in a map from bucket and key to bytes and content type, and serves them over HTTP.
 * An upload passes checkToken, which also names the bucket, is written to the folder by keep, and
 * only then enters the map through putObject. A download copies its object out of the map and,
 * when the query holds an image or video command, replaces the body with a picture made on the
 * spot. Requests and direct callers share the map, so mutex_ guards each access to it. start()
 * loads the kept files before the services open.
 */
#include "standin/cloudstore/CloudStore.h"

#include "Platform/Media/VideoThumbnail.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QSaveFile>
#include <QStringList>

#include <cmath>

namespace standin {
namespace {

Reply jsonReply(int status, const QJsonObject& object) {
  Reply reply;
  reply.status = status;
  reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return reply;
}

// Gives refusals one body shape, {"error": why}, whether they come from a route or from
// refusalFor.
Reply refusal(int status, const QString& why) { return jsonReply(status, QJsonObject{{QStringLiteral("error"), why}}); }

// The store's own words for requests it refuses before a route sees them.
Reply refusalFor(Refusal why) {
  // There is no default case: Internal leaves the switch, so it and any value not listed end in
  // the 500 below.
  switch (why) {
    case Refusal::MalformedBody:
    case Refusal::BadFraming:
      return refusal(400, QStringLiteral("bad request"));
    case Refusal::PayloadTooLarge:
      return refusal(413, QStringLiteral("request entity too large"));
    case Refusal::NotFound:
      return refusal(404, QStringLiteral("no such file or directory"));
    case Refusal::MethodNotAllowed:
      return refusal(405, QStringLiteral("method not allowed"));
    case Refusal::Internal:
      break;
  }
  return refusal(500, QStringLiteral("internal error"));
}

// checkToken compares this text exactly, so alphabet and padding both matter: the 20 bytes of a
// SHA-1 digest become 28 characters, the last one "=".
QByteArray urlSafe(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding);  // padded, as the tokens are
}

constexpr qlonglong kMaxThumbnailSide = 9999;

// "imageView2/<mode>/w/<W>[/h/<H>]": mode 1 crops to exactly W x H, mode 2 fits inside the box.
std::optional<QImage> processImage(const QImage& source, const QString& command) {
  const QStringList parts = command.split(QLatin1Char('/'));
  // The shortest usable command is "imageView2/2/w/200", which splits into four parts.
  if (parts.size() < 4 || parts[0] != QLatin1String("imageView2")) {
    return std::nullopt;
  }
  // Text that is no number becomes mode 0, which matches neither mode below and is refused at the
  // end.
  const int mode = parts[1].toInt();
  int width = 0;
  int height = 0;
  // Names and values come in pairs from the third part on. Other names are skipped with their
  // value, a last name without a value is ignored, and a repeated side takes its last value.
  for (int i = 2; i + 1 < parts.size(); i += 2) {
    if (parts[i] != QLatin1String("w") && parts[i] != QLatin1String("h")) {
      continue;
    }
    // A size is a plain number up to the service's largest side; anything else is refused, not clamped, so a
    // crafted size cannot make the store allocate a huge picture.
    bool ok = false;
    // Read as 64 bits so the range is checked before the value is narrowed to int.
    const qlonglong side = parts[i + 1].toLongLong(&ok, 10);
    if (!ok || side <= 0 || side > kMaxThumbnailSide) {
      return std::nullopt;
    }
    (parts[i] == QLatin1String("w") ? width : height) = static_cast<int>(side);
  }
  if (width <= 0 && height <= 0) {
    return std::nullopt;
  }
  if (mode == 1) {
    // A single side stands for both: "imageView2/1/w/200" gives a 200 x 200 square.
    const int w = width > 0 ? width : height;
    const int h = height > 0 ? height : width;
    // Scaling covers the target and the overhang is cut evenly: a 400 x 300 source asked for 100 x
    // 100 becomes 133 x 100, then is cut from x = 16.
    const QImage cover = source.scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return cover.copy((cover.width() - w) / 2, (cover.height() - h) / 2, w, h);
  }
  if (mode == 2) {
    // A missing side becomes so large that the given one alone decides: 400 x 300 with only w =
    // 200 fits to 200 x 150.
    const int w = width > 0 ? width : 1 << 20;
    const int h = height > 0 ? height : 1 << 20;
    return source.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return std::nullopt;
}

// The still of a stored video: "vframe/<jpg|png>/offset/<seconds>[/w/<width>][/h/<height>]". Both sides give a
// centred cover crop, one side keeps the proportions, none the video's own size.
struct VideoStill {
  QByteArray bytes;
  const char* contentType = "";
  // Any other value comes with empty bytes, and handleDownload turns it into a refusal.
  int status = 200;
};

// The whole command is checked before the movie is decoded. Unlike processImage, an unknown name
// refuses the command instead of being skipped.
VideoStill videoFrame(const QByteArray& movie, const QString& command) {
  constexpr int kMaxStillWidth = 3840;
  constexpr int kMaxStillHeight = 2160;
  constexpr double kMaxOffset = 24 * 3600.0;
  const QStringList parts = command.split(QLatin1Char('/'));
  // The command word, the format and whole name/value pairs always add up to an even count:
  // "vframe/jpg/offset/1.5" has four parts, while a dangling "/w" would make five.
  if (parts.size() < 4 || parts.size() % 2 != 0 || parts[0] != QLatin1String("vframe") ||
      (parts[1] != QLatin1String("jpg") && parts[1] != QLatin1String("png"))) {
    return {{}, "", 400};
  }
  std::optional<double> offset;
  int width = 0;
  int height = 0;
  for (int i = 2; i + 1 < parts.size(); i += 2) {
    bool ok = false;
    if (parts[i] == QLatin1String("offset")) {
      // Fractions of a second are allowed. The finite check is needed because "nan" parses as a
      // number and would pass both range comparisons.
      const double seconds = parts[i + 1].toDouble(&ok);
      if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > kMaxOffset) {
        return {{}, "", 400};
      }
      offset = seconds;
    } else if (parts[i] == QLatin1String("w") || parts[i] == QLatin1String("h")) {
      const bool isWidth = parts[i] == QLatin1String("w");
      // Each side has its own limit: 3840 is accepted as a width but refused as a height.
      const qlonglong side = parts[i + 1].toLongLong(&ok, 10);
      if (!ok || side <= 0 || side > (isWidth ? kMaxStillWidth : kMaxStillHeight)) {
        return {{}, "", 400};
      }
      (isWidth ? width : height) = static_cast<int>(side);
    } else {
      return {{}, "", 400};
    }
  }
  // The offset is optional in the type so that a given 0 differs from none: "vframe/jpg/w/200"
  // gets this far and is refused here.
  if (!offset) {
    return {{}, "", 400};
  }
  fnd::Error error;
  QImage still = media::VideoThumbnail::bitmapAtTime(movie, *offset, &error);
  // Data that yields no frame is answered like a malformed command.
  if (still.isNull()) {
    return {{}, "", 400};
  }
  if (width > 0 && height > 0) {
    // For a 1920 x 1080 frame and a 300 x 300 target the scaled picture is 533 x 300, and the crop
    // starts at x = 116.
    const QImage cover = still.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    still = cover.copy((cover.width() - width) / 2, (cover.height() - height) / 2, width, height);
  } else if (width > 0 || height > 0) {
    // With one side given, the other is left practically unbounded: 1920 x 1080 with w = 480
    // becomes 480 x 270.
    still = still.scaled(width > 0 ? width : 1 << 20, height > 0 ? height : 1 << 20, Qt::KeepAspectRatio,
                         Qt::SmoothTransformation);
  }
  VideoStill answer;
  QBuffer buffer(&answer.bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format was checked above, so anything but jpg is png here.
  const bool jpeg = parts[1] == QLatin1String("jpg");
  // For PNG, -1 leaves the compression at Qt's default.
  still.save(&buffer, jpeg ? "JPEG" : "PNG", jpeg ? 85 : -1);
  answer.contentType = jpeg ? "image/jpeg" : "image/png";
  return answer;
}

}  // namespace

// The routes are set up here, before start() opens a port. Their handlers hold this, so the store
// has to stay at one address while the services run.
CloudStore::CloudStore(Options options) : options_(std::move(options)) {
  // Seconds since the epoch with a fraction, the unit in which checkToken reads a deadline.
  if (!options_.now) {
    options_.now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
  }
  upload_.addRoute(
      "POST", "/", [this](const Call& call) { return handleUpload(call); }, options_.maxUploadBytes);
  // Requests turned away before a route runs then get the same JSON error body as those refused by
  // a handler.
  for (Service* service : {&upload_, &noteDownload_, &communityDownload_, &feedbackDownload_}) {
    service->setRefuser(refusalFor);
  }
  for (const QString& bucket : {kNoteBucket, kCommunityBucket, kFeedbackBucket}) {
    Service& service = downloadService(bucket);
    // The bucket is captured by value because the loop's list is gone when requests arrive.
    const auto handler = [this, bucket](const Call& call) { return handleDownload(bucket, call); };
    service.addRoute("GET", "/(.+)", handler);
    // HEAD runs the same handler, so its status and content type are worked out as for GET.
    service.addRoute("HEAD", "/(.+)", handler);
  }
}

// The map and its mutex are declared after the services and so are destroyed before them. Stopping
// first keeps a handler from reaching them once they are gone.
CloudStore::~CloudStore() { stop(); }

bool CloudStore::start(const std::map<std::string, int>& preferredPorts) {
  // Loaded before a service opens, so the first request already finds the kept objects.
  readKept();
  for (Service* service : {&upload_, &noteDownload_, &communityDownload_, &feedbackDownload_}) {
    const auto preferred = preferredPorts.find(service->name());
    // A service without an entry asks for port 0. When one fails, those already started stay up
    // until stop() or the destructor.
    if (!service->startPreferring(preferred == preferredPorts.end() ? 0 : preferred->second)) return false;
  }
  return true;
}

std::map<std::string, int> CloudStore::ports() const {
  std::map<std::string, int> out;
  for (const Service* service : {&upload_, &noteDownload_, &communityDownload_, &feedbackDownload_}) {
    out[service->name()] = service->port();
  }
  return out;
}

// One file per object, named by its key's bytes in hex (so no key can name another place), holding its content
// type on the first line and then its bytes.
QString CloudStore::keptPath(const QString& bucket, const QString& key) const {
  // The three values go in with one call, so a "%1" inside the folder's name is not replaced in
  // turn. A key "a.jpg" becomes the file name "612e6a7067".
  return QStringLiteral("%1/%2/%3").arg(options_.folder, bucket, QString::fromLatin1(key.toUtf8().toHex()));
}

// Without a folder there is nothing to write, and that counts as success.
bool CloudStore::keep(const QString& bucket, const QString& key, const Object& object) const {
  if (options_.folder.isEmpty()) return true;
  if (!QDir().mkpath(QStringLiteral("%1/%2").arg(options_.folder, bucket))) return false;
  // QSaveFile writes to a temporary file and renames it on commit. If a step of the chain fails,
  // commit is not reached and an earlier file for the key stays as it was.
  QSaveFile file(keptPath(bucket, key));
  return file.open(QIODevice::WriteOnly) && file.write(object.contentType.toUtf8() + '\n') >= 0 &&
         file.write(object.data) == object.data.size() && file.commit();
}

void CloudStore::readKept() {
  if (options_.folder.isEmpty()) return;
  std::lock_guard lock(mutex_);
  for (const QString& bucket : {kNoteBucket, kCommunityBucket, kFeedbackBucket}) {
    const QDir dir(QStringLiteral("%1/%2").arg(options_.folder, bucket));
    for (const QString& name : dir.entryList(QDir::Files)) {
      // fromHex skips characters that are not hex digits, so the name is encoded again and
      // compared: "612e.tmp" decodes like "612e" but does not match it and is passed over.
      const QByteArray keyBytes = QByteArray::fromHex(name.toLatin1());
      QFile file(dir.filePath(name));
      // Left-overs of a write that never finished are not objects.
      if (keyBytes.isEmpty() || keyBytes.toHex() != name.toLatin1() || !file.open(QIODevice::ReadOnly)) continue;
      const QByteArray all = file.readAll();
      // Only the first newline separates the type from the data; later ones belong to the object's
      // bytes.
      const qsizetype line = all.indexOf('\n');
      if (line < 0) continue;
      // An object already in memory under this key is left alone, such as one given to putObject
      // before start().
      objects_.try_emplace({bucket, QString::fromUtf8(keyBytes)},
                           Object{all.mid(line + 1), QString::fromUtf8(all.left(line))});
    }
  }
}

void CloudStore::stop() {
  upload_.stop();
  noteDownload_.stop();
  communityDownload_.stop();
  feedbackDownload_.stop();
}

// Any name but the feedback and community buckets gets the note service; an unknown bucket is not
// reported. downloadHost has to follow the same mapping.
Service& CloudStore::downloadService(const QString& bucket) {
  if (bucket == kFeedbackBucket) return feedbackDownload_;
  return bucket == kCommunityBucket ? communityDownload_ : noteDownload_;
}

QString CloudStore::downloadHost(const QString& bucket) const {
  if (bucket == kFeedbackBucket) return feedbackDownload_.hostAndPort();
  return bucket == kCommunityBucket ? communityDownload_.hostAndPort() : noteDownload_.hostAndPort();
}

// An object already under this bucket and key is replaced.
void CloudStore::putObject(const QString& bucket, const QString& key, const QByteArray& data,
                           const QString& contentType) {
  std::lock_guard lock(mutex_);
  objects_[{bucket, key}] = Object{data, contentType};
}

bool CloudStore::hasObject(const QString& bucket, const QString& key) const {
  std::lock_guard lock(mutex_);
  return objects_.count({bucket, key}) > 0;
}

// Returns a copy, so the result stays valid after a later put or clear. An unknown key gives an
// empty Object; hasObject tells that apart from a stored empty one.
CloudStore::Object CloudStore::object(const QString& bucket, const QString& key) const {
  std::lock_guard lock(mutex_);
  const auto it = objects_.find({bucket, key});
  return it == objects_.end() ? Object{} : it->second;
}

void CloudStore::clear() {
  std::lock_guard lock(mutex_);
  objects_.clear();
  if (!options_.folder.isEmpty()) {
    for (const QString& bucket : {kNoteBucket, kCommunityBucket, kFeedbackBucket}) {
      // The bucket's folder goes as well; keep() creates it again at the next upload.
      QDir(QStringLiteral("%1/%2").arg(options_.folder, bucket)).removeRecursively();
    }
  }
}

// A token reads "accessKey:signature:policy". The signature is checked before the policy is
// decoded, so a policy not signed with the secret key is never parsed.
QString CloudStore::checkToken(const QString& token, QString* bucket) const {
  const QStringList parts = token.split(QLatin1Char(':'));
  if (parts.size() != 3) {
    return QStringLiteral("malformed token");
  }
  if (parts[0] != options_.accessKey) {
    return QStringLiteral("unknown access key");
  }
  // The signature covers the policy's base64 text as sent, not the JSON inside it.
  const QByteArray expected = urlSafe(
      QMessageAuthenticationCode::hash(parts[2].toUtf8(), options_.secretKey.toUtf8(), QCryptographicHash::Sha1));
  if (parts[1].toUtf8() != expected) {
    return QStringLiteral("bad signature");
  }
  // Without the abort option Qt would skip invalid characters and decode the rest.
  const auto decoded = QByteArray::fromBase64Encoding(
      parts[2].toUtf8(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    return QStringLiteral("bad policy");
  }
  // A policy that is not a JSON object gives an empty one, whose missing scope then fails the
  // bucket check.
  const QJsonObject policy = QJsonDocument::fromJson(*decoded).object();
  const QString scope = policy.value(QStringLiteral("scope")).toString();
  if (scope != kNoteBucket && scope != kCommunityBucket && scope != kFeedbackBucket) {
    return QStringLiteral("unknown bucket");
  }
  const QJsonValue deadline = policy.value(QStringLiteral("deadline"));
  // The clock is cut to whole seconds, so a deadline of 1000 still holds at 1000.9 and fails at
  // 1001. A missing or non-numeric deadline is refused with the same words.
  if (!deadline.isDouble() || deadline.toDouble() < std::floor(options_.now())) {
    return QStringLiteral("token expired");
  }
  // Written only for an accepted token; a caller that needs just the verdict may pass null.
  if (bucket != nullptr) {
    *bucket = scope;
  }
  return {};
}

Reply CloudStore::handleUpload(const Call& call) {
  QString bucket;
  const QString why = checkToken(call.body.value(QStringLiteral("token")).toString(), &bucket);
  if (!why.isEmpty()) {
    return refusal(401, why);
  }
  // Points into the call's own list, so nothing is copied while searching. With several parts of
  // this name the last one is used.
  const Call::File* file = nullptr;
  for (const auto& part : call.files) {
    if (part.name == QLatin1String("file")) {
      file = &part;
    }
  }
  if (file == nullptr) {
    return refusal(400, QStringLiteral("file is empty"));
  }
  QString key = call.body.value(QStringLiteral("key")).toString();
  // Only an absent key is made up; one sent empty is refused below. The counter after the hash
  // keeps two uploads of the same content apart.
  if (!call.body.contains(QStringLiteral("key"))) {
    // The store names the object after its content, as it does for uploads without a key.
    key = QString::fromLatin1(QCryptographicHash::hash(file->content, QCryptographicHash::Sha1).toHex()) +
          QString::number(++serial_);
  }
  if (key.isEmpty() || key.contains(QLatin1Char('/'))) {
    return refusal(400, QStringLiteral("bad key"));
  }
  // On disk before the answer: an upload the phone was told of survives a restart of the store.
  const Object object{file->content, file->contentType};
  // On failure the object does not enter memory either, so no download can show an upload that was
  // answered with an error.
  if (!keep(bucket, key, object)) {
    return refusal(500, QStringLiteral("cannot store the file"));
  }
  putObject(bucket, key, object.data, object.contentType);
  // The store's content hash stands in as a plain fingerprint: nothing checks it, and a cryptographic digest of
  // a large body cost more than receiving it.
  QJsonObject reply{{QStringLiteral("hash"), QString::number(qHash(file->content, 0), 16)}};
  if (!omitKey_) {
    reply.insert(QStringLiteral("key"), key);
  }
  return jsonReply(200, reply);
}

Reply CloudStore::handleDownload(const QString& bucket, const Call& call) const {
  const QString key = call.captures.value(0);
  // Copies the object under the lock and releases it before any picture work, so a slow conversion
  // does not hold up other requests.
  const auto found = [&]() -> std::optional<Object> {
    std::lock_guard lock(mutex_);
    const auto it = objects_.find({bucket, key});
    if (it == objects_.end()) {
      return std::nullopt;
    }
    return it->second;
  }();
  if (!found) {
    return refusal(404, QStringLiteral("no such file or directory"));
  }
  Reply reply;
  reply.body = found->data;
  reply.contentType = found->contentType.toStdString();
  // The command is the name of a query entry, as in "?imageView2/2/w/200". A query that starts
  // with neither known prefix returns the object as stored.
  const QString command = call.query.isEmpty() ? QString() : call.query.begin().key();
  if (command.startsWith(QLatin1String("imageView2/"))) {
    const QImage source = QImage::fromData(found->data);
    // An object that does not decode as an image is refused like a bad command.
    const auto processed = source.isNull() ? std::nullopt : processImage(source, command);
    if (!processed) {
      return refusal(400, QStringLiteral("bad image processing"));
    }
    QBuffer buffer(&reply.body);
    // The source was decoded from the found object, so the reply's copy can be emptied to take the
    // new picture.
    reply.body.clear();
    buffer.open(QIODevice::WriteOnly);
    // The thumbnail is JPEG whatever the stored format was, so a PNG's transparency is not kept.
    processed->save(&buffer, "JPEG", 85);
    reply.contentType = "image/jpeg";
  } else if (command.startsWith(QLatin1String("vframe/"))) {
    VideoStill still = videoFrame(found->data, command);
    if (still.status != 200) {
      return refusal(still.status, QStringLiteral("bad video processing"));
    }
    reply.body = std::move(still.bytes);
    reply.contentType = still.contentType;
  }
  return reply;
}

}  // namespace standin
