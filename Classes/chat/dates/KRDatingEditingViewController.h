#pragma once

#include "Classes/Model/KRRestDating.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/shell/widgets/KRPartnerEdit.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Classes/shell/widgets/KRTextView.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"

#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Views/Label.h"

#include <QStringList>

#include <memory>
#include <vector>

// Back from a date's detail or memory editor: pushed over another screen (in the chat's presented stack too) it
// goes back one screen, since asking whether it was presented would answer for the whole stack and close the
// chat with it; shown alone it is dismissed.
void KRDatingGoBack(ui::ViewController& screen);

// Told about a date whose memory was saved (a copy).
class KRDatingEditDelegate {
 public:
  virtual ~KRDatingEditDelegate() = default;
  virtual void finishEditWithModel(const std::shared_ptr<KRRestDating>& model) = 0;
};

class KRDatingImageDelegate {
 public:
  virtual ~KRDatingImageDelegate() = default;
  virtual void imageViewClicked(const ui::View::Ptr& view) = 0;
};

// The memory's pictures in rows of four: the stored pictures, then the picks, each with a delete badge, and an
// add cell while there are fewer than twenty.
class KRDatingImageView final : public ui::View {
 public:
  static constexpr int kMaxPictures = 20;

  [[nodiscard]] const std::shared_ptr<KRLayoutInfo>& info() const { return info_; }
  [[nodiscard]] const std::shared_ptr<KRRestDating>& model() const { return model_; }
  void setModel(const std::shared_ptr<KRRestDating>& model);
  void setAssets(const std::vector<std::shared_ptr<ui::Asset>>& assets) { assets_ = assets; }
  [[nodiscard]] const std::vector<std::shared_ptr<ui::Asset>>& assets() const { return assets_; }
  void setDelegate(std::weak_ptr<KRDatingImageDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const std::vector<ui::View::Ptr>& imageViewArray() const { return imageViewArray_; }
  // The cell view showing position `index` (the add cell at the end), or none.
  [[nodiscard]] ui::View::Ptr cellAt(int index) const;

  [[nodiscard]] std::shared_ptr<KRLayoutInfo> layoutWithDatingModel(const KRRestDating& model) const;
  void drawRect(const ui::Rect& rect) override;

 private:
  void makeCells();
  void didTap(const ui::View::Ptr& view);

  std::shared_ptr<KRLayoutInfo> info_;
  std::shared_ptr<KRRestDating> model_;
  std::vector<std::shared_ptr<KRRestImage>> images_;
  std::vector<std::shared_ptr<ui::Asset>> assets_;
  std::weak_ptr<KRDatingImageDelegate> delegate_;
  std::vector<ui::View::Ptr> imageViewArray_;
};

// The memory of a date: a text of up to 150 characters and up to twenty pictures. "完成" uploads the new
// pictures, all at once, then saves the text with the added and removed pictures; the saved date goes back to
// the delegate. A failed upload or save keeps the text and the pictures on screen, and a picture already
// uploaded is never sent again.
// The opener's copy may be older than the service's record (the partner saved meanwhile): the editor shows it
// only until the service's record arrives, and "完成" with nothing changed sends nothing, so an old text is
// never written over a newer one. An editor left open while the partner saves reads the date again at "完成"
// and writes over the partner's memory only once the person, shown it, still wants to; a date the partner
// deleted is said to be gone and its memory is not sent.
class KRDatingEditingViewController final : public KRSecondViewController,
                                            public KRAssetsPickerControllerDelegate,
                                            public KRDatingImageDelegate,
                                            public ui::TextViewDelegate,
                                            public ui::GestureRecognizerDelegate {
 public:
  static constexpr int kMaxLength = 150;

  [[nodiscard]] const std::shared_ptr<KRRestDating>& model() const { return model_; }
  void setModel(std::shared_ptr<KRRestDating> model) { model_ = std::move(model); }
  [[nodiscard]] std::shared_ptr<KRDatingEditDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<KRDatingEditDelegate> delegate) { delegate_ = std::move(delegate); }

  [[nodiscard]] const KRTextView::Ptr& contentTextView() const { return contentTextView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& leftCount() const { return leftCount_; }
  [[nodiscard]] const std::shared_ptr<KRDatingImageView>& imageCollection() const { return imageCollection_; }
  [[nodiscard]] const std::vector<std::shared_ptr<KRRestImage>>& images();
  [[nodiscard]] const std::vector<std::shared_ptr<ui::Asset>>& assets() const { return assets_; }
  [[nodiscard]] const QStringList& delPaths() const { return delPaths_; }
  [[nodiscard]] bool isHDImage() const { return HDImage_; }
  [[nodiscard]] bool isCommitting() const { return committing_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void resignFocusFromTextView();
  void commit();
  void finishEdit();

  void imageViewClicked(const ui::View::Ptr& view) override;
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                    const KRAssetList& assets) override;
  [[nodiscard]] bool shouldChangeTextInRange(ui::TextView& textView, const fnd::Range& range,
                                             const QString& text) override;
  void textViewDidChange(ui::TextView& textView) override;
  // The page's tap that ends editing leaves touches on the text itself to the text view.
  [[nodiscard]] bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

 private:
  // One pick on its way up: the file written for it, its record, and the key once stored.
  struct Upload {
    std::shared_ptr<ui::Asset> asset;
    std::shared_ptr<KRRestImage> record;
    bool stored = false;
  };
  void buildInterfaceAndConstraints();
  void layoutStrip();
  void refreshCount();
  enum class Read { Found, Missing, NoAnswer };
  // The date as the service holds it, looked for in each month of `days` in turn.
  void readCurrentRecord(QStringList days, std::function<void(Read, const KRRestDating&)> done);
  [[nodiscard]] QStringList monthsOfDate() const;
  void takeCurrentRecord(const KRRestDating& current);
  [[nodiscard]] static KRSharedVersion versionOf(const KRRestDating& dating);
  [[nodiscard]] static KRSharedVersion versionOf(const QString& text, const QStringList& pictures, qint64 updated);
  void upload();
  [[nodiscard]] bool hasChanges() const;
  void uploadFailed(quint64 commit);
  void uploaded(quint64 commit);
  [[nodiscard]] std::shared_ptr<KRRestImage> prepare(const std::shared_ptr<ui::Asset>& asset);

  std::shared_ptr<KRRestDating> model_;
  std::shared_ptr<KRDatingEditDelegate> delegate_;
  KRTextView::Ptr contentTextView_;
  std::shared_ptr<ui::Label> leftCount_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<ui::View> textCard_;
  std::shared_ptr<KRDatingImageView> imageCollection_;
  bool imagesMade_ = false;
  std::vector<std::shared_ptr<KRRestImage>> images_;
  std::vector<std::shared_ptr<ui::Asset>> assets_;
  QStringList delPaths_;
  // The text the page started from (the opener's copy, then the service's record): an unchanged text is no edit.
  QString startText_;
  // Picks already prepared or uploaded, by asset, so a second "完成" sends only what is not stored yet.
  std::vector<Upload> uploads_;
  bool HDImage_ = false;
  bool committing_ = false;
  quint64 commit_ = 0;
  bool failedThisCommit_ = false;
  KRPartnerEdit partnerEdit_;
};
