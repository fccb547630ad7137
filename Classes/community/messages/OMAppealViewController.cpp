/*
 * Collects a typed reason and posts it as an appeal together with the parameters of the link that
 * opened the screen. forLink prepares those parameters and looks up the stored notice, viewDidLoad
 * builds the field and the button, and doneButtonClicked sends. On success the notice is marked in
 * memory and in the store, then the screen closes.
 */
#include "Classes/community/messages/OMAppealViewController.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/community/services/OMBird+Message.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Views/Screen.h"

QJsonObject OMAppealViewController::appealParameters(const QString& birdId, const QMap<QString, QString>& query) {
  // The whole query goes to the service, each value a form field of its own; the client's own fields (token,
  // device) are written over any the link carries, and the typed reason over a linked one.
  QJsonObject params;
  for (auto it = query.constBegin(); it != query.constEnd(); ++it) params.insert(it.key(), *it);
  // Inserted after the loop so that the checked id replaces a bird_id the query brought along.
  if (const auto id = NSString_Extension::decimalID(QJsonValue(birdId))) params.insert(QStringLiteral("bird_id"), *id);
  return params;
}

std::shared_ptr<OMAppealViewController> OMAppealViewController::forLink(const QString& birdId,
                                                                        const QMap<QString, QString>& query) {
  auto screen = std::make_shared<OMAppealViewController>();
  screen->setParams(appealParameters(birdId, query));
  // The notice is optional. With no store, no decimal id, no matching row, or a row that is not a
  // system message, message_ stays null; the screen still opens and can send, but has no notice to
  // mark afterwards.
  if (const auto store = KRStoreEngine::shareInstance()) {
    if (const auto id = NSString_Extension::decimalID(QJsonValue(birdId))) {
      if (const auto row = store->selectOneModel<OMBird>(KRStoreCatalogue::birdById(*id))) {
        screen->setMessage(std::dynamic_pointer_cast<OMRestSystemMessage>(OMBird_Message::toMessageModel(*row)));
      }
    }
  }
  return screen;
}

void OMAppealViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  setTitle(QStringLiteral("申诉"));
  const double width = ui::Screen::mainScreen().bounds().size.width;
  // The field runs from 79 to 229 points and the button starts at 64 + 180 = 244, so the gap
  // between them is 15 points, the same as the side margins.
  textView_ = std::make_shared<KRTextView>(ui::Rect{15, 64 + 15, width - 30, 150});
  textView_->setBackgroundColor(ui::Color::white());
  textView_->setFont(ui::Font::systemFontOfSize(15));
  textView_->setDelegate(std::dynamic_pointer_cast<ui::TextViewDelegate>(sharedController()));
  textView_->setPlaceholder(QStringLiteral("您有一次申诉的机会,请详细输入您的申诉内容,管理员会尽快处理哦~"));
  textView_->layer()->setCornerRadius(5.0);
  textView_->setClipsToBounds(true);
  view()->addSubview(textView_);
  doneButton_ = std::make_shared<ui::Button>(ui::Rect{15, 64 + 180, width - 30, 44});
  // Without user info the gender counts as 0, and every value other than 1 picks the girl image.
  const int gender = KRUserInfo::shareInfo() ? KRUserInfo::shareInfo()->gender() : 0;
  const auto shape = KRSkinManager::shareInstance()->imageWithKey(
      gender == 1 ? QStringLiteral("kCommonBoyButtonImage") : QStringLiteral("kCommonGirlButtonImage"));
  // Stretched between its rounded ends, not scaled whole: its corners keep their curve at the button's width.
  doneButton_->setBackgroundImage(shape ? shape->stretchableImageWithLeftCapWidth(5, 0) : nullptr,
                                  ui::ControlStateNormal);
  doneButton_->setTitle(QStringLiteral("提交申诉"), ui::ControlStateNormal);
  // The screen owns the button and the button keeps this handler, so a strong pointer here would
  // hold the two alive in a cycle.
  std::weak_ptr<OMAppealViewController> weak = std::static_pointer_cast<OMAppealViewController>(sharedController());
  doneButton_->addTarget(
      weak,
      [weak](ui::Control&) {
        if (const auto self = weak.lock()) self->doneButtonClicked();
      },
      ui::ControlEventTouchUpInside);
  view()->addSubview(doneButton_);
}

// The keyboard opens once the reason's view is on screen.
void OMAppealViewController::viewDidAppear(bool animated) {
  KRSecondViewController::viewDidAppear(animated);
  // A screen can appear more than once, for instance when another one over it closes; only the
  // first appearance opens the keyboard.
  if (!opened_) {
    opened_ = true;
    textView_->becomeFirstResponder();
  }
}

void OMAppealViewController::textViewDidChange(ui::TextView&) {
  if (textView_) textView_->textChanged();
}

bool OMAppealViewController::shouldChangeTextInRange(ui::TextView& textView, const fnd::Range&, const QString& text) {
  // The return key arrives as a lone newline: it closes the keyboard, and returning false keeps
  // the newline out of the text. Longer text that merely contains a newline is let through.
  if (text == QLatin1String("\n")) {
    textView.resignFirstResponder();
    return false;
  }
  return true;
}

void OMAppealViewController::doneButtonClicked() {
  const QString reason = textView_ ? textView_->text() : QString();
  if (reason.isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("写下一个申诉的理由吧"));
    return;
  }
  // The reason goes into a copy, so params_ stays as the link gave it and another attempt starts
  // from the same fields.
  QJsonObject params = params_;
  params.insert(QStringLiteral("reason"), reason);
  KRToast::showStatusWithString(QStringLiteral("发送中.."));
  std::weak_ptr<OMAppealViewController> weak = std::static_pointer_cast<OMAppealViewController>(sharedController());
  // The notice is captured strongly and the screen weakly: if the user leaves before the answer
  // comes, the appeal is still recorded on the notice and only the call to back() is dropped.
  const auto message = message_;
  OMHttpApi::apiAppealWithData(params)->requestWithSuccess(
      [weak, message](const QJsonValue&) {
        KRToast::showSuccessWithString(QStringLiteral("申诉成功,等待岛主回复哦"));
        if (message) {
          message->setIs_handled(true);
          if (const auto store = KRStoreEngine::shareInstance()) {
            store->updateModel<OMBird>(KRStoreCatalogue::markAppealSent(message->id()));
          }
        }
        if (const auto self = weak.lock()) self->back();
      },
      [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}
