#pragma once

#include "Classes/layout/KRDrawItemHead.h"
#include "Classes/layout/KRDrawItemIcon.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/layout/KRLayoutText.h"
#include "Platform/UI/Text/Font.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <climits>
#include <memory>
#include <optional>

// What every card kind of the layout manager builds with: skin fonts and colours by key, values of service
// JSON, and the common items.
namespace KRLayoutSupport {

[[nodiscard]] double screenWidth();
// Skin fonts do not change while the program runs, and making one resolves its family: each is kept once per
// thread, for the thread's life.
[[nodiscard]] const ui::Font& font(const char* key);
// Colours follow the theme, so they are asked for every time.
[[nodiscard]] ui::Color color(const char* key);
[[nodiscard]] double fontHeight(const ui::Font& f);
[[nodiscard]] qint64 integerOf(const QJsonValue& value);
[[nodiscard]] QString textOf(const QJsonValue& value);
[[nodiscard]] std::shared_ptr<KRDrawItemText> textItem(const QString& text, const ui::Rect& rect, const ui::Font& f,
                                                       const ui::Color& c);
[[nodiscard]] std::shared_ptr<KRDrawItemIcon> iconItem(const QString& imageName, const ui::Rect& rect);
// What a text item of the text would measure, without making one.
[[nodiscard]] ui::Size textSize(const QString& text, const ui::Font& f);
[[nodiscard]] QUrl urlOr(const std::optional<QUrl>& url);
// Lays a block of text out at (x, y) in a width and moves its items into the card; answers the layouter for its
// results (its heights, lines and end, not its items).
KRLayoutText textBlock(KRLayoutInfo& info, const QString& text, const ui::Rect& rect, int maxLine, const ui::Font& f,
                       const ui::Color& c);
// textBlock, and the cursor moved below the block and `gap` further.
KRLayoutText textBlockAdvancing(KRLayoutInfo& info, const QString& text, const ui::Rect& rect, int maxLine,
                                const ui::Font& f, const ui::Color& c, double gap);
// A time stamp in milliseconds as the explicit date and time cards show; empty for none.
[[nodiscard]] QString explicitTime(const QJsonValue& timestamp);
// A plain rectangle of one colour: separators, bands, bars.
[[nodiscard]] std::shared_ptr<KRDrawItem> band(const ui::Rect& rect, const ui::Color& c);
// A picture slot of a card's pictures: the viewer opens at `index`.
[[nodiscard]] std::shared_ptr<KRDrawItemImage> photoSlot(const ui::Rect& rect, int index);
// A round avatar over its placeholder; the caller says where the picture comes from.
[[nodiscard]] std::shared_ptr<KRDrawItemHead> roundHead(const ui::Rect& rect, const ui::Image::Ptr& placeholder);
// An invisible tap area answering with `index`, lit in `highlight` while touched when there is one.
[[nodiscard]] std::shared_ptr<KRDrawItemInteractionRect> tapArea(const ui::Rect& rect, int index,
                                                                 std::optional<ui::Color> highlight);

}  // namespace KRLayoutSupport
