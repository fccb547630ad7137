#pragma once

#include "Classes/layout/KRDrawItemIcon.h"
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

}  // namespace KRLayoutSupport
