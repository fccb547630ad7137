#pragma once

#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Text/TextStyle.h"
#include "Platform/UI/Views/View.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace ui {

class LinkLabel;

enum class LinkKind { URL = 0, Email = 1, PhoneNumber = 2, Other = 3 };
enum class LinkLabelVerticalAlignment { Top = 0, Center = 1, Bottom = 2 };

struct LabelLink {
  LinkKind kind = LinkKind::Other;
  QString text;
  int start = 0;
  int length = 0;
};

class LinkLabelDelegate {
 public:
  virtual ~LinkLabelDelegate() = default;
  virtual void didSelectLink(LinkLabel& label, const QString& link, LinkKind kind) {}
};

// Text with web addresses, e-mail addresses and phone numbers picked out as tappable links, and emoticon
// tokens (matched by a pattern) drawn as pictures from a token-to-image table. It lays out by grapheme
// clusters (an emoticon takes a square of the line height), so its preferred size and the link under a
// point follow exactly what it draws.
class LinkLabel : public View, public DrawsText {
 public:
  using Ptr = std::shared_ptr<LinkLabel>;
  using ImageLookup = std::function<Image::Ptr(const QString& imageName)>;

  explicit LinkLabel(const Rect& frame);

  void setDelegate(std::weak_ptr<LinkLabelDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const QString& text() const { return text_; }
  void setText(const QString& text);
  [[nodiscard]] const Font& font() const { return font_; }
  void setFont(const Font& font);
  [[nodiscard]] const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  [[nodiscard]] const Color& linkColor() const { return linkColor_; }
  void setLinkColor(const Color& color);
  [[nodiscard]] int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  [[nodiscard]] LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  [[nodiscard]] double lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(double spacing);
  [[nodiscard]] LinkLabelVerticalAlignment verticalAlignment() const { return verticalAlignment_; }
  void setVerticalAlignment(LinkLabelVerticalAlignment alignment);
  [[nodiscard]] bool isEmojiDisabled() const { return emojiDisabled_; }
  void setDisableEmoji(bool disabled);
  [[nodiscard]] bool linkDetectionDisabled() const { return linksDisabled_; }
  void setDisableLinkDetection(bool disabled);
  // The emoticon token pattern (ICU/Perl syntax) and the table of token to image name.
  void setCustomEmojiRegex(const QString& pattern);
  void setCustomEmojiTable(const QVariantMap& table);
  // A property list (dictionary of token to image name) among the application's resources; false when it
  // cannot be read.
  bool setCustomEmojiPlistName(const QString& name);
  // How image names become images (the application's named images unless set).
  void setImageLookup(ImageLookup lookup);

  [[nodiscard]] const std::vector<LabelLink>& links();
  // The link under a point of the label, if any.
  [[nodiscard]] std::optional<LabelLink> linkAtPoint(const Point& point);
  [[nodiscard]] Size preferredSizeWithMaxWidth(double maxWidth);
  [[nodiscard]] Size sizeThatFits(const Size& size) const override;
  // A finger's tap: tells the delegate when it lands on a link; returns whether it did.
  bool tapAtPoint(const Point& point);

  void drawRect(const Rect& rect) override;
  [[nodiscard]] std::vector<DrawnText> drawnTexts() override;

 private:
  struct Item {
    int start = 0;
    int length = 0;
    Rect frame;     // before vertical alignment
    QString emoji;  // image name for an emoticon
    int line = 0;
  };
  struct Layout {
    std::vector<Item> items;
    Size size;
  };
  // Text between emoticons on one line, all link or none; a link is underlined across its width.
  struct Run {
    DrawnText text;
    bool link = false;
    double width = 0;
  };

  void changed();
  void detectLinks();
  [[nodiscard]] Layout layoutForWidth(double width) const;
  [[nodiscard]] double verticalOffset(const Layout& layout) const;
  [[nodiscard]] const Layout& currentLayout();
  [[nodiscard]] std::optional<LabelLink> linkAtIndex(int index) const;
  [[nodiscard]] std::vector<Run> textRuns();

  std::weak_ptr<LinkLabelDelegate> delegate_;
  QString text_;
  Font font_ = Font::systemFontOfSize(15);
  Color textColor_ = Color::darkText();
  Color linkColor_ = Color::fromHex(0x1F7DE3);
  int numberOfLines_ = 0;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncatingTail;
  double lineSpacing_ = 0;
  LinkLabelVerticalAlignment verticalAlignment_ = LinkLabelVerticalAlignment::Center;
  bool emojiDisabled_ = false;
  bool linksDisabled_ = false;
  QRegularExpression emojiPattern_;
  QVariantMap emojiTable_;
  ImageLookup lookup_;

  std::vector<LabelLink> links_;
  std::vector<std::pair<int, QString>> emojis_;  // start (length from the token) and image name
  std::vector<int> emojiLengths_;
  bool linksValid_ = false;
  std::optional<Layout> layout_;
  double layoutWidth_ = -1;
};

}  // namespace ui
