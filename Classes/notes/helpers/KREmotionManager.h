#pragma once

#include "Platform/UI/Drawing/Image.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

using KRStringMap = QHash<QString, QString>;

// The emoticon manager: the built-in emoticons (id, name and picture of each), the sticker packages under
// Documents/expression, and the Unicode emoji list of the emoticon keyboard. One per process; the layouts call
// it from background queues too, so its maps are made under a lock.
class KREmotionManager final {
 public:
  // Pixels per point of the sticker pictures: drawn so that picture and caption fit a 75-point key.
  static constexpr double kStickerScale = 2.0;

  [[nodiscard]] static std::shared_ptr<KREmotionManager> shareManager();

  // Emoticon id -> picture name, emoticon id -> name, and name -> picture name.
  [[nodiscard]] KRStringMap map() const;
  [[nodiscard]] KRStringMap map_ch() const;
  [[nodiscard]] KRStringMap trans_map() const;

  // The picture name of one emoticon token ("[/name]"); nothing when the name is unknown.
  [[nodiscard]] std::optional<QString> getEmotionNameWithNode(const QString& token) const;
  // How wide the token is drawn at a height: the planter badges twice the height, every other token square.
  [[nodiscard]] double getImageWidthWithHeigth(double height, const QString& token) const;
  // Both of the above from one reading of the token: the card layouts ask both of every emoticon they place.
  struct Placement {
    double width = 0;
    std::optional<QString> pictureName;
  };
  [[nodiscard]] Placement placementWithHeight(double height, const QString& token) const;
  // The same for a token read in place in its text, with no copy of it.
  [[nodiscard]] Placement placementWithHeight(double height, QStringView token) const;
  [[nodiscard]] ui::Image::Ptr getFaceImageFromEmotionName(const QString& pictureName) const;
  [[nodiscard]] ui::Image::Ptr getFaceImageFromEmotionID(int emotionId) const;

  // The built-in sticker packages in menu order; the same ids on every installation.
  [[nodiscard]] QStringList getExpressionPackage() const;
  [[nodiscard]] std::optional<QJsonObject> getPackageInfo(const QString& packageId);
  [[nodiscard]] int getExpressionCountWithPackage(const QString& packageId);
  // A sticker's picture, read at kStickerScale.
  [[nodiscard]] ui::Image::Ptr getExpressionWithPackage(const QString& packageId, int index);
  [[nodiscard]] std::optional<QString> getExpressionDescWithPackage(const QString& packageId, int index);
  [[nodiscard]] ui::Image::Ptr getExpressionThumbnailWithPackage(const QString& packageId);

  // An emoticon code as a text input keeps it whole (caret, selection and one backspace): "[/" with one to
  // three ideographs and "]", or "[/ok]". A longer bracketed run names no emoticon and stays text to edit.
  [[nodiscard]] static const QRegularExpression& wholeCodePattern();

  // Package ids and sticker names reach file paths, also from the partner's phone: only plain names are used.
  [[nodiscard]] static bool isPlainFileName(const QString& name);
  // Documents/expression; not made here (the manager never writes files).
  [[nodiscard]] static QString expressionDirectory();

  // Every emoji the keyboard offers, in keyboard order; filled on first call.
  [[nodiscard]] static QStringList allEmoji();
  // The text of one code point.
  [[nodiscard]] static QString emojiWithCode(char32_t code);
  // The four blocks allEmoji is made of, each a new list in code-point order.
  [[nodiscard]] static QStringList allEmoticons();
  [[nodiscard]] static QStringList allMapSymbols();
  [[nodiscard]] static QStringList allPictographs();
  [[nodiscard]] static QStringList allTransport();

  [[nodiscard]] QStringList emojiEmotions() const;

  // How many times a package's conf.json has been read (the package cache is meant to spare reads).
  [[nodiscard]] int packageReads() const;
  // Drops the maps and the package cache, for tests that swap the resources.
  void reset();

  KREmotionManager() = default;
  KREmotionManager(const KREmotionManager&) = delete;
  KREmotionManager& operator=(const KREmotionManager&) = delete;

 private:
  void loadMapsLocked() const;
  [[nodiscard]] static QString tokenName(const QString& token);

  // What a token's name is drawn as: its width in line heights and its picture.
  struct NamePlacement {
    double widthFactor = 1;
    std::optional<QString> pictureName;
  };
  struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(QStringView name) const noexcept { return qHash(name); }
  };
  using PlacementTable = std::unordered_map<QString, NamePlacement, ViewHash, std::equal_to<>>;

  mutable QMutex mutex_;
  QStringList emojiEmotions_;
  mutable bool mapsLoaded_ = false;
  mutable KRStringMap map_;
  mutable KRStringMap mapCh_;
  mutable KRStringMap transMap_;
  // Every name with a picture or a wider badge, made with the maps, so a placement is one lookup by view.
  mutable PlacementTable placements_;
  std::optional<QJsonObject> packageCache_;
  int packageReads_ = 0;
};
