#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace ui {

// User-perceived characters of a text (an emoji with its modifiers, a letter with its accents, a flag) and
// where lines may break between them, so layout never splits one.
class GraphemeClusters final {
 public:
  // True when every UTF-16 unit of the text is a cluster of its own (Latin up to the combining marks, common CJK
  // ideographs and punctuation, full-width forms, line feeds but no carriage return), so no break rules apply.
  [[nodiscard]] static bool isSimple(QStringView text);
  // Calls `fn(start, length)` for each cluster, in UTF-16 units.
  static void forEach(QStringView text, const std::function<void(int start, int length)>& fn);
  // Cluster boundaries: 0, each cluster end, text length (a single 0 for empty text).
  [[nodiscard]] static std::vector<int> boundaries(QStringView text);
  // Positions (> 0) after which a line may break by the Unicode line-breaking rules.
  [[nodiscard]] static std::vector<int> lineBreakOpportunities(QStringView text);
};

}  // namespace ui
