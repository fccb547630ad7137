#pragma once

#include "Classes/shell/widgets/KRTableViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/input-bar/UIInputToolbar.h"

#include "Platform/Clients/Feedback/FeedbackClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// "意见反馈": the conversation with the makers' support through the feedback client. A welcome row, then the
// topic's items: support replies on the left, the user's own messages on the right, pictures (links on the
// feedback bucket's download host) shown as pictures. The chat's input bar without its voice button: text (with
// emoticons) is sent with the Send key; the "+" panel picks a screenshot, uploads it and sends its link. A post
// shows once the fetch that follows it answers.
class KRFeedBackViewController final : public KRSecondTableViewController,
                                       public clients::FeedbackClientDelegate,
                                       public UIInputToolbarDelegate,
                                       public KRAssetsPickerControllerDelegate {
 public:
  static constexpr double kInputBarHeight = 46;
  static constexpr double kWelcomeHeight = 118;
  static constexpr double kPictureHeight = 220;
  static constexpr double kTextExtra = 60;
  static inline const QString kBucket = QStringLiteral("korrin-feedback");
  static inline const QString kWelcome = QStringLiteral(
      "您好，我是云笺集产品客服，欢迎给我们提产品的使用感受和建议。\n您也可以通过下面的加号发送应用截图给我们反馈。");

  KRFeedBackViewController() = default;
  // From the login screen, before anyone has signed in.
  explicit KRFeedBackViewController(bool fromStart) : fromStart_(fromStart) {}

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  [[nodiscard]] bool fromStart() const { return fromStart_; }
  [[nodiscard]] const QJsonArray& feedbackData() const;
  // Made on first use.
  [[nodiscard]] const UIInputToolbar::Ptr& inputToolbar();
  [[nodiscard]] const UIExpandingTextView::Ptr& textView() { return inputToolbar()->textView(); }

  // Posts the text; only an empty text is ignored.
  void sendFeedback(const QString& text);
  // What a post carries (see the class comment of the feedback client for the keys).
  [[nodiscard]] QJsonObject postFor(const QString& content) const;
  void pickPhotos();
  // A picked screenshot: JPEG at half quality to the feedback bucket, then its link is sent.
  void uploadPicture(const ui::Image::Ptr& image);
  void back();
  void changePositionWithInputbarHeight(double height, double duration);
  // The feedback bucket's download host, from configuration.
  [[nodiscard]] static QString pictureHost();
  [[nodiscard]] static bool isPictureMessage(const QString& content);

  void feedbackClientDidFetch(const std::optional<fnd::Error>& error) override;
  void feedbackClientDidPost(const std::optional<fnd::Error>& error) override;
  // The Send key posts the text.
  std::optional<bool> inputToolbarShouldReturn(UIInputToolbar& bar) override;
  // The table ends where the bar and whatever is under it begin.
  void inputToolbarHeightForInputTool(UIInputToolbar& bar, double height) override;
  [[nodiscard]] bool takesPlusOperations() const override { return true; }
  void inputToolbarPlusOperationViewPressButtonWithKey(UIInputToolbar& bar, const QString& key) override;
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                    const KRAssetList& assets) override;

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void connectClient();
  void scrollToBottom();

  bool fromStart_ = false;
  double inputbarHeight_ = kInputBarHeight;
  UIInputToolbar::Ptr inputToolbar_;
};
