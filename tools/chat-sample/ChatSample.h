/*
 * Makes chat message models by hand and shows them in the chat's own cells, stacked in a plain
 * scroll view with no table or connection behind it. conversation() builds the rows through
 * message(), text() and invitation(); conversationView() asks the cell classes for heights and
 * places one cell per row; ChatSampleScreen puts the result above the input bar. signInCouple
 * fills the shared user info with the ids that message() uses as senders. The screen does not call
 * it, so the caller has to.
 */
#pragma once

// A conversation of every bubble kind, for the chat sample program and the chat views benchmark: time rows,
// local tips, texts with links and emoticons on both sides, a failed and a sending message, pictures, a video,
// voice (one playing), a location, a sticker and invitations in three states, above the chat's input bar.

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatTextCell.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Libraries/input-bar/UIInputToolbar.h"
#include "Platform/Clients/IM/IMMessage.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/Screen.h"

#include <QJsonObject>

#include <memory>
#include <vector>

namespace chatsample {

// The model decides: when it is set the text is ignored, and when it is null the text is the row.
struct Row {
  std::shared_ptr<MessageModel> model;  // or a string row
  QString text;
};

inline void signInCouple() {
  auto info = KRUserInfo::shareInfo();
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 501}, {"gender", 1}}));
  info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 502}, {"gender", 2}}));
}

// The ellipse is wider than the picture and centred on its bottom edge, so only its upper half
// shows, as a hill. At 250 by 188 it starts at x = -50 and y = 103.4 and is 350 wide. Scale 1
// makes points equal pixels.
inline ui::Image::Ptr photo(double w, double h, const ui::Color& sky, const ui::Color& hill) {
  ui::ImageContext ctx({w, h}, true, 1);
  ctx.context().setFillColor(sky);
  ctx.context().fillRect({0, 0, w, h});
  ctx.context().setFillColor(hill);
  ctx.context().fillEllipseInRect({-w * 0.2, h * 0.55, w * 1.4, h * 0.9});
  return ctx.image();
}

// Common base of the rows with a model. It starts with status 2, which text() may replace; the IM
// message inside stays Delivered whatever that status is.
inline std::shared_ptr<MessageModel> message(int type, bool own, int custom = 0) {
  auto m = std::make_shared<MessageModel>();
  m->setType(type);
  m->setCustomType(custom);
  m->setIsSender(own);
  m->setStatus(2);
  auto im = std::make_shared<clients::IMMessage>();
  im->setFrom(own ? QStringLiteral("501") : QStringLiteral("502"));
  im->setDeliveryState(clients::IMDeliveryState::Delivered);
  m->setMessage(im);
  return m;
}

inline std::shared_ptr<MessageModel> text(const QString& content, bool own, int status = 2) {
  auto m = message(1, own);
  m->setContent(content);
  m->setStatus(status);
  return m;
}

// An invitation shares type 1 with plain texts and differs by custom type 2 and the dating
// attached to it. The status goes to the dating, not to the message, which keeps its 2.
inline std::shared_ptr<MessageModel> invitation(int status, bool own) {
  auto m = message(1, own, 2);
  auto dating = std::make_shared<DatingModel>();
  dating->setStatus(status);
  dating->setTheme(QJsonValue(QStringLiteral("1,3")));
  dating->setAddress(QJsonValue(QString::fromUtf8("湖边的小咖啡馆, 靠窗的位置")));
  dating->setDating_time(QJsonValue(1765600000.0));
  dating->setRemark(QJsonValue(QString::fromUtf8("带上相机")));
  m->setDating(dating);
  return m;
}

inline std::vector<Row> conversation() {
  std::vector<Row> rows;
  // The "#time#" prefix is passed on as it is: the text cell receives it both when measuring and
  // when showing the row.
  rows.push_back({nullptr, QStringLiteral("#time#12月13日 09:30")});
  rows.push_back({text(QString::fromUtf8("早安[/微笑] 今天去 http://korrin.example/plan 看看?"), false), {}});
  rows.push_back({text(QString::fromUtf8("好呀, 下午三点见"), true), {}});
  rows.push_back({text(QString::fromUtf8("这条没发出去"), true, 3), {}});
  rows.push_back({text(QString::fromUtf8("正在发送..."), true, 1), {}});
  auto wide = message(2, true);
  // The message's size is that of the full picture; the image is the same shape made smaller: 300
  // × 250 / 400 = 187.5, rounded to 188.
  wide->setSize({400, 300});
  // Pictures arrive as the store's thumbnails, 250 pixels wide.
  wide->setImage(photo(250, 188, ui::Color::fromHex(0x8FD3FF), ui::Color::fromHex(0x4CAF50)));
  rows.push_back({wide, {}});
  auto tall = message(2, false);
  tall->setSize({300, 400});
  tall->setThumbnailImage(photo(188, 250, ui::Color::fromHex(0xFFC38F), ui::Color::fromHex(0x795548)));
  rows.push_back({tall, {}});
  auto video = message(3, false);
  video->setSize({480, 480});
  video->setThumbnailImage(photo(250, 250, ui::Color::fromHex(0x303F9F), ui::Color::fromHex(0x9FA8DA)));
  rows.push_back({video, {}});
  auto voice = message(5, true);
  voice->setTime(8);
  rows.push_back({voice, {}});
  auto heard = message(5, false);
  heard->setTime(24);
  heard->setIsPlaying(true);
  rows.push_back({heard, {}});
  auto unheard = message(5, false);
  unheard->setTime(2);
  rows.push_back({unheard, {}});
  auto place = message(4, false);
  place->setAddress(QString::fromUtf8("湖滨路 18 号"));
  rows.push_back({place, {}});
  auto sticker = message(1, false, 1);
  rows.push_back({sticker, {}});
  rows.push_back({nullptr, QString::fromUtf8("对方已读")});
  // Status 1 appears on both sides, sent and received; 2 is received and 3 is sent.
  rows.push_back({invitation(1, true), {}});
  rows.push_back({invitation(1, false), {}});
  rows.push_back({invitation(2, false), {}});
  rows.push_back({invitation(3, true), {}});
  return rows;
}

// The rows stacked in a scroll view of the width, as the chat list shows them.
inline std::shared_ptr<ui::ScrollView> conversationView(const ui::Rect& frame, const std::vector<Row>& rows) {
  auto scroll = std::make_shared<ui::ScrollView>(frame);
  scroll->setBackgroundColor(ui::Color::fromHex(0xF2F2F2));
  // The running top edge: rows 30 and 60 high land at 0 and 30 and leave 90 as the content height.
  // No rows leave 0.
  double y = 0;
  for (const Row& row : rows) {
    if (row.model) {
      const double h = KRChatViewCell::heightForRowAtIndexPath(*row.model);
      // Cells are made for all rows at once and not reused, so time and memory grow with the
      // conversation.
      auto cell = KRChatViewCell::create(*row.model, KRChatViewBaseCell::cellIdentifierForMessageModel(*row.model));
      cell->setFrame({0, y, frame.width(), h});
      cell->setMessageModel(row.model);
      cell->setSeparator(ui::TableViewCellSeparatorStyle::None, ui::Color::clear());
      scroll->addSubview(cell);
      y += h;
    } else {
      // Height and cell must get the same text, or the row would not fit what it shows.
      const double h = KRChatTextCell::heightForText(row.text);
      auto cell = KRChatTextCell::create();
      cell->setFrame({0, y, frame.width(), h});
      cell->setText(row.text);
      cell->setSeparator(ui::TableViewCellSeparatorStyle::None, ui::Color::clear());
      scroll->addSubview(cell);
      y += h;
    }
  }
  scroll->setContentSize({frame.width(), y});
  return scroll;
}

class ChatSampleScreen : public ui::ViewController {
 public:
  void viewDidLoad() override {
    const ui::Rect b = view()->bounds();
    view()->setBackgroundColor(ui::Color::fromHex(0xF2F2F2));
    // The 20 left free at the top is also taken off the height, so the list ends exactly where the
    // bar begins.
    list_ = conversationView({0, 20, b.width(), b.height() - 20 - UIInputToolbar::kBarHeight}, conversation());
    view()->addSubview(list_);
    bar_ = UIInputToolbar::create({0, b.height() - UIInputToolbar::kBarHeight, b.width(), UIInputToolbar::kBarHeight});
    bar_->textView()->setPlaceholder(QString::fromUtf8("亲爱的~"));
    bar_->setMoreButtonKeys({UIInputToolBarMorePictureKey, UIInputToolBarMoreCameraKey, UIInputToolBarMoreVideoKey,
                             UIInputToolBarMoreDateKey});
    bar_->setShowsEmotionSendButton(true);
    view()->addSubview(bar_);
  }
  // Null until viewDidLoad has run.
  [[nodiscard]] const std::shared_ptr<ui::ScrollView>& list() const { return list_; }

 private:
  std::shared_ptr<ui::ScrollView> list_;
  UIInputToolbar::Ptr bar_;
};

}  // namespace chatsample
