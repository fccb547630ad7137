#pragma once

#include "Classes/Model/KRModel.h"
#include "Classes/Model/KRRestDating.h"
#include "Platform/Clients/IM/IMMessage.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Geometry/Size.h"
#include "Platform/UI/Lists/IndexPath.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#define ExpressionModel_FIELDS(F)                      \
  F(JSON, QJsonValue, package, setPackage, "package") \
  F(JSON, QJsonValue, name, setName, "name")          \
  F(JSON, QJsonValue, desc, setDesc, "desc")          \
  F(JSON, QJsonValue, url, setUrl, "url")             \
  F(JSON, QJsonValue, type, setType, "type")

// A sticker of a chat message: the "content" of its ext. Texts are texts or nil; "type" is the package's own
// value, a number or a text.
class ExpressionModel final : public KRModel {
  FND_MODEL(ExpressionModel, ExpressionModel_FIELDS)

  ExpressionModel() = default;
};

// A date invitation of a chat message: theme, dating_time, address and remark of the date plan, plus the
// invitation's status (1 pending, 2 accepted, 3 refused, 4 expired, 5 withdrawn; whatever a peer sent otherwise),
// and on a withdrawn one the partner's answer that came after the 取消 ("accept", "refuse" or "modify"; nil).
#define DatingModel_FIELDS(F)                     \
  F(INT, int, status, setStatus, "status")        \
  F(JSON, QJsonValue, lateAnswer, setLateAnswer, "lateAnswer")

class DatingModel final : public KRRestDating {
  FND_MODEL(DatingModel, DatingModel_FIELDS)

  DatingModel() = default;
  [[nodiscard]] std::optional<QString> description() const override;
};

// The view model of one chat row, made once from a chat message by MessageModelManager. Cells, bubbles and the
// chat screen read it and change its playing, played and selection state.
class MessageModel final : public KRModel {
  FND_MODEL(MessageModel, FND_NO_FIELDS)

  MessageModel() = default;

  [[nodiscard]] const ui::IndexPath& indexPath() const { return indexPath_; }
  void setIndexPath(const ui::IndexPath& path) { indexPath_ = path; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  void setSelected(bool on) { selected_ = on; }
  [[nodiscard]] int type() const { return type_; }
  void setType(int type) { type_ = type; }
  // 1 sending, 2 sent, 3 failed.
  [[nodiscard]] int status() const { return status_; }
  void setStatus(int status) { status_ = status; }
  [[nodiscard]] int customType() const { return customType_; }
  void setCustomType(int type) { customType_ = type; }
  [[nodiscard]] bool isSender() const { return isSender_; }
  void setIsSender(bool on) { isSender_ = on; }
  [[nodiscard]] bool isRead() const { return isRead_; }
  void setIsRead(bool on) { isRead_ = on; }
  [[nodiscard]] bool isChatGroup() const { return isChatGroup_; }
  void setIsChatGroup(bool on) { isChatGroup_ = on; }
  [[nodiscard]] const QString& messageId() const { return messageId_; }
  void setMessageId(const QString& id) { messageId_ = id; }
  [[nodiscard]] const std::optional<QUrl>& headImageURL() const { return headImageURL_; }
  void setHeadImageURL(const std::optional<QUrl>& url) { headImageURL_ = url; }
  [[nodiscard]] const QString& username() const { return username_; }
  void setUsername(const QString& name) { username_ = name; }
  [[nodiscard]] const QString& content() const { return content_; }
  void setContent(const QString& content) { content_ = content; }
  [[nodiscard]] const ui::Size& size() const { return size_; }
  void setSize(const ui::Size& size) { size_ = size; }
  [[nodiscard]] const ui::Size& thumbnailSize() const { return thumbnailSize_; }
  void setThumbnailSize(const ui::Size& size) { thumbnailSize_ = size; }
  [[nodiscard]] const std::optional<QUrl>& imageRemoteURL() const { return imageRemoteURL_; }
  void setImageRemoteURL(const std::optional<QUrl>& url) { imageRemoteURL_ = url; }
  [[nodiscard]] const ui::Image::Ptr& image() const { return image_; }
  void setImage(ui::Image::Ptr image) { image_ = std::move(image); }
  [[nodiscard]] const ui::Image::Ptr& thumbnailImage() const { return thumbnailImage_; }
  void setThumbnailImage(ui::Image::Ptr image) { thumbnailImage_ = std::move(image); }
  [[nodiscard]] const QString& localPath() const { return localPath_; }
  void setLocalPath(const QString& path) { localPath_ = path; }
  [[nodiscard]] const QString& remotePath() const { return remotePath_; }
  void setRemotePath(const QString& path) { remotePath_ = path; }
  // Voice duration in seconds.
  [[nodiscard]] int time() const { return time_; }
  void setTime(int seconds) { time_ = seconds; }
  [[nodiscard]] const std::shared_ptr<clients::IMVoiceMessageBody>& chatVoice() const { return chatVoice_; }
  void setChatVoice(std::shared_ptr<clients::IMVoiceMessageBody> voice) { chatVoice_ = std::move(voice); }
  [[nodiscard]] bool isPlaying() const { return isPlaying_; }
  void setIsPlaying(bool on) { isPlaying_ = on; }
  [[nodiscard]] bool isPlayed() const { return isPlayed_; }
  void setIsPlayed(bool on) { isPlayed_ = on; }
  [[nodiscard]] const QString& address() const { return address_; }
  void setAddress(const QString& address) { address_ = address; }
  [[nodiscard]] double latitude() const { return latitude_; }
  void setLatitude(double v) { latitude_ = v; }
  [[nodiscard]] double longitude() const { return longitude_; }
  void setLongitude(double v) { longitude_ = v; }
  [[nodiscard]] const std::shared_ptr<clients::IMMessageBody>& messageBody() const { return messageBody_; }
  void setMessageBody(std::shared_ptr<clients::IMMessageBody> body) { messageBody_ = std::move(body); }
  [[nodiscard]] const std::shared_ptr<clients::IMMessage>& message() const { return message_; }
  void setMessage(std::shared_ptr<clients::IMMessage> message) { message_ = std::move(message); }
  [[nodiscard]] const std::shared_ptr<ExpressionModel>& expression() const { return expression_; }
  void setExpression(std::shared_ptr<ExpressionModel> e) { expression_ = std::move(e); }
  [[nodiscard]] const std::shared_ptr<DatingModel>& dating() const { return dating_; }
  void setDating(std::shared_ptr<DatingModel> d) { dating_ = std::move(d); }
  [[nodiscard]] const QString& systemMessage() const { return systemMessage_; }
  void setSystemMessage(const QString& text) { systemMessage_ = text; }
  [[nodiscard]] bool isShowInFeed() const { return isShowInFeed_; }
  void setIsShowInFeed(bool on) { isShowInFeed_ = on; }

  // The placeholder head picture of the sender's gender.
  [[nodiscard]] QString defaulteHead() const;
  // 1 or 2: the user's own gender for an own message, the other one for the partner's.
  [[nodiscard]] int gender() const;
  // The message's ext "content" as it is (undefined without one).
  [[nodiscard]] QJsonValue systemContent() const;
  [[nodiscard]] std::optional<QString> briefMessageid() const;
  // Picture, video and voice rows have a file behind them.
  [[nodiscard]] bool hasFileData() const;

 private:
  ui::IndexPath indexPath_;
  bool selected_ = false;
  int type_ = 0;
  int status_ = 0;
  int customType_ = 0;
  bool isSender_ = false;
  bool isRead_ = false;
  bool isChatGroup_ = false;
  QString messageId_;
  std::optional<QUrl> headImageURL_;
  QString username_;
  QString content_;
  ui::Size size_;
  ui::Size thumbnailSize_;
  std::optional<QUrl> imageRemoteURL_;
  ui::Image::Ptr image_;
  ui::Image::Ptr thumbnailImage_;
  QString localPath_;
  QString remotePath_;
  int time_ = 0;
  std::shared_ptr<clients::IMVoiceMessageBody> chatVoice_;
  bool isPlaying_ = false;
  bool isPlayed_ = false;
  QString address_;
  double latitude_ = 0;
  double longitude_ = 0;
  std::shared_ptr<clients::IMMessageBody> messageBody_;
  std::shared_ptr<clients::IMMessage> message_;
  std::shared_ptr<ExpressionModel> expression_;
  std::shared_ptr<DatingModel> dating_;
  QString systemMessage_;
  bool isShowInFeed_ = false;
};
