#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Button;
class Label;
class TextField;
class MessageComposeViewController;

// The platform's values.
enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposeViewControllerDelegate {
 public:
  virtual ~MessageComposeViewControllerDelegate() = default;
  // The composer does not leave by itself: the delegate dismisses it.
  virtual void didFinishWithResult(MessageComposeViewController& controller, MessageComposeResult result) = 0;
};

// The system's text-message composer. This machine sends no text messages: whether the device can send them
// (it can, unless scripted otherwise), and what the user does once the composer is on screen, are scripted;
// every finished message is recorded. The composer shows its recipients, which the user types (numbers
// separated by commas, semicolons or blanks), and its body, with a cancel and a send button titled as a
// Chinese phone titles them. Send is enabled only while there is a recipient. Cancel finishes with Cancelled;
// send finishes with the scripted send outcome (Sent unless told otherwise). A queued answer finishes the next
// composer that appears, on the main loop, as if the user had typed and tapped. Main thread only.
class MessageComposeViewController final : public ViewController {
 public:
  using Ptr = std::shared_ptr<MessageComposeViewController>;

  struct Record {
    QStringList recipients;
    QString body;
    MessageComposeResult result = MessageComposeResult::Cancelled;
  };

  [[nodiscard]] static bool canSendText();

  MessageComposeViewController() = default;

  [[nodiscard]] const QString& body() const { return body_; }
  void setBody(const QString& body);
  // What the recipients line holds now.
  [[nodiscard]] QStringList recipients() const;
  void setRecipients(const QStringList& recipients);
  [[nodiscard]] std::shared_ptr<MessageComposeViewControllerDelegate> messageComposeDelegate() const {
    return delegate_.lock();
  }
  void setMessageComposeDelegate(std::weak_ptr<MessageComposeViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void loadView() override;
  void viewDidAppear(bool animated) override;

  [[nodiscard]] const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }
  [[nodiscard]] const std::shared_ptr<Button>& sendButton() const { return sendButton_; }
  [[nodiscard]] const std::shared_ptr<Label>& bodyLabel() const { return bodyLabel_; }
  [[nodiscard]] const std::shared_ptr<TextField>& recipientsField() const { return recipientsField_; }
  // The user's choice; a composer answers once.
  void finishWithResult(MessageComposeResult result);
  [[nodiscard]] bool isFinished() const { return finished_; }

  // Script.
  static void setCanSendText(bool can);
  // What a tap on send gives.
  static void setSendOutcome(MessageComposeResult result);
  static void queueAnswer(MessageComposeResult result);
  static void resetForTests();
  // Every composer that finished, oldest first.
  [[nodiscard]] static const std::vector<Record>& records();

 private:
  void refreshLabels();
  void refreshSendButton();

  QString body_;
  QStringList recipients_;
  std::weak_ptr<MessageComposeViewControllerDelegate> delegate_;
  std::shared_ptr<Button> cancelButton_;
  std::shared_ptr<Button> sendButton_;
  std::shared_ptr<Label> recipientsLabel_;
  std::shared_ptr<TextField> recipientsField_;
  std::shared_ptr<Label> bodyLabel_;
  bool finished_ = false;
  bool answeredQueue_ = false;
};

}  // namespace ui
