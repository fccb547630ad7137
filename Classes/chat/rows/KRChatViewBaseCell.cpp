#include "Classes/chat/rows/KRChatViewBaseCell.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"

#include <algorithm>
#include <array>

namespace {

// The ticked mark in the skin's main colour (the picture carries one colour of its own): each pixel keeps how
// near to white it is and its alpha, so the white tick and the smooth edge stay as drawn.
ui::Image::Ptr tickedImage() {
  const auto tick = ui::Image::named(QStringLiteral("chat_btn_messages_down"));
  const auto colour = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinMainTextColor"));
  if (!tick || !colour) return tick;
  const QColor to = colour->toQColor();
  static QRgb madeFor = 0;
  static ui::Image::Ptr made;
  if (made && madeFor == to.rgb()) return made;
  QImage bits = tick->uprightBitmap().convertToFormat(QImage::Format_ARGB32);
  const auto least = [](QRgb p) { return std::min({qRed(p), qGreen(p), qBlue(p)}); };
  // The picture's own colour: the commonest of its opaque pixels short of white.
  std::array<int, 255> counts{};
  for (int y = 0; y < bits.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(bits.constScanLine(y));
    for (int x = 0; x < bits.width(); ++x) {
      if (qAlpha(row[x]) == 255 && least(row[x]) < 255) ++counts[std::size_t(least(row[x]))];
    }
  }
  const int floor = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
  if (counts[std::size_t(floor)] == 0) return tick;
  for (int y = 0; y < bits.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(bits.scanLine(y));
    for (int x = 0; x < bits.width(); ++x) {
      const double white = std::clamp(double(least(row[x]) - floor) / (255 - floor), 0.0, 1.0);
      const auto mix = [white](int c) { return int(c + (255 - c) * white + 0.5); };
      row[x] = qRgba(mix(to.red()), mix(to.green()), mix(to.blue()), qAlpha(row[x]));
    }
  }
  made = ui::Image::make(std::move(bits), tick->scale());
  madeFor = to.rgb();
  return made;
}

}  // namespace

KRChatViewBaseCell::KRChatViewBaseCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

void KRChatViewBaseCell::build(const MessageModel& model) {
  // The table's own edit control never shows: the check image stands in for it.
  setEditingStyle(ui::TableViewCellEditingStyle::None);
  headImageView_ = std::make_shared<ui::ImageView>(ui::Rect{0, kHeadMargin, kHeadSide, kHeadSide});
  headImageView_->setBackgroundColor(ui::Color::clear());
  headImageView_->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  std::weak_ptr<KRChatViewBaseCell> weak = std::static_pointer_cast<KRChatViewBaseCell>(sharedView());
  tap->addTarget([weak](ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureRecognizerStateRecognized) return;
    if (auto self = weak.lock()) self->headImagePressed();
  });
  headImageView_->addGestureRecognizer(tap);
  contentView()->addSubview(headImageView_);
  setupSubviewsForMessageModel(model);
}

void KRChatViewBaseCell::setupSubviewsForMessageModel(const MessageModel& model) {
  const double x = model.isSender() ? frame().width() - kHeadSide - kHeadMargin : kHeadMargin;
  headImageView_->setFrame({x, kHeadMargin, kHeadSide, kHeadSide});
}

void KRChatViewBaseCell::setMessageModel(const std::shared_ptr<MessageModel>& model) {
  messageModel_ = model;
  if (!model) return;
  UIImageView_Progress::setImageWithURL(headImageView_, model->headImageURL(), ui::Image::named(model->defaulteHead()));
}

void KRChatViewBaseCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // In edit mode the rows step aside for the check image, as an editing row does: the partner's head and
  // bubble move right of it, the user's stay on the right.
  if (editingShown_) {
    const ui::Rect b = bounds();
    contentView()->setFrame(
        {kEditingIndent, 0, std::max(0.0, b.width() - kEditingIndent), b.height()});
  }
  const ui::Rect head = headImageView_->frame();
  const bool own = messageModel_ && messageModel_->isSender();
  const double x = own ? contentView()->bounds().width() - head.width() - kHeadMargin : kHeadMargin;
  headImageView_->setFrame({x, head.minY(), head.width(), head.height()});
}

void KRChatViewBaseCell::headImagePressed() {
  routerEventWithName(kRouterEventChatHeadImageTapEventName,
                      {{kRouterEventMessageKey, routerValueOfMessage(messageModel_)}});
}

void KRChatViewBaseCell::setEditing(bool editing, bool animated) {
  if (editing == editingShown_) return;
  editingShown_ = editing;
  ui::TableViewCell::setEditing(editing, animated);
  setNeedsLayout();
  if (animated) {
    ui::ViewAnimation::animateWithDuration(0.3, 0, ui::ViewAnimationOptionCurveEaseInOut,
                                           [this] { layoutIfNeeded(); });
  } else {
    layoutIfNeeded();
  }
  const double midY = frame().height() / 2;
  if (editing) {
    if (!checkImageView_) {
      checkImageView_ = std::make_shared<ui::ImageView>(ui::Image::named(QStringLiteral("chat_btn_messages_normal")));
      addSubview(checkImageView_);
    }
    setChecked(checked_);
    const double halfWidth = checkImageView_->frame().width() / 2;
    setCheckImageViewCenter({-halfWidth, midY}, 0, false);
    setCheckImageViewCenter({kCheckCenterX, midY}, 1, animated);
  } else {
    checked_ = false;
    if (checkImageView_) {
      setCheckImageViewCenter({-checkImageView_->frame().width() / 2, midY}, 0, animated);
    }
  }
}

void KRChatViewBaseCell::setCheckImageViewCenter(const ui::Point& center, double alpha, bool animated) {
  if (!checkImageView_) return;
  const auto view = checkImageView_;
  const auto apply = [view, center, alpha] {
    view->setCenter(center);
    view->setAlpha(alpha);
  };
  if (!animated) {
    apply();
    return;
  }
  ui::ViewAnimation::animateWithDuration(
      0.3, 0, ui::ViewAnimationOptionCurveEaseInOut | ui::ViewAnimationOptionBeginFromCurrentState, apply);
}

void KRChatViewBaseCell::setChecked(bool checked) {
  checked_ = checked;
  if (checkImageView_) {
    checkImageView_->setImage(checked ? tickedImage() : ui::Image::named(QStringLiteral("chat_btn_messages_normal")));
  }
}

QString KRChatViewBaseCell::cellIdentifierForMessageModel(const MessageModel& model) {
  QString id = QStringLiteral("MessageCell") + (model.isSender() ? QStringLiteral("Sender") : QStringLiteral("Receiver"));
  switch (model.type()) {
    case 1:
      switch (model.customType()) {
        case 1:
          return id + QStringLiteral("Expression");
        case 2:
          return id + QStringLiteral("Date");
        case 3:
          return id + QStringLiteral("System");
        default:
          return id + QStringLiteral("Text");
      }
    case 2:
      return id + QStringLiteral("Image");
    case 3:
      return id + QStringLiteral("Video");
    case 4:
      return id + QStringLiteral("Location");
    case 5:
      return id + QStringLiteral("Audio");
    default:
      return id;
  }
}
