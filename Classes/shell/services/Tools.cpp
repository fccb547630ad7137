/*
 * Builds the file paths, upload object names, time texts and e-mail checks that the screens share,
 * and routes links to screens or applications. An object name joins a word, an account part and a
 * time part; the account part comes from the signed-in user, or from the device identifier when
 * there is none. Dates are written through formatters kept per thread. jumpToURL() tests the
 * schemes in a fixed order and hands in-app targets to the services host, while community links
 * first have their query parsed and may consult the store for an earlier appeal.
 */
#include "Classes/shell/services/Tools.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/community/services/OMBird+Message.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSDateFormatter+Category.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/services/KRServicesHost.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/TimeZone.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Controllers/AlertView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QJsonValue>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Salts of the account part; they shape object names that the store already holds, so they never change.
const QString kCoupleSalt = QStringLiteral("velkrun");
const QString kCommunitySalt = QStringLiteral("triveldon");

// The `id` of the signed-in couple's own user, as text; empty when nobody is signed in.
QString signedInUserId() {
  const auto& me = KRUserInfo::shareInfo()->me();
  if (!me) {
    return QString();
  }
  const QJsonValue id = me->id();
  // The id may be a JSON number or a string. A number goes through toInteger() because formatting
  // the double directly would turn 12345678 into "1.23457e+07" and change the account part built
  // from it.
  if (id.isDouble()) {
    return QString::number(id.toInteger());
  }
  return id.isString() ? id.toString() : QString();
}

QString sha1(const QString& text) { return fnd::Crypto::sha1Hex(text.toUtf8()); }
QString md5(const QString& text) { return fnd::Crypto::md5Hex(text.toUtf8()); }

// Hashes the user id, or the device identifier when nobody is signed in, followed by the hash of
// the salt. The result is hexadecimal, so it can stand in an object name without escaping.
QString coupleAccountPart() {
  const QString userId = signedInUserId();
  const QString owner = userId.isEmpty() ? Tools::deviceIdentifier() : userId;
  return sha1(owner + sha1(kCoupleSalt));
}

// Takes the user's hashID as it stands, without hashing it again, but only when the user's id is a
// decimal number. With no user, another kind of id or an empty hashID, it falls back to the salted
// hash of the device identifier.
QString communityAccountPart() {
  const auto community = OMUserInfo::shareInfo();
  const auto& user = community->user();
  const QString hashID = user && NSString_Extension::decimalID(user->id()) ? user->hashID() : QString();
  return hashID.isEmpty() ? sha1(Tools::deviceIdentifier() + sha1(kCommunitySalt)) : hashID;
}

qint64 nowSeconds() { return static_cast<qint64>(std::floor(fnd::Clock::now())); }

// The index and the second alone repeat (index 2 now is index 1 a second later, and two uploads can start in
// the same second); a process-wide counter and a random number make every name new.
QString timePart(int index) {
  static std::atomic<quint64> counter{0};
  // Relaxed order is enough: fetch_add gives each caller a different serial, and no other data is
  // published through the counter.
  const quint64 serial = counter.fetch_add(1, std::memory_order_relaxed);
  return md5(QStringLiteral("%1:%2:%3:%4").arg(index).arg(nowSeconds()).arg(serial).arg(fnd::Random::next32()));
}

QString objectName(const QString& word, const QString& accountPart, int index, const QString& extension) {
  // The three texts go into one arg() call, which fills the places in a single pass; with chained
  // calls, a "%3" inside the account part would itself be taken for a place.
  return QStringLiteral("%1_%2%3.%4").arg(word, accountPart, timePart(index), extension);
}

// Checks on each call, so a directory deleted while the program runs is made again. The path is
// returned even when creation fails; the caller notices only when it uses the file.
QString directoryInDocuments(const QString& name) {
  const QString path = Tools::getDocumentPath() + QLatin1Char('/') + name;
  if (!fnd::FileManager::isDirectory(path)) {
    (void)fnd::FileManager::createDirectory(path, false);
  }
  return path;
}

// Every card and list row asks for a time text, so each thread keeps one formatter per pattern (the callers'
// literals) and hands it the current zone and locale on every call, as a new formatter would take them.
QString formatInCurrentLocale(const fnd::Date& date, const char* pattern) {
  struct Kept {
    const char* pattern;
    std::unique_ptr<fnd::DateFormatter> formatter;
  };
  thread_local std::vector<Kept> kept;
  // Compares addresses, not characters. A pattern must therefore outlive the thread's list, as a
  // literal does; a reused buffer could find the formatter of a different pattern.
  auto it = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.pattern == pattern; });
  if (it == kept.end()) {
    kept.push_back({pattern, std::make_unique<fnd::DateFormatter>(QString::fromUtf8(pattern))});
    // push_back() may move the elements and invalidate the iterator, so it is taken anew.
    it = kept.end() - 1;
  }
  it->formatter->setTimeZone(fnd::TimeZone::current());
  it->formatter->setLocale(fnd::Locale::current());
  return it->formatter->stringFromDate(date);
}

}  // namespace

QString Tools::getDocumentPath() { return fnd::Sandbox::documentsPath(); }

QString Tools::expressionPath() { return directoryInDocuments(QStringLiteral("expression")); }

QString Tools::resourcePath() { return directoryInDocuments(QStringLiteral("resource")); }

QString Tools::locationPathWithURL(const fnd::URL& url) {
  QString file = md5(url.relativeString());
  const QString extension = url.pathExtension().toLower();
  // The extension is added only when there is one, so a link ending in "photo.JPG" gives
  // "<md5>.jpg" and one without an extension gives the bare hash.
  if (!extension.isEmpty()) {
    file += QLatin1Char('.') + extension;
  }
  return resourcePath() + QLatin1Char('/') + file;
}

std::optional<QString> Tools::defaultHeadPathWith(const QString& name, int gender) {
  if (name.isEmpty()) {
    return std::nullopt;
  }
  // The gender is part of the hashed text: the name "ab" with gender 1 hashes "ab1", so the same
  // name has a separate file for each gender. Only the path is made here; the file need not exist.
  return resourcePath() + QLatin1Char('/') + md5(name + QString::number(gender));
}

QString Tools::getKRResourceNameWith(KRResourceFileKind kind, int index) {
  QString word;
  QString extension;
  switch (kind) {
    case KRResourceFileKindImage:
      word = QStringLiteral("image");
      extension = QStringLiteral("jpg");
      break;
    case KRResourceFileKindAvatar:
      word = QStringLiteral("avatar");
      extension = QStringLiteral("jpg");
      break;
    case KRResourceFileKindAudio:
      word = QStringLiteral("audio");
      extension = QStringLiteral("amr");
      break;
    case KRResourceFileKindVideo:
      word = QStringLiteral("video");
      extension = QStringLiteral("mp4");
      break;
    case KRResourceFileKindPhotos:
      word = QStringLiteral("photos");
      extension = QStringLiteral("jpg");
      break;
  }
  return objectName(word, coupleAccountPart(), index, extension);
}

QString Tools::getOMResourceNameWith(int kind, int index) {
  QString word;
  QString extension;
  if (kind == 1) {
    word = QStringLiteral("image");
    extension = QStringLiteral("jpg");
  } else if (kind == 2) {
    word = QStringLiteral("avatar");
    extension = QStringLiteral("jpg");
  }
  return objectName(word, communityAccountPart(), index, extension);
}

QString Tools::getFeedbackImageName() {
  return QStringLiteral("Feedback_Image_iPhone_%1_%2.jpg").arg(coupleAccountPart()).arg(nowSeconds());
}

QString Tools::appVersion() { return fnd::Bundle::shortVersionString(); }

QString Tools::deviceIdentifier() { return fnd::Device::identifier(); }

// Chooses the text by calendar day, not by elapsed time: at 00:10 a moment from 23:50 the evening
// before already counts as yesterday. The timestamp is in seconds, and a value below 1 means no
// time.
std::optional<QString> Tools::translateTimestampToExplicitTime(qint64 timestamp) {
  if (timestamp < 1) {
    return std::nullopt;
  }
  const fnd::Date date(static_cast<double>(timestamp));
  const fnd::Date now(fnd::Clock::now());
  // The date's fields are read once, from one calendar: taking the current one costs a lock for its zone and one
  // for its locale.
  const fnd::Calendar calendar = fnd::Calendar::current();
  const fnd::DateComponents day = calendar.components(date);
  const auto isDay = [&](const fnd::Date& other) {
    const fnd::DateComponents c = calendar.components(other);
    return c.year == day.year && c.month == day.month && c.day == day.day;
  };
  const fnd::DateComponents today = calendar.components(now);
  if (today.year == day.year && today.month == day.month && today.day == day.day) {
    return formatInCurrentLocale(date, "今天 HH:mm");
  }
  // The day words for yesterday and the day before are tried only within the current year. On 1
  // January, a moment from 31 December therefore takes the full form with its year.
  if (today.year == day.year) {
    const fnd::Date yesterday = NSDate_Extension::previousDay(now);
    if (isDay(yesterday)) {
      return formatInCurrentLocale(date, "昨天 HH:mm");
    }
    if (isDay(NSDate_Extension::previousDay(yesterday))) {
      return formatInCurrentLocale(date, "前天 HH:mm");
    }
    return formatInCurrentLocale(date, "MM月dd日 HH:mm");
  }
  return formatInCurrentLocale(date, "yyyy年MM月dd日 HH:mm");
}

// Chooses the text by elapsed seconds, so a day here is a block of 86400 seconds. At 05:00, a
// moment 30 hours back (23:00 two days before) gives 108000 seconds and reads as one day ago,
// while the explicit text goes by the calendar and counts two days.
std::optional<QString> Tools::translateTimestampToRelativeTime(qint64 timestamp) {
  if (timestamp < 1) {
    return std::nullopt;
  }
  const auto elapsed = static_cast<qint64>(fnd::Clock::now() - static_cast<double>(timestamp));
  // A timestamp ahead of the local clock gives a negative difference and also lands here, so no
  // negative count is shown.
  if (elapsed <= 59) {
    return QString::fromUtf8("刚刚");
  }
  if (elapsed < 3600) {
    // Integer division rounds down: 3599 seconds give 59 minutes, and in the next branch 86399
    // seconds give 23 hours, so neither text reaches 60 minutes or 24 hours.
    return QString::fromUtf8("%1分钟前").arg(elapsed / 60);
  }
  if (elapsed < 86400) {
    return QString::fromUtf8("%1小时前").arg(elapsed / 3600);
  }
  if (elapsed < 2 * 86400) {
    return QString::fromUtf8("一天前");
  }
  if (elapsed < 3 * 86400) {
    return QString::fromUtf8("两天前");
  }
  if (elapsed < 4 * 86400) {
    return QString::fromUtf8("三天前");
  }
  return formatInCurrentLocale(fnd::Date(static_cast<double>(timestamp)), "MM-dd");
}

int Tools::checkEmailType(const std::optional<QString>& text) {
  if (!text) {
    return 0;
  }
  if (text->startsWith(QLatin1String("www."))) {
    return 1;
  }
  const QString lower = text->toLower();
  // A missing configuration entry converts to an empty array, which skips the loop and leaves only
  // the other checks.
  const QJsonArray misspellings =
      KRAppConfiguration::value(QStringLiteral("email"), QStringLiteral("qq_misspellings")).toArray();
  for (const QJsonValue& misspelt : misspellings) {
    if (misspelt.isString() && !misspelt.toString().isEmpty() &&
        lower.endsWith(QLatin1Char('@') + misspelt.toString().toLower())) {
      return 2;
    }
  }
  // Compiled once and anchored at both ends, so "12345" answers 3 while "1234" and "12345a" answer
  // 0.
  static const QRegularExpression bareNumber(QStringLiteral("^[0-9]{5,10}$"));
  return bareNumber.match(*text).hasMatch() ? 3 : 0;
}

bool Tools::createTimeInOneHour(qint64 timestamp) {
  if (timestamp < 1) {
    return false;
  }
  // The cast drops the fraction before comparing: 3599.9 seconds count as 3599 and are still
  // within the hour, 3600 are not. A timestamp in the future also answers true.
  return static_cast<qint64>(fnd::Clock::now() - static_cast<double>(timestamp)) < 3600;
}

namespace {

bool openScreen(const KRLinkTarget& target) { return KRServicesHost::installed().openLinkScreen(target); }

// Only the scheme becomes "http": the same word elsewhere in the link is part of its path or query.
std::optional<fnd::URL> asWebLink(const fnd::URL& url) {
  const QString text = url.absoluteString();
  const qsizetype colon = text.indexOf(u':');
  if (colon < 0) return std::nullopt;
  return fnd::URL::URLWithString(QStringLiteral("http") + text.mid(colon));
}

// "a=1&b=2" as written: no percent decoding, parts without "=" left out, a later key wins.
QMap<QString, QString> linkQuery(const fnd::URL& url) {
  QStringView text = url.absoluteString();
  const qsizetype mark = text.indexOf(u'?');
  if (mark < 0) return {};
  text = text.mid(mark + 1);
  // A fragment is cut off first; otherwise "?a=1#top" would give the value "1#top", which is no
  // decimal id.
  if (const qsizetype hash = text.indexOf(u'#'); hash >= 0) text = text.left(hash);
  QMap<QString, QString> pairs;
  for (const QString& part : text.toString().split(u'&')) {
    const QStringList pieces = part.split(u'=');
    // "a=" has two pieces and is kept with an empty value, while a bare "a" has one and is
    // dropped.
    if (pieces.size() >= 2) pairs.insert(pieces[0], pieces[1]);
  }
  return pairs;
}

// Link ids reach the store and request paths: only plain decimal numbers count.
std::optional<QString> decimalId(const QMap<QString, QString>& query, const QString& key) {
  const auto it = query.constFind(key);
  return it == query.constEnd() ? std::nullopt : NSString_Extension::decimalID(QJsonValue(*it));
}

// The stored notice the appeal is about says whether one was already sent; a notice not stored has none.
bool appealAlreadyMade(const QString& birdId) {
  const auto engine = KRStoreEngine::shareInstance();
  const auto row = engine ? engine->selectOneModel<OMBird>(KRStoreCatalogue::birdById(birdId)) : nullptr;
  const auto model = row ? OMBird_Message::toMessageModel(*row) : nullptr;
  // The cast gives null for a missing row as well as for a message of another kind, so both count
  // as not yet appealed and the appeal screen opens.
  const auto notice = std::dynamic_pointer_cast<OMRestSystemMessage>(model);
  return notice && notice->is_handled();
}

// True means that the host is one of the two known here, not that a screen opened: a link without
// a usable id is still answered true. Any other host answers false.
bool routeCommunityLink(const fnd::URL& url) {
  const QMap<QString, QString> query = linkQuery(url);
  const QString host = url.host();
  if (host == QLatin1String("open")) {
    // The first key present decides; a link that names none of them opens nothing but is still ours.
    static const std::pair<const char*, KRLinkTarget::Kind> kKeys[] = {{"post_id", KRLinkTarget::Kind::Tree},
                                                                       {"comment_id", KRLinkTarget::Kind::Bud},
                                                                       {"block_id", KRLinkTarget::Kind::Grove}};
    for (const auto& [key, kind] : kKeys) {
      // A key whose value is not a decimal id is passed over like an absent one.
      // "post_id=5&comment_id=9" opens Tree with 5, whereas "post_id=x&comment_id=9" opens Bud
      // with 9.
      if (const auto id = decimalId(query, QLatin1String(key))) {
        openScreen({kind, {}, *id, {}});
        break;
      }
    }
    return true;
  }
  if (host == QLatin1String("appeal")) {
    if (const auto id = decimalId(query, QStringLiteral("bird_id"))) {
      if (appealAlreadyMade(*id)) {
        std::make_shared<ui::AlertView>(QStringLiteral("提示"), QStringLiteral("您已经申诉过了哦~"), QStringLiteral("确定"),
                                        QStringList{})
            ->show();
      } else {
        openScreen({KRLinkTarget::Kind::Appeal, {}, *id, query});
      }
    }
    return true;
  }
  return false;
}

}  // namespace

bool Tools::jumpToURL(const std::optional<fnd::URL>& url) {
  if (!url || url->absoluteString().isEmpty()) return false;
  const QString scheme = url->scheme().toLower();
  // Web links must be settled before canOpenURL() is asked, since the system browser can claim
  // them and they would then leave the program.
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    return openScreen({KRLinkTarget::Kind::WebPage, url->toQUrl(), {}, {}});
  }
  const auto app = fnd::Application::sharedApplication();
  if (scheme == QLatin1String("browser")) {
    const auto web = asWebLink(*url);
    return web && app->openURL(web->toQUrl());
  }
  // Asked before the two schemes below, so a claimed link never reaches them; if the opening then
  // fails, the answer is false and they are not tried.
  if (app->canOpenURL(url->toQUrl())) return app->openURL(url->toQUrl());
  if (scheme == QLatin1String("viderodazizi")) {
    const auto web = asWebLink(*url);
    return web && openScreen({KRLinkTarget::Kind::Movie, web->toQUrl(), {}, {}});
  }
  if (scheme == QLatin1String("omeladao")) return routeCommunityLink(*url);
  return false;
}

bool Tools::AVAudioSessionAuthorizationStatusDenied() {
  return media::AudioSession::shared().recordPermission() == media::RecordPermission::Denied;
}

bool Tools::AVCaptureDeviceAuthorizationStatusDenied() {
  return media::CaptureDevice::authorizationStatus() == media::CaptureDevice::Denied;
}

QString Tools::currentNetworkString() {
  switch (net::Reachability::currentReachabilityStatus()) {
    case net::NetworkStatus::ReachableViaWiFi:
      return fnd::Localization::localizedString(QStringLiteral("WiFi"));
    case net::NetworkStatus::ReachableViaWWAN:
      return fnd::Localization::localizedString(QStringLiteral("Cellular"));
    // Leaves the switch for the last return, which also serves any status value not listed, so a
    // text is always returned.
    case net::NetworkStatus::NotReachable:
      break;
  }
  return fnd::Localization::localizedString(QStringLiteral("No Connection"));
}
