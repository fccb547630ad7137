#pragma once

#include "Platform/UI/Controllers/CoveredInput.h"
#include "Platform/UI/Views/View.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ui {

class AlertView;

// Optional hooks of an alert's delegate.
class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void clickedButtonAtIndex(AlertView& alertView, int buttonIndex) {}
  virtual void didDismissWithButtonIndex(AlertView& alertView, int buttonIndex) {}
};

// A modal alert: title, message and buttons over a dimmed key window. The cancel button, when there is one,
// has index 0 and the other buttons follow in order. A button press (a tap, or a test's press by index) tells
// the delegate the index and takes the alert away. Alerts on screen can be listed, so tests can find and
// answer them.
class AlertView : public View {
 public:
  AlertView(QString title, QString message, const QString& cancelButtonTitle = {},
            const QStringList& otherButtonTitles = {});
  ~AlertView() override;

  [[nodiscard]] const QString& title() const { return title_; }
  [[nodiscard]] const QString& message() const { return message_; }
  void setMessage(const QString& message) { message_ = message; }
  int addButtonWithTitle(const QString& title);
  [[nodiscard]] int numberOfButtons() const { return int(buttons_.size()); }
  [[nodiscard]] QString buttonTitleAtIndex(int index) const;
  [[nodiscard]] int cancelButtonIndex() const { return cancelIndex_; }
  [[nodiscard]] int firstOtherButtonIndex() const;

  [[nodiscard]] std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // Something the alert keeps alive while it lives (a handler that serves as its delegate).
  void setAttachment(std::shared_ptr<void> attachment) { attachment_ = std::move(attachment); }
  [[nodiscard]] const std::shared_ptr<void>& attachment() const { return attachment_; }

  // Over the key window; nothing without one.
  void show();
  [[nodiscard]] bool isVisible() const { return superview() != nullptr; }
  // What a press of the button does: the delegate hears the index, the alert goes.
  void dismissWithClickedButtonIndex(int buttonIndex, bool animated = false);

  // Alerts on screen, oldest first.
  [[nodiscard]] static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

  void layoutSubviews() override;

 private:
  void build();

  QString title_;
  QString message_;
  QStringList buttons_;
  int cancelIndex_ = -1;
  std::weak_ptr<AlertViewDelegate> delegate_;
  std::shared_ptr<void> attachment_;
  View::Ptr box_;
  CoveredInput covered_;
};

}  // namespace ui
