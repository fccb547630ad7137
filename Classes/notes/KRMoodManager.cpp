#include "Classes/notes/KRMoodManager.h"

std::shared_ptr<KRMoodManager> KRMoodManager::shareInstance() {
  static const auto instance = std::make_shared<KRMoodManager>();
  return instance;
}

ui::Image::Ptr KRMoodManager::moodWithIndex(int mood) const {
  switch (mood) {
    case 1:
      return ui::Image::named(QStringLiteral("mood_smile"));
    case 2:
      return ui::Image::named(QStringLiteral("mood_horny"));
    case 3:
      return ui::Image::named(QStringLiteral("mood_sad"));
    case 4:
      return ui::Image::named(QStringLiteral("mood_cry"));
    case 5:
      return ui::Image::named(QStringLiteral("mood_angry"));
    default:
      return nullptr;
  }
}
