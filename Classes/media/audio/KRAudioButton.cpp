#include "Classes/media/audio/KRAudioButton.h"

#include "Classes/shell/services/KRSkinManager.h"

namespace {

QString lengthText(qint64 seconds) { return QString::number(seconds) + QStringLiteral("''"); }

}  // namespace

KRAudioButton::Ptr KRAudioButton::buttonWithType(ui::ButtonType type) {
  auto button = std::make_shared<KRAudioButton>(type);
  // The button's own parts join on first use; made now, the icon and the label stay above its background.
  (void)button->imageView();
  button->addSubview(button->stateImageView_);
  button->addSubview(button->stateLabel_);
  button->setRecordState(0);
  return button;
}

KRAudioButton::KRAudioButton(ui::ButtonType type)
    : ui::Button(type),
      stateImageView_(std::make_shared<ui::ImageView>(ui::Rect(55, 38, 26, 41))),
      stateLabel_(std::make_shared<ui::Label>(ui::Rect(33, 81, 70, 25))) {
  stateLabel_->setTextAlignment(ui::TextAlignment::Center);
  stateLabel_->setBackgroundColor(ui::Color::clear());
  stateLabel_->setFont(ui::Font::boldSystemFontOfSize(12));
  stateLabel_->setTextColor(ui::Color::white());
}

void KRAudioButton::setRecordState(int state) {
  recordState_ = state;
  const auto skin = KRSkinManager::shareInstance();
  const auto image = [&skin](const char* key) { return skin->imageWithKey(QString::fromLatin1(key)); };
  switch (state) {
    case 1:
      setSelected(false);
      stateLabel_->setHidden(true);
      stateImageView_->setImage(image("kCreateAudioMicSelectedIcon"));
      break;
    case 2:
      setSelected(false);
      stateLabel_->setHidden(false);
      stateLabel_->setText(lengthText(audioLength_));
      stateLabel_->setTextColor(ui::Color::white());
      stateImageView_->setImage(image("kCreateAudioPlayIcon"));
      break;
    case 3:
      setSelected(true);
      stateLabel_->setHidden(false);
      stateLabel_->setText(lengthText(audioLength_));
      stateLabel_->setTextColor(skin->colorWithKey(QStringLiteral("kBoyColor")).value_or(ui::Color::white()));
      stateImageView_->setImage(image("kCreateAudioStopSelectedIcon"));
      break;
    default:
      setSelected(false);
      stateLabel_->setHidden(false);
      stateLabel_->setText(QStringLiteral("按住录音"));
      stateLabel_->setTextColor(ui::Color::white());
      stateImageView_->setImage(image("kCreateAudioMicIcon"));
      break;
  }
}
