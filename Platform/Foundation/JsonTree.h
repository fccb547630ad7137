#pragma once

#include <QByteArrayView>
#include <QJsonValue>

#include <cstdint>
#include <optional>
#include <vector>

namespace fnd {

class JsonNode;

// UTF-8 JSON read once into a flat list of nodes that point into the text, so models can take the members
// they declare without building Qt's JSON objects first. It reads only what it is sure Qt reads the same way:
// a top-level array or object of plain JSON, keys without escapes and without repeats, well-formed UTF-8 with
// no control characters or noncharacters, nesting up to kMaxDepth. Anything else gives nothing, and the
// caller reads the text with Qt instead, so both roads accept the same texts and give the same values.
// Numbers other than short integers, and texts with escapes whose reading is not plain (unknown escapes, zero,
// lone surrogates, noncharacters), are read by Qt itself while scanning.
class JsonTree final {
 public:
  static constexpr int kMaxDepth = 64;

  enum class Type : std::uint8_t { Null, False, True, Number, String, Array, Object };
  enum Flags : std::uint8_t {
    kShortInteger = 1,  // number: at most 18 digits, no fraction or exponent
    kFromQt = 2,        // number or text: its value is values_[extra]
    kNonAscii = 4,      // text: holds bytes above 0x7f
    kEscaped = 8,       // text: holds only the escapes JsonNode decodes itself
  };

  struct Node {
    std::uint32_t start = 0;  // offset of the token; a text's first byte after the quote
    std::uint32_t size = 0;   // text: bytes between the quotes; number: token length; array, object: end index
    std::uint32_t extra = 0;  // array: element count; object: member count; kFromQt: index in values_
    Type type = Type::Null;
    std::uint8_t flags = 0;
  };

  // Nothing when the text is outside what this reader reads (see above). The tree points into `utf8`, which
  // must outlive it and its nodes.
  [[nodiscard]] static std::optional<JsonTree> parse(QByteArrayView utf8);

  [[nodiscard]] JsonNode root() const;

  [[nodiscard]] const Node& node(std::uint32_t index) const { return nodes_[index]; }
  [[nodiscard]] const char* text() const { return text_.data(); }
  [[nodiscard]] const QJsonValue& qtValue(std::uint32_t index) const { return values_[index]; }

 private:
  QByteArrayView text_;
  std::vector<Node> nodes_;
  std::vector<QJsonValue> values_;
};

}  // namespace fnd
