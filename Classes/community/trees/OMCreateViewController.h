#pragma once

#include "Classes/Model/community/OMRestGrove.h"
#include "Classes/Model/community/OMRestImage.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/trees/OMControlBar.h"
#include "Classes/notes/KREmotionView.h"
#include "Classes/notes/KRPictureView.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Classes/shell/widgets/KRTextView.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRPhotoBrowser/KRPhotoBrowser.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <memory>
#include <vector>

// Planting a tree on a phone: a title, a text with emoticons and up to nine photos, checked, uploaded to the
// community bucket side by side, then posted to the grove. One of keyboard, emoticon panel and picture panel is
// up at a time (`mode`: 0 typing, 1 emoticons, 2 pictures, 3 keyboard hidden).
class OMCreateViewController final : public KRSecondViewController,
                                     public OMControlBarTarget,
                                     public KRPictureDelegate,
                                     public KRAssetsPickerControllerDelegate,
                                     public KRPhotoBrowserDelegate,
                                     public KREmotionViewDelegate,
                                     public ui::TextFieldDelegate,
                                     public ui::TextViewDelegate {
 public:
  static constexpr int kMaxPhotos = 9;
  static constexpr int kMaxContent = 10000;
  static constexpr int kMinTitle = 6;
  static constexpr double kPanelHeight = 216;

  OMCreateViewController();
  ~OMCreateViewController() override;

  [[nodiscard]] const QJsonValue& grove_id() const { return groveId_; }
  void setGrove_id(const QJsonValue& id) { groveId_ = id; }
  [[nodiscard]] const std::shared_ptr<OMRestTree>& tree() const { return tree_; }
  [[nodiscard]] int mode() const { return mode_; }
  void setMode(int mode);
  [[nodiscard]] const std::shared_ptr<OMTitleTextField>& textField();
  [[nodiscard]] const std::shared_ptr<KRTextView>& textView();
  [[nodiscard]] const std::shared_ptr<OMControlBar>& controlBar();
  [[nodiscard]] const std::shared_ptr<KREmotionView>& emotionView();
  [[nodiscard]] const std::shared_ptr<KRPictureView>& pictureView();
  [[nodiscard]] const std::vector<std::shared_ptr<OMRestImage>>& imageResources() const { return imageResources_; }
  [[nodiscard]] const ui::View::Ptr& currentInputView() const { return currentInputView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void emotionPressed() override;
  void picturePressed() override;
  void hiddenKeyBoardPressed() override;
  void back();
  void commit();
  void generateTree();
  void commitTree(const std::shared_ptr<OMRestTree>& tree);
  void uploadResources(const std::shared_ptr<OMRestTree>& tree, int fileType);
  void setPictureViewAsset(const KRPictureView::Assets& assets);
  // Text from the emoticon panel: a token, or "del" for its delete key.
  void emotionWithString(const QString& text) override;

  void textViewDidBeginEditing(ui::TextView& textView) override;
  void textViewDidChange(ui::TextView& textView) override;
  void textFieldDidBeginEditing(ui::TextField& textField) override;
  [[nodiscard]] bool shouldChangeCharactersInRange(ui::TextField& textField, const fnd::Range& range,
                                                   const QString& string) override;
  void pictureDidSelected(KRPictureView& view, int index) override;
  void addDidSelected(KRPictureView& view, int index) override;
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                    const KRAssetList& assets) override;
  void assetsPickerControllerDidCancel(KRAssetsPickerController& picker) override;
  void photoBrowserDidDismissWithRemovePhotos(KRPhotoBrowser& browser, const std::set<int>& tags) override;
  void keyboardWillShow(const fnd::Notification& notification);
  void keyboardWillHide(const fnd::Notification& notification);

  // The checks of sending, in order; the first failure's toast text, nothing when all pass.
  [[nodiscard]] static std::optional<QString> checkInput(const QString& title, const QString& text, bool upperBound);
  // Where a picked photo's copy lives: named after its asset, so two photos never share a copy.
  [[nodiscard]] static QString copyPathForAsset(const ui::Asset& asset);
  // The text without its last character (a surrogate pair counts as one).
  [[nodiscard]] static QString withoutLastCharacter(const QString& text);

 private:
  void uploadFinished(const std::shared_ptr<OMRestTree>& tree, const std::shared_ptr<OMRestImage>& image,
                      const QString& key, int count);
  void uploadFailed();

  QJsonValue groveId_;
  std::shared_ptr<OMRestTree> tree_;
  int mode_ = 3;
  std::shared_ptr<OMTitleTextField> textField_;
  std::shared_ptr<KRTextView> textView_;
  std::shared_ptr<OMControlBar> controlBar_;
  std::shared_ptr<KREmotionView> emotionView_;
  std::shared_ptr<KRPictureView> pictureView_;
  ui::View::Ptr currentInputView_;
  std::vector<ui::View::Ptr> inputViews_;
  std::weak_ptr<ui::View> lastInputView_;
  std::vector<std::shared_ptr<OMRestImage>> imageResources_;
  std::vector<fnd::NotificationCenter::ObserverId> observers_;
  // Uploads of one send: a later send's answers never count for an earlier one.
  unsigned uploadRound_ = 0;
  int finished_ = 0;
};

// Planting on a tablet: title and text only.
class OMCreateForiPadViewController final : public KRSecondViewController,
                                            public ui::TextFieldDelegate,
                                            public ui::TextViewDelegate {
 public:
  [[nodiscard]] const std::shared_ptr<OMRestGrove>& grove() const { return grove_; }
  void setGrove(std::shared_ptr<OMRestGrove> grove) { grove_ = std::move(grove); }
  [[nodiscard]] const std::shared_ptr<OMRestTree>& tree() const { return tree_; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
  [[nodiscard]] const std::shared_ptr<KRTextView>& textView() const { return textView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void back();
  void commit();
  void generateTree();
  void keyboardDidShow(const fnd::Notification& notification);
  void textViewDidChange(ui::TextView& textView) override;
  [[nodiscard]] bool shouldChangeCharactersInRange(ui::TextField& textField, const fnd::Range& range,
                                                   const QString& string) override;
  ~OMCreateForiPadViewController() override;

 private:
  std::shared_ptr<OMRestGrove> grove_;
  std::shared_ptr<OMRestTree> tree_;
  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<KRTextView> textView_;
  std::vector<fnd::NotificationCenter::ObserverId> observers_;
};
