#include "Classes/chat/rows/KRChatTextBubbleView.h"

#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Classes/shell/helpers/KRLogger.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Screen.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

constexpr double kSideMargins = 160;
constexpr double kVerticalPadding = 20;
constexpr double kLeastHeight = 40;

// The chat's emoticon tokens and their pictures, read once; never changed after, so any thread may read it.
const QVariantMap& emoticonTable() {
  static const QVariantMap table = [] {
    const auto path =
        fnd::Bundle::mainBundle().pathForResource(QStringLiteral("expressionImage_custom"), QStringLiteral("plist"));
    if (!path) return QVariantMap();
    const auto value = fnd::PropertyList::readFile(*path);
    return value && value->typeId() == QMetaType::QVariantMap ? value->toMap() : QVariantMap();
  }();
  return table;
}

// The table's tokens, looked up by the units of the text itself (no copy per token met while measuring).
bool isKnownToken(QStringView token) {
  struct Tokens {
    std::vector<std::u16string> names;
    std::unordered_set<std::u16string_view> views;
  };
  // Filled in place: the views point into the names.
  static Tokens tokens;
  static const bool filled = [] {
    const QVariantMap& table = emoticonTable();
    tokens.names.reserve(static_cast<std::size_t>(table.size()));
    for (auto it = table.keyBegin(); it != table.keyEnd(); ++it) tokens.names.push_back(it->toStdU16String());
    for (const auto& name : tokens.names) tokens.views.insert(name);
    return true;
  }();
  (void)filled;
  return tokens.views.contains(std::u16string_view(token.utf16(), static_cast<std::size_t>(token.size())));
}

bool isTokenCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         (c >= 0x4E00 && c <= 0x9FA5);
}

// The end of the "[/name]" token that starts at `at`, or `at` when none does.
qsizetype tokenEnd(const QString& text, qsizetype at) {
  const qsizetype n = text.size();
  if (at + 1 >= n || text[at] != u'[' || text[at + 1] != u'/') return at;
  qsizetype j = at + 2;
  while (j < n && isTokenCharacter(text[j].unicode())) ++j;
  if (j == at + 2 || j >= n || text[j] != u']') return at;
  return j + 1;
}

struct Measured {
  int lines = 1;
  double widest = 0;
};

// A text whose every unit is a cluster (the bulk of chat texts): the same breaks as the general walk below,
// without its cluster book-keeping.
Measured measureSimple(const QString& text, const std::vector<double>& advances, double lineHeight,
                       double maxWidth) {
  Measured m;
  const double limit = maxWidth + 1e-9;
  const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype n = text.size();
  double x = 0;
  double widest = 0;
  int lines = 1;
  for (qsizetype i = 0; i < n;) {
    const char16_t u = units[i];
    double w = advances[static_cast<std::size_t>(i)];
    qsizetype next = i + 1;
    if (u == u'\n') {
      ++lines;
      widest = std::max(widest, x);
      x = 0;
      i = next;
      continue;
    }
    if (u == u'[') {
      const qsizetype end = tokenEnd(text, i);
      if (end > i && isKnownToken(QStringView(text).mid(i, end - i))) {
        w = lineHeight;
        next = end;
      }
    }
    if (x > 0 && x + w > limit) {
      ++lines;
      widest = std::max(widest, x);
      x = 0;
    }
    x += w;
    i = next;
  }
  m.lines = lines;
  m.widest = std::ceil(std::max(widest, x));
  return m;
}

// Lines and the widest line as the bubble's label breaks them: at any grapheme cluster that would pass the
// width, at line feeds, with each known emoticon token drawn as a square one line high.
Measured measure(const ui::TextMetrics& metrics, const QString& text, const ui::Font& font, double lineHeight,
                 double maxWidth) {
  // Every cluster's advance in one call: the provider answers a whole text at once.
  thread_local std::vector<std::pair<int, int>> clusters;
  thread_local std::vector<double> advances;
  if (ui::GraphemeClusters::isSimple(text)) {
    metrics.unitAdvances(text, font, advances);
    return measureSimple(text, advances, lineHeight, maxWidth);
  }
  clusters.clear();
  const std::vector<int> bounds = ui::GraphemeClusters::boundaries(text);
  for (std::size_t k = 1; k < bounds.size(); ++k) clusters.emplace_back(bounds[k - 1], bounds[k] - bounds[k - 1]);
  metrics.advances(text, clusters, font, advances);
  Measured m;
  double x = 0;
  std::size_t c = 0;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    while (c < clusters.size() && clusters[c].first + clusters[c].second <= i) ++c;
    qsizetype next = text[i] == u'[' ? tokenEnd(text, i) : i;
    double w = 0;
    if (next > i && isKnownToken(QStringView(text).mid(i, next - i))) {
      w = lineHeight;
    } else {
      const auto [start, length] = clusters[c];
      next = start + length;
      if (text[i] == u'\n') {
        ++m.lines;
        m.widest = std::max(m.widest, x);
        x = 0;
        i = next;
        continue;
      }
      // Right after a token the rest of its last cluster is measured on its own, as the label does.
      w = start == i ? advances[c] : metrics.advance(QStringView(text).mid(i, next - i), font);
    }
    if (x > 0 && x + w > maxWidth + 1e-9) {
      ++m.lines;
      m.widest = std::max(m.widest, x);
      x = 0;
    }
    x += w;
    i = next;
  }
  m.widest = std::ceil(std::max(m.widest, x));
  return m;
}

}  // namespace

ui::Font KRChatTextBubbleView::textLabelFont() { return ui::Font::systemFontOfSize(15); }

double KRChatTextBubbleView::lineSpacing() { return 5; }

ui::Size KRChatTextBubbleView::bubbleSizeForText(const QString& text) {
  double textWidth = 0;
  double textHeight = 0;
  if (!text.isEmpty()) {
    const double width = ui::Screen::mainScreen().bounds().size.width - kSideMargins;
    static const ui::Font font = textLabelFont();
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    const double lineHeight = metrics.lineHeight(font);
    const Measured m = measure(metrics, text, font, lineHeight, width > 0 ? width : 1e9);
    textWidth = m.widest;
    textHeight = std::ceil(m.lines * lineHeight + (m.lines - 1) * lineSpacing());
  }
  const double bubbleWidth = textWidth < kNarrowText ? kLeastWidth : textWidth + kHorizontalPadding;
  return {bubbleWidth, std::max(kLeastHeight, textHeight + kVerticalPadding)};
}

double KRChatTextBubbleView::heightForBubbleWithObject(const MessageModel& model) {
  return bubbleSizeForText(model.content()).height;
}

void KRChatTextBubbleView::build() {
  KRChatBaseBubbleView::build();
  emojiLabel_ = std::make_shared<ui::LinkLabel>(ui::Rect{});
  emojiLabel_->setNumberOfLines(0);
  emojiLabel_->setFont(textLabelFont());
  emojiLabel_->setBackgroundColor(ui::Color::clear());
  emojiLabel_->setLineBreakMode(ui::LineBreakMode::TruncatingTail);
  emojiLabel_->setTextColor(ui::Color::darkText());
  emojiLabel_->setDisableEmoji(false);
  emojiLabel_->setLineSpacing(lineSpacing());
  emojiLabel_->setVerticalAlignment(ui::LinkLabelVerticalAlignment::Center);
  emojiLabel_->setCustomEmojiRegex(QString::fromUtf8("\\[/[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+\\]"));
  emojiLabel_->setCustomEmojiTable(emoticonTable());
  emojiLabel_->setImageLookup(
      [](const QString& name) { return KREmotionManager::shareManager()->getFaceImageFromEmotionName(name); });
  emojiLabel_->setDelegate(std::static_pointer_cast<KRChatTextBubbleView>(sharedView()));
  addSubview(emojiLabel_);
}

void KRChatTextBubbleView::setModel(const std::shared_ptr<MessageModel>& model) {
  KRChatBaseBubbleView::setModel(model);
  emojiLabel_->setText(model ? model->content() : QString());
  setNeedsLayout();
}

ui::Size KRChatTextBubbleView::sizeThatFits(const ui::Size&) const {
  return bubbleSizeForText(model() ? model()->content() : QString());
}

void KRChatTextBubbleView::layoutSubviews() {
  const ui::Rect b = bounds();
  emojiLabel_->setFrame({isSender() ? 13 : 13 + kArrowWidth, kVerticalPadding / 2, b.width() - kHorizontalPadding,
                         b.height() - kVerticalPadding});
}

bool KRChatTextBubbleView::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
  return KRChatBaseBubbleView::shouldReceiveTouch(recognizer, touch) && !emojiLabel_->linkAtPoint(touch.locationInView(emojiLabel_.get())).has_value();
}

void KRChatTextBubbleView::touchesEnded(const ui::TouchSet& touches, const ui::Event* event) {
  if (touches.size() == 1) {
    const auto& touch = *touches.begin();
    if (emojiLabel_->tapAtPoint(touch->locationInView(emojiLabel_.get()))) return;
  }
  KRChatBaseBubbleView::touchesEnded(touches, event);
}

// The tapped text is the partner's and may be private (or an address carrying a token): the console is told the
// kind of link only; the text goes to the screen.
void KRChatTextBubbleView::didSelectLink(ui::LinkLabel&, const QString& link, ui::LinkKind kind) {
  switch (kind) {
    case ui::LinkKind::URL:
      KRLOG(1, "UI", QStringLiteral("点击了链接"));
      raise(kRouterEventTextURLTapEventName, {{QStringLiteral("url"), link}});
      break;
    case ui::LinkKind::Email:
      KRLOG(1, "UI", QStringLiteral("点击了邮箱"));
      raise(kRouterEventTextEmailTapEventName, {{QStringLiteral("email"), link}});
      break;
    case ui::LinkKind::PhoneNumber:
      KRLOG(1, "UI", QStringLiteral("点击了电话"));
      raise(kRouterEventTextPhoneTapEventName, {{QStringLiteral("phone"), link}});
      break;
    case ui::LinkKind::Other:
      KRLOG(1, "UI", QStringLiteral("点击了不知道啥"));
      break;
  }
}
