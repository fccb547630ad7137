#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;

// Hands links to a running instance: `korrin --open URL` connects to the local socket of the instance that
// owns the same data folder and writes the link; the instance checks it again and routes it. The socket is the
// user's alone, and each side refuses anything but a short, well-formed link of a scheme the program routes.
// A plain Unix socket driven by the main loop: the relay listens from the start, and Qt's network library would
// be loaded for it before the first frame.
class LinkRelay final {
 public:
  // The application's own scheme (inbound links such as "create"), then the in-app link schemes.
  static inline const QString kAppScheme = QStringLiteral("vuvirazeruded");
  static constexpr int kMaxLinkBytes = 2048;

  enum class SendResult { Routed, Refused, NoInstance };

  // The link when it may be routed: UTF-8 text of at most kMaxLinkBytes, no control characters, a strictly
  // valid URL with a host, and a scheme the program routes.
  [[nodiscard]] static std::optional<QUrl> checkedLink(const QString& text);
  // Where the instance of a data folder listens: under XDG_RUNTIME_DIR when there is one, else in the folder.
  [[nodiscard]] static QString socketPathFor(const QString& dataFolder);

  // Client side: sends the link and waits for the instance's answer. `timeoutMs` bounds the connection and the
  // sending; the answer may take `answerTimeoutMs`, as the instance answers once it routed the link, and the first
  // page it opens starts the web engine.
  [[nodiscard]] static SendResult send(const QString& socketPath, const QUrl& link, int timeoutMs = 3000,
                                       int answerTimeoutMs = 30000);

  // Server side: links that pass the check go to the handler on the main thread; it answers whether the link
  // was taken. False when another instance already listens there or the socket cannot be made.
  using Handler = std::function<bool(const QUrl& link)>;
  bool listen(const QString& socketPath, Handler handler);
  void close();
  LinkRelay();
  LinkRelay(const LinkRelay&) = delete;
  LinkRelay& operator=(const LinkRelay&) = delete;
  ~LinkRelay();

 private:
  struct Caller;
  void accept();
  void read(int fd);
  void drop(int fd);

  int listener_ = -1;
  QString path_;
  std::unique_ptr<QSocketNotifier> listening_;
  std::map<int, std::unique_ptr<Caller>> callers_;
  Handler handler_;
};
