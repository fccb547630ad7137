/*
 * Lets a web page call native functions and hear back. A page calls by opening an address with the
 * bridge's scheme; processURL checks the calling page, decodes the JSON envelope and hands it to
 * callNativeFunction, which picks a handler by name. Handlers do the work themselves or through
 * hooks_, and answers go back through callSuccessCallback or callErrorCallback, which meet in
 * callJSFunction and become a script for the evaluator. Work that ends later holds the bridge
 * weakly, so an answer for a bridge already gone is dropped.
 */
#include "Classes/discover/KRWebBridge.h"

#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRShareActionSheet.h"
#include "Platform/Clients/Payment/PaymentClient.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Net/Reachability.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr const char* kPaymentScheme = "vuvirazeruded";

QString compactJSON(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Built at the first call, not during static initialisation. It maps the names web pages use to
// the share keys used natively.
const QList<QPair<QString, QString>>& platformTable() {
  static const QList<QPair<QString, QString>> table = {
      {QStringLiteral("qq"), KRShareQQKey},
      {QStringLiteral("qzone"), KRShareQZoneKey},
      {QStringLiteral("weibo"), KRShareWeiboKey},
      {QStringLiteral("wxtimeline"), KRShareWeixinTimelineKey},
      {QStringLiteral("wxsession"), KRShareWeixinSessionKey},
  };
  return table;
}

// The match is exact and case-sensitive; an empty result means the platform is unknown.
QString shareKeyOf(const QString& webName) {
  for (const auto& [name, key] : platformTable()) {
    if (name == webName) return key;
  }
  return {};
}

// Pages send flags in several forms: true, 1, "1", "yes" and " TRUE " all count as set, while "0",
// "no", null and objects do not.
bool truthy(const QJsonValue& value) {
  if (value.isBool()) return value.toBool();
  if (value.isDouble()) return value.toDouble() != 0;
  if (value.isString()) {
    const QString text = value.toString().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("yes") || text.toInt() != 0;
  }
  return false;
}

// Accepts a count as a number or as text, so " 3 " gives 3; "abc" gives nothing, which is kept
// apart from a real 0.
std::optional<int> integerOf(const QJsonValue& value) {
  if (value.isDouble()) return fnd::integerFromJson<int>(value);
  if (value.isString()) {
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    if (ok) return number;
  }
  return std::nullopt;
}

// QUrl reports -1 when the address names no port, so the port is added just when it is written
// out.
QString hostOf(const QUrl& url) {
  return url.port() >= 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

}  // namespace

KRWebBridge::KRWebBridge(Evaluator evaluate) : evaluate_(std::move(evaluate)) {}

const QStringList& KRWebBridge::webPlatformNames() {
  static const QStringList names = {QStringLiteral("wxsession"), QStringLiteral("wxtimeline"), QStringLiteral("qq"),
                                    QStringLiteral("qzone"), QStringLiteral("weibo")};
  return names;
}

// Decides both which addresses get the user's token and which pages may call native functions, so
// widening it widens both.
bool KRWebBridge::isServiceAddress(const QString& address) {
  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
    return false;
  }
  const QString host = url.host();
  const QString hostAndPort = hostOf(url);
  // The bare host is tried first, so an entry without a port covers every port of that host. An
  // entry with a port matches only addresses that spell out the same port.
  if (KRHttpClient::isLegalDomain(host) || (hostAndPort != host && KRHttpClient::isLegalDomain(hostAndPort))) {
    return true;
  }
  // The settings' web host serves the help and join-us pages: the service's own too.
  QJsonArray webHosts = KRAppConfiguration::value(QStringLiteral("couple_service"), QStringLiteral("web_hosts")).toArray();
  webHosts.append(KRAppConfiguration::value(QStringLiteral("settings"), QStringLiteral("web_host")));
  for (const QJsonValue& entry : webHosts) {
    const QString allowed = entry.toString();
    // Hosts are compared whole, so a subdomain needs its own entry. A missing setting reads as an
    // empty string and is skipped.
    if (!allowed.isEmpty() && (allowed.compare(host, Qt::CaseInsensitive) == 0 ||
                               allowed.compare(hostAndPort, Qt::CaseInsensitive) == 0)) {
      return true;
    }
  }
  return false;
}

// Other sites' addresses come back unchanged, so the token does not leave the service. With token
// T, a query ending in "?x=1" becomes "?x=1&access_token=T&fromapp=1".
QString KRWebBridge::addressWithToken(const QString& address, const QString& token) {
  if (token.isEmpty() || address.isEmpty() || !isServiceAddress(address)) {
    return address;
  }
  // Encoding keeps a token holding "&" or "=" from splitting the query: "a&b" is sent as "a%26b".
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(token));
  if (!address.contains(QLatin1Char('?'))) {
    return address + QStringLiteral("?access_token=%1&fromapp=1").arg(encoded);
  }
  // A query that already names a token is kept, so calling this twice does not add a second one.
  if (address.contains(QLatin1String("access_token"))) {
    return address;
  }
  return address + QStringLiteral("&access_token=%1&fromapp=1").arg(encoded);
}

// True means the address is no bridge call and is the caller's to deal with. False means it was a
// bridge call and is used up, whether it ran, was refused or could not be read.
bool KRWebBridge::processURL(const QString& address, const QString& pageAddress) {
  const QString prefix = QString::fromLatin1(kScheme);
  if (!address.toLower().startsWith(prefix)) {
    return true;
  }
  // The page that makes the call is what counts here, not the address being opened, which the page
  // can write as it likes.
  if (!isServiceAddress(pageAddress)) {
    // Another site's page never acts for the user; its arguments are not written down.
    KRLOG(2, "Web", "bridge call refused: the page is not on a service host");
    return false;
  }
  // The scheme was matched on a lower-case copy; the payload is cut from the original, since
  // callback names and arguments depend on case.
  const QString text = QUrl::fromPercentEncoding(address.mid(prefix.size()).toUtf8());
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    KRLOG(2, "Web", "Error parsing JSON for the url %1", text);
    return false;
  }
  const QJsonObject envelope = document.object();
  if (!envelope.value(QLatin1String("call")).isString()) {
    KRLOG(2, "Web", "Missing function name");
    return false;
  }
  const QString success = envelope.value(QLatin1String("success")).toString();
  const QString failure = envelope.value(QLatin1String("failure")).toString();
  std::optional<QJsonObject> args;
  const QJsonValue rawArgs = envelope.value(QLatin1String("args"));
  // Arguments may be an object or a string holding one as JSON: {"text":"hi"} and
  // "{\"text\":\"hi\"}" are read alike. Text that is not a JSON object stops the call; absent
  // arguments or another type let it go on without any.
  if (rawArgs.isObject()) {
    args = rawArgs.toObject();
  } else if (rawArgs.isString()) {
    const QJsonDocument inner = QJsonDocument::fromJson(rawArgs.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !inner.isObject()) {
      KRLOG(2, "Web", "Error parsing JSON for the url %1", text);
      return false;
    }
    args = inner.object();
  }
  callNativeFunction(envelope.value(QLatin1String("call")).toString(), args, success, failure);
  return false;
}

void KRWebBridge::callNativeFunction(const QString& name, const std::optional<QJsonObject>& args,
                                     const QString& success, const QString& failure) {
  // Handlers get an empty object when no arguments came, so they test single values and not the
  // object.
  const QJsonObject a = args.value_or(QJsonObject());
  const auto is = [&name](const char* candidate) { return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0; };
  if (is("callShareToSNS")) {
    share(a, success, failure, true);
  } else if (is("callShareToSNSPlatform")) {
    share(a, success, failure, false);
  } else if (is("createNote")) {
    createNote(a, success);
  } else if (is("callActivateEmail")) {
    // The hooks are optional: without one the call does nothing and the page is not told.
    if (hooks_.openAccountActivation) hooks_.openAccountActivation();
  } else if (is("scanQRCode")) {
    if (hooks_.openQRScanner) hooks_.openQRScanner();
  } else if (is("uploadPictures")) {
    uploadPictures(a, success, failure);
  } else if (is("copyText")) {
    copyText(a, success);
  } else if (is("callDeviceInfo")) {
    deviceInfo(success);
  } else if (is("goToPay")) {
    pay(a, success, failure);
  } else {
    callErrorCallback(failure, QStringLiteral("Cannot process function %1. Function not found").arg(name));
  }
}

void KRWebBridge::callSuccessCallback(const QString& name, const QJsonValue& value) {
  if (name.isEmpty()) {
    return;
  }
  // An object is sent as it is and anything else is wrapped, so "ok" reaches the page as
  // {"result":"ok"}.
  callJSFunction(name, value.isObject() ? value.toObject() : QJsonObject{{QStringLiteral("result"), value}});
}

// A page that named no failure callback hears nothing, so the message goes to the log instead.
void KRWebBridge::callErrorCallback(const QString& name, const QString& message) {
  if (name.isEmpty()) {
    KRLOG(2, "Web", "%1", message);
    return;
  }
  callJSFunction(name, message.isEmpty() ? QJsonObject() : QJsonObject{{QStringLiteral("error"), message}});
}

void KRWebBridge::callJSFunction(const QString& name, const QJsonObject& answer) {
  const auto script = answerScript(name, answer);
  if (!script) {
    KRLOG(2, "Web", "answer not sent: the callback name is no plain identifier");
    return;
  }
  if (evaluate_) evaluate_(*script);
}

// Builds the call as source text, with the answer as a single-quoted string the page parses as
// JSON. For the name f and the value "it's" under the key "a" the script is f('{"a":"it\'s"}');
std::optional<QString> KRWebBridge::answerScript(const QString& name, const QJsonObject& answer) {
  // The name comes from the page and goes into the script unquoted, so it must be a plain
  // identifier or a dotted path: "app.onDone" passes, "f(1)" does not.
  static const QRegularExpression identifier(QRegularExpression::anchoredPattern(
      QStringLiteral("[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*")));
  if (!identifier.match(name).hasMatch()) {
    return std::nullopt;
  }
  // The page receives the JSON text exactly: everything that could end the string or the script is escaped.
  const QString json = compactJSON(answer);
  QString escaped;
  escaped.reserve(json.size() + 16);
  for (qsizetype i = 0; i < json.size(); ++i) {
    const QChar c = json.at(i);
    switch (c.unicode()) {
      // JSON's own escapes must survive the script's string: the two characters \n are sent as
      // \\n, which the script reads back as \n for the JSON parser.
      case '\\': escaped += QLatin1String("\\\\"); break;
      case '\'': escaped += QLatin1String("\\'"); break;
      case '\n': escaped += QLatin1String("\\n"); break;
      case '\r': escaped += QLatin1String("\\r"); break;
      case 0x2028: escaped += QLatin1String("\\u2028"); break;
      case 0x2029: escaped += QLatin1String("\\u2029"); break;
      case '<':
        // "</" becomes "<\/", which a script reads as the same text but which cannot close a
        // script element. The slash itself is added on the next turn of the loop.
        escaped += (i + 1 < json.size() && json.at(i + 1) == QLatin1Char('/')) ? QLatin1String("<\\") : QLatin1String("<");
        break;
      default: escaped += c;
    }
  }
  // Both places are filled in one call, so a "%1" or "%2" inside the answer stays as text.
  return QStringLiteral("%1('%2');").arg(name, escaped);
}

// Shares to a target the user picks when sheet is true, or else straight to the first platform
// named. Both ways end in shareTo, whose hook reports an empty string for success and an error
// text otherwise.
void KRWebBridge::share(const QJsonObject& args, const QString& success, const QString& failure, bool sheet) {
  QStringList names;
  const QJsonValue platform = args.value(QLatin1String("platform"));
  if (platform.isArray()) {
    for (const QJsonValue& v : platform.toArray()) names << v.toString();
  }
  std::weak_ptr<KRWebBridge> weak = weak_from_this();
  auto shareTo = [weak, args, success, failure](const QString& key) {
    auto self = weak.lock();
    if (!self || !self->hooks_.share) return;
    self->hooks_.share(key, args, [weak, success, failure](const QString& error) {
      auto bridge = weak.lock();
      if (!bridge) return;
      if (error.isEmpty()) {
        bridge->callSuccessCallback(success, QStringLiteral("ok"));
      } else {
        bridge->callErrorCallback(failure, error);
      }
    });
  };
  if (!sheet) {
    if (names.isEmpty()) return;
    const QString key = shareKeyOf(names.front());
    if (key.isEmpty()) {
      callErrorCallback(failure, QStringLiteral("error code:unknown platform"));
      return;
    }
    shareTo(key);
    return;
  }
  QStringList keys;
  // An array from the page limits and orders the choices, and unknown names in it are dropped.
  // Without an array the default names are offered.
  for (const QString& name : platform.isArray() ? names : webPlatformNames()) {
    const QString key = shareKeyOf(name);
    if (!key.isEmpty()) keys << key;
  }
  if (!hooks_.chooseShareTarget) return;
  // No key means no target was chosen: nothing is shared and neither callback runs.
  hooks_.chooseShareTarget(keys, [shareTo](std::optional<QString> key) {
    if (key) shareTo(*key);
  });
}

void KRWebBridge::createNote(const QJsonObject& args, const QString& success) {
  // An editable note is handed to the composer and the page gets no answer; otherwise the note is
  // posted at once.
  if (truthy(args.value(QLatin1String("editable")))) {
    if (hooks_.openNoteComposer) {
      hooks_.openNoteComposer(args.value(QLatin1String("text")).toString(), args.value(QLatin1String("title")).toString());
    }
    return;
  }
  if (!hooks_.postNote) return;
  std::weak_ptr<KRWebBridge> weak = weak_from_this();
  const QJsonValue echo = args.value(QLatin1String("echoMsg"));
  hooks_.postNote(args, [weak, echo, success](bool ok) {
    auto self = weak.lock();
    // The answer is passed as JSON text, not as an object, so the page gets
    // {"result":"{\"echoMsg\":...}"} and must parse the inner text itself. A failed post is not
    // answered.
    if (self && ok) self->callSuccessCallback(success, compactJSON(QJsonObject{{QStringLiteral("echoMsg"), echo}}));
  });
}

void KRWebBridge::uploadPictures(const QJsonObject& args, const QString& success, const QString& failure) {
  // Kept until the pictures are picked. They describe the latest call, so uploadPicked copies them
  // before its uploads start and a later call cannot change where those answers go.
  pictureSuccess_ = success;
  pictureError_ = failure;
  pictureArgs_ = args;
  const auto minCount = integerOf(args.value(QLatin1String("minCnt")));
  const auto maxCount = integerOf(args.value(QLatin1String("maxCnt")));
  // Cropping needs the forceCut key, whatever its value, and both counts equal to 1.
  const bool crop = args.contains(QLatin1String("forceCut")) && minCount == 1 && maxCount == 1;
  if (!hooks_.pickPictures) return;
  std::weak_ptr<KRWebBridge> weak = weak_from_this();
  // A missing or unreadable maxCnt is passed on as 0.
  hooks_.pickPictures(crop ? 1 : maxCount.value_or(0), crop,
                      [weak, crop](std::optional<std::vector<QByteArray>> pictures) {
                        auto self = weak.lock();
                        if (self && pictures && !pictures->empty()) self->uploadPicked(*pictures, crop);
                      });
}

void KRWebBridge::uploadPicked(const std::vector<QByteArray>& pictures, bool crop) {
  // One answer per call: the error at the first failure, or success once every picture is stored, in order.
  struct Batch {
    std::vector<QString> keys;
    std::size_t stored = 0;
    bool answered = false;
    QString success;
    QString failure;
    QJsonValue echo;
  };
  auto batch = std::make_shared<Batch>();
  // One slot for each picture keeps the picked order whatever order the uploads finish in; an
  // empty slot means not stored yet.
  batch->keys.resize(pictures.size());
  batch->success = pictureSuccess_;
  batch->failure = pictureError_;
  batch->echo = pictureArgs_.value(QLatin1String("echoMsg"));
  const QString downloadHost = KRCloudStoreUtils::downloadHostForBucket(KRUploader::kDefaultBucket);
  std::weak_ptr<KRWebBridge> weak = weak_from_this();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const QString key = Tools::getKRResourceNameWith(KRResourceFileKindImage, static_cast<int>(i) + 1);
    auto uploader = KRUploader::uplaodData(pictures[i], key, kUploadDataType);
    uploader->startWithProgress(
        {},
        [weak, batch, i, crop, downloadHost](const QString& storedKey) {
          auto self = weak.lock();
          // A result after a failure, or a second one for the same picture, is ignored; counting
          // it twice would answer too early.
          if (!self || batch->answered || !batch->keys[i].isEmpty()) return;
          batch->keys[i] = storedKey;
          // If the second of two pictures finishes first, the count is 1 and the answer waits; the
          // first one brings it to 2 and the answer goes out.
          if (++batch->stored < batch->keys.size()) return;
          batch->answered = true;
          QJsonArray urls;
          for (const QString& k : batch->keys) {
            // Each picture adds two entries, its address and then "success", so two pictures give
            // a list of four. A cropped picture is given by its stored key alone.
            urls.append(crop ? k : QStringLiteral("http://%1/%2").arg(downloadHost, k));
            urls.append(QStringLiteral("success"));
          }
          self->callSuccessCallback(batch->success,
                                    compactJSON(QJsonObject{{QStringLiteral("urls"), urls}, {QStringLiteral("echoMsg"), batch->echo}}));
        },
        [weak, batch](const fnd::Error&, bool* handled) {
          if (handled != nullptr) *handled = true;
          auto self = weak.lock();
          if (!self || batch->answered) return;
          // Set before answering, so the other uploads of the batch may still end but their
          // results are dropped.
          batch->answered = true;
          self->callErrorCallback(batch->failure,
                                  compactJSON(QJsonObject{{QStringLiteral("echoMsg"), batch->echo},
                                                          {QStringLiteral("errMsg"), QString()},
                                                          {QStringLiteral("errCode"), 1}}));
        });
  }
}

void KRWebBridge::copyText(const QJsonObject& args, const QString& success) {
  const QJsonValue text = args.value(QLatin1String("text"));
  // Without a text the pasteboard keeps its content and the page gets no answer.
  if (text.isUndefined() || text.isNull()) {
    return;
  }
  // A number is copied as its text, 42 as "42".
  fnd::Pasteboard::generalPasteboard()->setString(text.isString() ? text.toString() : text.toVariant().toString());
  callSuccessCallback(success, QJsonObject{{QStringLiteral("echoMsg"), args.value(QLatin1String("echoMsg"))}});
}

void KRWebBridge::deviceInfo(const QString& success) {
  // Pages see two network types: anything that is not Wi-Fi, no connection included, is reported
  // as "3G".
  const bool wifi = net::Reachability::currentReachabilityStatus() == net::NetworkStatus::ReachableViaWiFi;
  callSuccessCallback(success, QJsonObject{{QStringLiteral("deviceType"), fnd::Device::modelIdentifier()},
                                           {QStringLiteral("networkType"), wifi ? QStringLiteral("WIFI") : QStringLiteral("3G")},
                                           {QStringLiteral("osVersion"), fnd::Device::systemVersion()}});
}

void KRWebBridge::pay(const QJsonObject& args, const QString& success, const QString& failure) {
  std::weak_ptr<KRWebBridge> weak = weak_from_this();
  clients::PaymentClient::shared().createPayment(
      args.value(QLatin1String("data")), QString::fromLatin1(kPaymentScheme),
      [weak, success, failure](const QString& result, const std::optional<fnd::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        // The result text alone decides success. Without an error object the page gets code 0 and
        // the raw result as the message.
        if (result == clients::kPaymentResultSuccess) {
          self->callSuccessCallback(success, QStringLiteral("ok"));
          return;
        }
        self->callErrorCallback(failure, QStringLiteral("PaymentClient code=%1 msg=%2")
                                             .arg(error ? error->code : 0)
                                             .arg(error ? error->localizedDescription() : result));
      });
}
