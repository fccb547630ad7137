/*
 * Fills a view once with head images and bubbles for a note's saved messages. The first non-empty
 * frame starts the drawing, which walks the note's resources, turns each usable message into a
 * model and stacks the rows from the top. The note and the hosting card are held weakly and have
 * to be set before that frame, because later frames draw nothing again.
 */
#include "Classes/chat/KRChatRecordView.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/rows/KRChatAudioBubbleView.h"
#include "Classes/chat/rows/KRChatExpressionBubbleView.h"
#include "Classes/chat/rows/KRChatImageBubbleView.h"
#include "Classes/chat/rows/KRChatLocationBubbleView.h"
#include "Classes/chat/rows/KRChatTextBubbleView.h"
#include "Classes/chat/rows/KRChatVideoBubbleView.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"

namespace {

constexpr double kHead = 40;
constexpr double kSide = 10;

// Saved chats keep the body's own type: 1 text, 2 picture, 3 video, 4 place, 5 voice, 6 sticker; the rest (a date
// invitation, whose buttons answer only in the chat) show no bubble.
KRChatBaseBubbleView::Ptr bubbleForSavedType(const QJsonValue& type) {
  // The type may be a number or a numeric string. A missing or unreadable one turns into 0 and so
  // ends in the default case.
  switch (type.isString() ? type.toString().toInt() : type.toInt()) {
    case 1:
      return KRChatTextBubbleView::create();
    case 2:
      return KRChatImageBubbleView::create();
    case 3:
      return KRChatVideoBubbleView::create();
    case 4:
      return KRChatLocationBubbleView::create();
    case 5:
      return KRChatAudioBubbleView::create();
    case 6:
      return KRChatExpressionBubbleView::create();
    default:
      return nullptr;
  }
}

// Ids come as strings or as numbers; both become text so they compare equal. One that cannot be
// converted becomes an empty string, which drawMessages does not match with anybody.
QString textOf(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  return NSString_Extension::decimalID(v).value_or(QString());
}

}  // namespace

KRChatRecordView::Ptr KRChatRecordView::create() {
  Ptr view(new KRChatRecordView());
  if (auto colour = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor"))) {
    view->setBackgroundColor(*colour);
  }
  view->layer()->setCornerRadius(5);
  view->setClipsToBounds(true);
  return view;
}

void KRChatRecordView::setFrame(const ui::Rect& frame) {
  ui::View::setFrame(frame);
  if (frame.isEmpty() || isDrawed_) return;
  drawMessages();
  isDrawed_ = true;
}

void KRChatRecordView::drawMessages() {
  const auto note = note_.lock();
  if (!note) return;
  const auto info = KRUserInfo::shareInfo();
  const QString owner = textOf(note->owner_user_id());
  const QString me = MessageModelManager::ownUserId();
  const bool userIsMale = info && info->gender() == 1;
  const auto skin = KRSkinManager::shareInstance();
  const auto cell = cell_.lock();
  const double w = bounds().width();
  double y = 0;
  std::size_t drawn = 0;
  for (const auto& resource : note->resource()) {
    // The limit counts rows drawn, not resources visited: if the second of seven entries is
    // skipped, entries 1, 3, 4, 5 and 6 are drawn.
    if (drawn == kDrawnMessages) break;
    const auto saved = std::dynamic_pointer_cast<KRRestChatMessage>(resource);
    if (!saved) continue;
    const auto message = saved->toIMMessage();
    // Rows the card layout leaves out are left out here too, so both stay the same height.
    if (!message) continue;
    ++drawn;
    const auto model = MessageModelManager::modelWithMessage(*message);
    const QString from = textOf(saved->from());
    // The side follows the note's owner, while the portrait below follows the user's own id, so
    // the two can differ: on a note the partner owns, the partner's rows are on the right.
    const bool right = !owner.isEmpty() && from == owner;
    model->setIsSender(right);
    model->setIsShowInFeed(true);
    const bool mine = !me.isEmpty() && from == me;
    const auto& person = info ? (mine ? info->me() : info->other()) : nullptr;
    const std::optional<QUrl> head = person && person->avatar() ? person->avatar()->getURL() : std::nullopt;
    // Equal flags mean a boy: a male user's own row (true, true) or the partner's row of a user
    // who is not male (false, false).
    const bool boy = userIsMale == mine;
    const auto placeholder =
        skin->imageWithKey(boy ? QStringLiteral("kCommonBoyDefaultHeadImage") : QStringLiteral("kCommonGirlDefaultHeadImage"));
    auto headView = std::make_shared<ui::ImageView>(ui::Rect{right ? w - kHead - kSide : kSide, y + 10, kHead, kHead});
    headView->layer()->setCornerRadius(kHead / 2);
    headView->setClipsToBounds(true);
    addSubview(headView);
    UIImageView_Progress::setImageWithURL(headView, head, placeholder);
    if (cell) model->setIndexPath(ui::IndexPath::indexPathForRow(cell->row(), cell->section()));
    if (auto bubble = bubbleForSavedType(saved->body() ? saved->body()->type() : QJsonValue())) {
      bubble->setModel(model);
      bubble->sizeToFit();
      const ui::Size size = bubble->frame().size;
      // A bubble on the right is placed by its right edge, 50 points in for the head and its
      // margin: in a view 300 wide, a bubble of 120 starts at 130. The qualified call runs the
      // base view's setFrame even if the bubble class has its own.
      bubble->ui::View::setFrame({right ? w - 50 - size.width : 50, y + 10, size.width, size.height});
      addSubview(bubble);
    }
    // The row takes its height even when no bubble was made, so the rows below keep their places.
    y += KRChatViewCell::heightForRowAtIndexPath(*model);
  }
}
