#pragma once

#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Classes/shell/widgets/KRTextView.h"
#include "Platform/UI/Controls/Button.h"

#include <QJsonObject>
#include <QMap>

#include <memory>

// One appeal against a notice: a reason posted to the community service; once accepted, the notice's row is
// marked so the appeal link answers "您已经申诉过了哦~" from then on.
class OMAppealViewController final : public KRSecondViewController, public ui::TextViewDelegate {
 public:
  // The screen an appeal link opens: the notice read from its row by `bird_id`, and the link's query as the
  // appeal's parameters.
  [[nodiscard]] static std::shared_ptr<OMAppealViewController> forLink(const QString& birdId,
                                                                       const QMap<QString, QString>& query);
  // The link's query, name to value as written, with `bird_id` the checked id.
  [[nodiscard]] static QJsonObject appealParameters(const QString& birdId, const QMap<QString, QString>& query);

  [[nodiscard]] const std::shared_ptr<OMRestSystemMessage>& message() const { return message_; }
  void setMessage(std::shared_ptr<OMRestSystemMessage> message) { message_ = std::move(message); }
  [[nodiscard]] const QJsonObject& params() const { return params_; }
  void setParams(QJsonObject params) { params_ = std::move(params); }
  [[nodiscard]] const std::shared_ptr<KRTextView>& textView() const { return textView_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void doneButtonClicked();
  void textViewDidChange(ui::TextView& textView) override;
  [[nodiscard]] bool shouldChangeTextInRange(ui::TextView& textView, const fnd::Range& range,
                                             const QString& text) override;

 private:
  std::shared_ptr<OMRestSystemMessage> message_;
  QJsonObject params_;
  std::shared_ptr<KRTextView> textView_;
  std::shared_ptr<ui::Button> doneButton_;
  bool opened_ = false;
};
