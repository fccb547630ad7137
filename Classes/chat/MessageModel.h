/*
 * Carries the values of one chat row as plain setters and getters, with no checks of its own.
 * Which of them are filled depends on the kind of message, so a default usually means that the
 * value does not apply.
 */
#pragma once

#include "Classes/Model/KRModel.h"
#include "Platform/UI/Geometry/Size.h"

#include <QString>

// The view model of one chat row, made once from a chat message. This holds what the row heights read; the chat
// screens add the rest.
class MessageModel final : public KRModel {
  // The field list is empty, so the private members below are not declared to the model macros.
  FND_MODEL(MessageModel, FND_NO_FIELDS)

  MessageModel() = default;

  [[nodiscard]] int type() const { return type_; }
  void setType(int type) { type_ = type; }
  [[nodiscard]] int customType() const { return customType_; }
  void setCustomType(int type) { customType_ = type; }
  [[nodiscard]] bool isSender() const { return isSender_; }
  void setIsSender(bool on) { isSender_ = on; }
  [[nodiscard]] const QString& messageId() const { return messageId_; }
  void setMessageId(const QString& id) { messageId_ = id; }
  [[nodiscard]] const QString& content() const { return content_; }
  void setContent(const QString& content) { content_ = content; }
  [[nodiscard]] const ui::Size& size() const { return size_; }
  void setSize(const ui::Size& size) { size_ = size; }
  [[nodiscard]] const QString& address() const { return address_; }
  void setAddress(const QString& address) { address_ = address; }
  [[nodiscard]] int time() const { return time_; }
  void setTime(int seconds) { time_ = seconds; }
  [[nodiscard]] const QString& systemMessage() const { return systemMessage_; }
  void setSystemMessage(const QString& text) { systemMessage_ = text; }
  [[nodiscard]] bool isShowInFeed() const { return isShowInFeed_; }
  void setIsShowInFeed(bool on) { isShowInFeed_ = on; }

 private:
  // The message body type as a number; it stays 0 when the message has no body.
  int type_ = 0;
  // The "type" of the message's ext, 0 when there is none.
  int customType_ = 0;
  bool isSender_ = false;
  QString messageId_;
  QString content_;
  ui::Size size_;
  QString address_;
  int time_ = 0;
  // Filled only for text messages whose custom type is 3.
  QString systemMessage_;
  bool isShowInFeed_ = false;
};
