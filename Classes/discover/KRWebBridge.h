#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The script bridge of the in-app browser. A page of the service opens "norvurl://" followed by the
// percent-escaped JSON envelope {"call", "args", "success", "failure"}; the bridge runs the named function and
// answers through the page's callbacks. Only pages on the service's own hosts are heard, answers reach the
// page as JSON values inside an escaped script string, and callback names must be plain (dotted) identifiers.
class KRWebBridge final : public std::enable_shared_from_this<KRWebBridge> {
 public:
  // What the bridge opens on screen; the browser installs these. A missing hook leaves its call unanswered.
  struct Hooks {
    // The share sheet titled "分享" with these share-sheet keys; the picked key, or nothing when closed.
    std::function<void(const QStringList& keys, std::function<void(std::optional<QString> key)>)> chooseShareTarget;
    // Shares to one platform of the social client; an empty error is success.
    std::function<void(const QString& key, const QJsonObject& args, std::function<void(QString error)>)> share;
    std::function<void(const QString& text, const QString& title)> openNoteComposer;
    // Posts a ready note; true on success with the service's reply.
    std::function<void(const QJsonObject& args, std::function<void(bool ok)>)> postNote;
    std::function<void()> openAccountActivation;
    std::function<void()> openQRScanner;
    // The album picker; the picked pictures' bytes in order, or nothing when cancelled. With crop, one square.
    std::function<void(int maxCount, bool crop, std::function<void(std::optional<std::vector<QByteArray>>)>)>
        pickPictures;
  };

  using Evaluator = std::function<void(const QString& script)>;

  static constexpr const char* kScheme = "norvurl://";
  static constexpr int kUploadDataType = 1;

  explicit KRWebBridge(Evaluator evaluate);

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // Service hosts: the couple service's legal hosts, the configured web hosts ("couple_service" "web_hosts")
  // and the settings' web host. Compared without case, with or without the port.
  [[nodiscard]] static bool isServiceAddress(const QString& address);
  // The account token, percent-encoded, on service addresses only; others and a signed-out phone unchanged.
  [[nodiscard]] static QString addressWithToken(const QString& address, const QString& token);

  // True to load the address; a bridge address is never loaded, and is run only for a page on a service host.
  bool processURL(const QString& address, const QString& pageAddress);
  void callNativeFunction(const QString& name, const std::optional<QJsonObject>& args, const QString& success,
                          const QString& failure);

  void callSuccessCallback(const QString& name, const QJsonValue& value);
  void callErrorCallback(const QString& name, const QString& message);
  void callJSFunction(const QString& name, const QJsonObject& answer);
  // The script that hands `answer` to the callback, or nothing for a name that is no plain identifier.
  [[nodiscard]] static std::optional<QString> answerScript(const QString& name, const QJsonObject& answer);

  // The last "uploadPictures" call's callbacks and arguments.
  [[nodiscard]] const QString& pictureSuccessCallback() const { return pictureSuccess_; }
  [[nodiscard]] const QString& pictureErrorCallback() const { return pictureError_; }
  [[nodiscard]] const QJsonObject& pictureArgs() const { return pictureArgs_; }

  static const QStringList& webPlatformNames();

 private:
  void share(const QJsonObject& args, const QString& success, const QString& failure, bool sheet);
  void createNote(const QJsonObject& args, const QString& success);
  void uploadPictures(const QJsonObject& args, const QString& success, const QString& failure);
  void uploadPicked(const std::vector<QByteArray>& pictures, bool crop);
  void copyText(const QJsonObject& args, const QString& success);
  void deviceInfo(const QString& success);
  void pay(const QJsonObject& args, const QString& success, const QString& failure);

  Evaluator evaluate_;
  Hooks hooks_;
  QString pictureSuccess_;
  QString pictureError_;
  QJsonObject pictureArgs_;
};
