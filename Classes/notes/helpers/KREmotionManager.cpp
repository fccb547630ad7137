/*
 * Turns face tokens such as "[/ok]" into picture names, widths and images, reads sticker packages
 * from the documents directory, and lists emoji by code range. Two bundled plists are joined on
 * first use into a table from name to picture, which the token lookups share. One mutex guards
 * these tables, the single cached package description and the emoji list; public methods take it
 * themselves, so they are called without holding it. After reset, the tables and the package
 * description are read again when next needed.
 */
#include "Classes/notes/helpers/KREmotionManager.h"

#include "Classes/shell/helpers/NSString+JSON.h"
#include "Classes/shell/helpers/NSString+Regex.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMutexLocker>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

using CodeRange = std::pair<char32_t, char32_t>;  // inclusive

// Both ends of a range are included, so 0x1F600 to 0x1F640 gives 65 entries. Order follows the
// ranges as given, and a skipped code leaves no gap in the list.
QStringList collect(std::initializer_list<CodeRange> ranges, std::initializer_list<char32_t> skipped = {}) {
  QStringList out;
  for (const auto& [first, last] : ranges) {
    for (char32_t code = first; code <= last; ++code) {
      bool skip = false;
      for (const char32_t s : skipped) skip = skip || s == code;
      if (!skip) out.append(KREmotionManager::emojiWithCode(code));
    }
  }
  return out;
}

// A missing or unreadable plist, or one whose root is not a dictionary, gives an empty map.
// Entries whose value is not a string are left out.
KRStringMap readStringMap(const QString& name) {
  KRStringMap out;
  const auto path = fnd::Bundle::mainBundle().pathForResource(name, QStringLiteral("plist"));
  if (!path) return out;
  const auto value = fnd::PropertyList::readFile(*path);
  if (!value) return out;
  const QVariantMap dict = value->toMap();
  for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
    if (it.value().typeId() == QMetaType::QString) out.insert(it.key(), it.value().toString());
  }
  return out;
}

// Group 2 is the name between "[/" and "]", and group 4 is the "ok" of the other alternative. Only
// one alternative matches at a time, so the other's groups are empty; callers read them as $2 and
// $4.
const QString& emotionPattern() {
  static const QString pattern = QString::fromUtf8(R"((\[\/([一-龥]+?)\])|(\[\/(ok)\]))");
  return pattern;
}

// A token that is exactly one match of the pattern, with nothing around it (what the parser hands over): its
// second and fourth groups, read without the pattern. Anything else is left to the pattern. "ok" is taken only in
// ASCII letters: ignoring case, the pattern's k also matches the Kelvin sign.
struct TokenGroups {
  QStringView name;
  QStringView ok;
};
// The result holds views into the token's characters, so the token must outlive it.
std::optional<TokenGroups> plainTokenGroups(QStringView token) {
  // Four characters are the least a token can have: "[/", one character and "]". This also keeps
  // inner from being empty, which the all_of test below would accept.
  if (token.size() < 4 || !token.startsWith(u"[/") || !token.endsWith(u']')) return std::nullopt;
  // Drops two characters in front and one behind: "[/ok]" has size 5, so mid(2, 2) leaves "ok".
  const QStringView inner = token.mid(2, token.size() - 3);
  const bool ideographs =
      std::all_of(inner.begin(), inner.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5; });
  if (ideographs) return TokenGroups{inner, {}};
  // The spelling is kept as written, so "OK" is returned as "OK" and callers can tell it from
  // "ok".
  if (inner.size() == 2 && (inner[0] == u'o' || inner[0] == u'O') && (inner[1] == u'k' || inner[1] == u'K')) {
    return TokenGroups{{}, inner};
  }
  return std::nullopt;
}

const QString kHostBoy = QString::fromUtf8("树爸爸");
const QString kHostGirl = QString::fromUtf8("树妈妈");

// Gives nothing for a missing description, a negative index, one past the end of "items", or an
// entry that is not an object. A missing "items" counts as an empty list.
std::optional<QJsonObject> itemAt(const std::optional<QJsonObject>& info, int index) {
  if (!info || index < 0) return std::nullopt;
  const QJsonArray items = info->value(QStringLiteral("items")).toArray();
  if (index >= items.size() || !items.at(index).isObject()) return std::nullopt;
  return items.at(index).toObject();
}

}  // namespace

std::shared_ptr<KREmotionManager> KREmotionManager::shareManager() {
  static const auto instance = std::make_shared<KREmotionManager>();
  return instance;
}

// The caller must hold mutex_. Missing plists also count as loaded, so they are not tried again
// until reset.
void KREmotionManager::loadMapsLocked() const {
  if (mapsLoaded_) return;
  map_ = readStringMap(QStringLiteral("facemap"));
  mapCh_ = readStringMap(QStringLiteral("facemap_ch"));
  transMap_.clear();
  // Joins the two tables by their shared key. If key "12" leads to a name in mapCh_ and to a
  // picture in map_, that name leads to that picture in transMap_; a key without a picture is
  // dropped.
  for (auto it = mapCh_.cbegin(); it != mapCh_.cend(); ++it) {
    if (const auto picture = map_.constFind(it.key()); picture != map_.cend()) transMap_.insert(it.value(), *picture);
  }
  placements_.clear();
  // Ordinary faces are as wide as they are high. The badges are written after this loop so that
  // they replace a face of the same name, just as getEmotionNameWithNode tests for them before the
  // table.
  for (auto it = transMap_.cbegin(); it != transMap_.cend(); ++it) placements_[it.key()] = {1, it.value()};
  // The planter badges are known before the map is asked.
  placements_[kHostBoy] = {2, QStringLiteral("community_post_host_boy")};
  placements_[kHostGirl] = {2, QStringLiteral("community_post_host_girl")};
  mapsLoaded_ = true;
}

// Returns a copy made under the lock, so a later reset does not change what the caller holds.
KRStringMap KREmotionManager::map() const {
  QMutexLocker lock(&mutex_);
  loadMapsLocked();
  return map_;
}

KRStringMap KREmotionManager::map_ch() const {
  QMutexLocker lock(&mutex_);
  loadMapsLocked();
  return mapCh_;
}

KRStringMap KREmotionManager::trans_map() const {
  QMutexLocker lock(&mutex_);
  loadMapsLocked();
  return transMap_;
}

// An "ok" token has no group 2 and therefore gives an empty name; callers that care about "ok"
// read group 4 themselves.
QString KREmotionManager::tokenName(const QString& token) {
  if (const auto groups = plainTokenGroups(token)) return groups->name.toString();
  return NSString_Regex::translateOccurrencesOfRegex(token, emotionPattern(), QStringLiteral("$2"));
}

std::optional<QString> KREmotionManager::getEmotionNameWithNode(const QString& token) const {
  QString name;
  const auto groups = plainTokenGroups(token);
  const QString ok = groups
                         ? groups->ok.toString()
                         : NSString_Regex::translateOccurrencesOfRegex(token, emotionPattern(), QStringLiteral("$4"));
  // Case matters here: "[/ok]" is looked up as "ok", while "[/OK]" goes on to tokenName.
  if (ok == QLatin1String("ok")) {
    name = QStringLiteral("ok");
  } else {
    name = tokenName(token);
    // The badges are answered before the lock is taken, so they do not cause the plists to be
    // loaded.
    if (name == kHostBoy) return QStringLiteral("community_post_host_boy");
    if (name == kHostGirl) return QStringLiteral("community_post_host_girl");
  }
  QMutexLocker lock(&mutex_);
  loadMapsLocked();
  const auto it = transMap_.constFind(name);
  if (it == transMap_.cend()) return std::nullopt;
  return *it;
}

KREmotionManager::Placement KREmotionManager::placementWithHeight(double height, const QString& token) const {
  return placementWithHeight(height, QStringView(token));
}

// Answers width and picture with one table lookup, and must agree with getImageWidthWithHeigth and
// getEmotionNameWithNode, which answer for tokens that are not plain. At height 20 a badge is 40
// wide and a face 20; an unknown name gets width 20 and no picture.
KREmotionManager::Placement KREmotionManager::placementWithHeight(double height, QStringView token) const {
  const auto groups = plainTokenGroups(token);
  if (!groups) {
    const QString copy = token.toString();
    // No lock is held at this point, because getEmotionNameWithNode takes it itself.
    return {getImageWidthWithHeigth(height, copy), getEmotionNameWithNode(copy)};
  }
  // What the two answers above read from a plain token: "ok" has no name, so it is square; any other spelling of
  // it has an empty name.
  const QStringView name = groups->ok == u"ok" ? QStringView(u"ok") : groups->name;
  QMutexLocker lock(&mutex_);
  loadMapsLocked();
  const auto it = placements_.find(name);
  if (it == placements_.end()) return {height, std::nullopt};
  return {height * it->second.widthFactor, it->second.pictureName};
}

double KREmotionManager::getImageWidthWithHeigth(double height, const QString& token) const {
  const QString name = tokenName(token);
  return name == kHostBoy || name == kHostGirl ? height * 2 : height;
}

ui::Image::Ptr KREmotionManager::getFaceImageFromEmotionName(const QString& pictureName) const {
  // Only a single file name is accepted, since it is joined to a folder below and must not lead
  // out of it.
  if (pictureName.isEmpty() || !isPlainFileName(pictureName)) return nullptr;
  if (auto image = ui::Image::named(QStringLiteral("emoticons/") + pictureName)) return image;
  return ui::Image::named(pictureName);
}

ui::Image::Ptr KREmotionManager::getFaceImageFromEmotionID(int emotionId) const {
  QString picture;
  {
    // The lock covers only the table lookup and is released before the image is loaded. An unknown
    // id gives an empty name, which ends in a null image.
    QMutexLocker lock(&mutex_);
    loadMapsLocked();
    picture = map_.value(QString::number(emotionId));
  }
  return getFaceImageFromEmotionName(picture);
}

QStringList KREmotionManager::getExpressionPackage() const {
  return {QStringLiteral("bunny"), QStringLiteral("panda"), QStringLiteral("heart")};
}

// Accepts one to three ideographs, so a bracketed name of four does not match, although
// emotionPattern sets no such limit.
const QRegularExpression& KREmotionManager::wholeCodePattern() {
  // "ok" in ASCII letters only, as the names are read.
  static const QRegularExpression pattern(QStringLiteral("\\[/(?:[\\x{4e00}-\\x{9fa5}]{1,3}|[oO][kK])\\]"));
  return pattern;
}

// Without separators, "." or "..", a name joined to a directory can only mean an entry directly in
// it.
bool KREmotionManager::isPlainFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (const QChar c : name) {
    if (c == u'/' || c == u'\\' || c == QChar(0)) return false;
  }
  return true;
}

QString KREmotionManager::expressionDirectory() {
  return QDir(fnd::Sandbox::documentsPath()).filePath(QStringLiteral("expression"));
}

std::optional<QJsonObject> KREmotionManager::getPackageInfo(const QString& packageId) {
  if (!isPlainFileName(packageId)) return std::nullopt;
  QMutexLocker lock(&mutex_);
  // The cache holds one package and is matched by the "package" value inside the description, not
  // by the folder it was read from. Asking for two packages in turn therefore reads the disk each
  // time.
  if (packageCache_ && packageCache_->value(QStringLiteral("package")).toString() == packageId) return packageCache_;
  QFile file(QDir(expressionDirectory()).filePath(packageId + QStringLiteral("/conf.json")));
  // Counts attempts to read, including those where the file cannot be opened.
  ++packageReads_;
  // Emptied first, so a failed read returns nothing instead of the previous package. A failure is
  // not remembered, and the next call tries again.
  packageCache_.reset();
  if (file.open(QIODevice::ReadOnly)) packageCache_ = NSString_JSON::toDicationary(QString::fromUtf8(file.readAll()));
  return packageCache_;
}

int KREmotionManager::getExpressionCountWithPackage(const QString& packageId) {
  const auto info = getPackageInfo(packageId);
  if (!info) return 0;
  const QJsonValue count = info->value(QStringLiteral("count"));
  // The count may be written as text or as a number: " 16 " gives 16, and text that is not a whole
  // number gives 0.
  if (count.isString()) return count.toString().trimmed().toInt();
  return count.isDouble() ? count.toInt() : 0;
}

// packageId has already passed isPlainFileName in getPackageInfo, or there would be no item. The
// name comes from the package's own description and needs its own check before it becomes part of
// a path.
ui::Image::Ptr KREmotionManager::getExpressionWithPackage(const QString& packageId, int index) {
  const auto item = itemAt(getPackageInfo(packageId), index);
  if (!item) return nullptr;
  const QString name = item->value(QStringLiteral("name")).toString();
  if (!isPlainFileName(name)) return nullptr;
  QFile file(QDir(expressionDirectory()).filePath(packageId + QLatin1Char('/') + name));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  // The packages draw their stickers at twice the points of a key's picture.
  return ui::Image::imageWithData(file.readAll(), kStickerScale);
}

// A missing description gives nullopt, while one that is present but empty is returned as an empty
// string.
std::optional<QString> KREmotionManager::getExpressionDescWithPackage(const QString& packageId, int index) {
  const auto item = itemAt(getPackageInfo(packageId), index);
  if (!item || !item->value(QStringLiteral("desc")).isString()) return std::nullopt;
  return item->value(QStringLiteral("desc")).toString();
}

ui::Image::Ptr KREmotionManager::getExpressionThumbnailWithPackage(const QString& packageId) {
  // Checked here because the thumbnail is opened without going through getPackageInfo.
  if (!isPlainFileName(packageId)) return nullptr;
  return ui::Image::imageWithContentsOfFile(
      QDir(expressionDirectory()).filePath(packageId + QStringLiteral("/thumbnail.png")));
}

int KREmotionManager::packageReads() const {
  QMutexLocker lock(&mutex_);
  return packageReads_;
}

// emojiEmotions_ is kept, since it comes from fixed code ranges and not from files.
void KREmotionManager::reset() {
  QMutexLocker lock(&mutex_);
  mapsLoaded_ = false;
  map_.clear();
  mapCh_.clear();
  transMap_.clear();
  placements_.clear();
  packageCache_.reset();
  packageReads_ = 0;
}

// Codes above 0xFFFF become two UTF-16 units, so each emoji listed below is a string of size 2.
QString KREmotionManager::emojiWithCode(char32_t code) { return QString::fromUcs4(&code, 1); }

QStringList KREmotionManager::allEmoticons() { return collect({{0x1F600, 0x1F640}, {0x1F645, 0x1F64F}}); }

QStringList KREmotionManager::allMapSymbols() { return collect({{0x1F6A5, 0x1F6C5}}); }

// The three skipped codes all lie in the range 0x1F400 to 0x1F4FC, which gives 250 entries instead
// of 253.
QStringList KREmotionManager::allPictographs() {
  return collect({{0x1F300, 0x1F320},
                  {0x1F330, 0x1F335},
                  {0x1F337, 0x1F37C},
                  {0x1F380, 0x1F393},
                  {0x1F3A0, 0x1F3C4},
                  {0x1F3C6, 0x1F3CA},
                  {0x1F3E0, 0x1F3F0},
                  {0x1F400, 0x1F4FC},
                  {0x1F500, 0x1F53D},
                  {0x1F540, 0x1F543},
                  {0x1F550, 0x1F567},
                  {0x1F5FB, 0x1F5FF}},
                 {0x1F43F, 0x1F441, 0x1F4F8});
}

QStringList KREmotionManager::allTransport() { return collect({{0x1F680, 0x1F6A4}}); }

// Built once, on the shared manager, and copied from there afterwards. The lists it joins take no
// lock, so they can be built while the mutex is held.
QStringList KREmotionManager::allEmoji() {
  const auto manager = shareManager();
  QMutexLocker lock(&manager->mutex_);
  if (manager->emojiEmotions_.isEmpty()) {
    manager->emojiEmotions_ << allEmoticons() << allMapSymbols() << allPictographs() << allTransport();
  }
  return manager->emojiEmotions_;
}

// Returns the list as it stands and does not build it; allEmoji fills it on the shared manager.
QStringList KREmotionManager::emojiEmotions() const {
  QMutexLocker lock(&mutex_);
  return emojiEmotions_;
}
