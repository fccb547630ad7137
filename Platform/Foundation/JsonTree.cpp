/*
 * Scans JSON text by recursive descent and appends one node per key or value in text order, with a
 * container ahead of its contents. The scanner moves a single read position forward and writes
 * straight into the new tree's node and value lists. Tokens whose meaning is Qt's to decide are
 * handed to Qt one by one, and their results are stored beside the nodes. A false from any step
 * travels up unchanged to parse(), which drops the partly filled tree and returns nothing.
 */
#include "Platform/Foundation/JsonTree.h"

#include "Platform/Foundation/JsonNode.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace fnd {
namespace {

using Node = JsonTree::Node;
using Type = JsonTree::Type;

// The value of one token as Qt reads it inside an array; nothing when Qt refuses it.
std::optional<QJsonValue> qtReads(const char* token, qsizetype length) {
  // A QJsonDocument holds an array or object at the top, so a lone number or text is wrapped in
  // brackets: 1.5 is read as [1.5] and element 0 is taken.
  QByteArray wrapped;
  wrapped.reserve(length + 2);
  wrapped.append('[').append(token, length).append(']');
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
    return std::nullopt;
  }
  return document.array().at(0);
}

// Methods that read a token expect `p_` on its first byte, with blanks already skipped, and leave
// it just after the token when they succeed. After a false, neither the position nor the lists can
// be used further.
class Scanner {
 public:
  Scanner(QByteArrayView text, std::vector<Node>& nodes, std::vector<QJsonValue>& values)
      : base_(reinterpret_cast<const unsigned char*>(text.data())),
        p_(base_),
        end_(base_ + text.size()),
        nodes_(nodes),
        values_(values) {}

  bool document() {
    skipSpace();
    if (p_ >= end_ || (*p_ != '[' && *p_ != '{')) {
      return false;
    }
    if (!value(0)) {
      return false;
    }
    skipSpace();
    // Only blanks may follow the top-level value, so "[1] x" is refused here.
    return p_ == end_;
  }

 private:
  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
      ++p_;
    }
  }

  [[nodiscard]] std::uint32_t offset(const unsigned char* q) const { return std::uint32_t(q - base_); }

  // `depth` is the number of containers around this value. The document starts at 0, so the
  // outermost container is checked against kMaxDepth as 1.
  bool value(int depth) {
    if (p_ >= end_) {
      return false;
    }
    switch (*p_) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string(false);
      case 't':
        return literal("true", Type::True);
      case 'f':
        return literal("false", Type::False);
      case 'n':
        return literal("null", Type::Null);
      default:
        return number();
    }
  }

  bool literal(const char* word, Type type) {
    const auto length = std::strlen(word);
    // The remaining length is checked before memcmp, so a text cut off in mid-word is not read
    // past its end. What follows the word is left to members(): in "[truex]" it finds 'x' where a
    // comma or bracket must be.
    if (std::size_t(end_ - p_) < length || std::memcmp(p_, word, length) != 0) {
      return false;
    }
    nodes_.push_back(Node{offset(p_), std::uint32_t(length), 0, type, 0});
    p_ += length;
    return true;
  }

  static bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

  bool digits() {
    if (p_ >= end_ || !isDigit(*p_)) {
      return false;
    }
    while (p_ < end_ && isDigit(*p_)) {
      ++p_;
    }
    return true;
  }

  // The strict JSON grammar only; Qt's own, looser reading of other forms is left to Qt.
  bool number() {
    const unsigned char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) {
      ++p_;
    }
    // A leading zero ends the integer part. In "[01]" the scan stops before the 1, which members()
    // then refuses because it is neither a comma nor the closing bracket.
    if (p_ < end_ && *p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    // The sign is not counted: "-42" spans three bytes but has two integer digits.
    const std::ptrdiff_t integerDigits = p_ - start - (negative ? 1 : 0);
    bool plain = true;
    if (p_ < end_ && *p_ == '.') {
      plain = false;
      ++p_;
      if (!digits()) {
        return false;
      }
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      plain = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
        ++p_;
      }
      if (!digits()) {
        return false;
      }
    }
    // The top level is a container, so a number that reaches the end of the text belongs to one
    // that was not closed.
    if (p_ >= end_) {
      return false;
    }
    Node n{offset(start), std::uint32_t(p_ - start), 0, Type::Number, 0};
    // "-0" goes to Qt too: whether it is an integer or a negative zero is Qt's call.
    if (plain && integerDigits <= 18 && !(negative && integerDigits == 1 && start[1] == '0')) {
      n.flags = JsonTree::kShortInteger;
    } else {
      // Fractions, exponents, integers of 19 or more digits and "-0" come here. The result goes
      // into `values_`, and `extra` takes the list's size before the push, which is the index of
      // the new entry.
      auto v = qtReads(reinterpret_cast<const char*>(start), p_ - start);
      if (!v || !v->isDouble()) {
        return false;
      }
      n.flags = JsonTree::kFromQt;
      n.extra = std::uint32_t(values_.size());
      values_.push_back(*v);
    }
    nodes_.push_back(n);
    return true;
  }

  static bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

  // One well-formed UTF-8 sequence that is not a noncharacter; moves past it.
  bool utf8() {
    const unsigned char c = *p_;
    const std::ptrdiff_t left = end_ - p_;
    char32_t cp = 0;
    int length = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes from 0xF5 up would pass U+10FFFF. A
    // continuation byte such as 0x80 cannot begin a sequence either.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    } else {
      return false;
    }
    if (left < length) {
      return false;
    }
    for (int i = 1; i < length; ++i) {
      if (!isContinuation(p_[i])) {
        return false;
      }
    }
    // Two bytes cover U+0080 to U+07FF, which holds no surrogates or noncharacters, so the code
    // point need not be computed.
    if (length == 2) {
      p_ += 2;
      return true;
    }
    if (length == 3) {
      // For E2 82 AC the parts are 0x2000, 0x80 and 0x2C, which join to U+20AC.
      cp = (char32_t(c & 0x0F) << 12) | (char32_t(p_[1] & 0x3F) << 6) | char32_t(p_[2] & 0x3F);
      // Below 0x800 the form is overlong, since two bytes would do. Surrogates are not characters
      // in UTF-8.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
      }
    } else {
      cp = (char32_t(c & 0x07) << 18) | (char32_t(p_[1] & 0x3F) << 12) | (char32_t(p_[2] & 0x3F) << 6) |
           char32_t(p_[3] & 0x3F);
      // Below 0x10000 the form is overlong. A lead byte of 0xF4 can still go too high: F4 90 80 80
      // gives 0x110000.
      if (cp < 0x10000 || cp > 0x10FFFF) {
        return false;
      }
    }
    // The mask drops the plane and the lowest bit, so it matches the last two code points of every
    // plane: U+1FFFF gives 0xFFFE just as U+FFFE does.
    if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) {
      return false;
    }
    p_ += length;
    return true;
  }

  static int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') {
      return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
      return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
      return c - 'A' + 10;
    }
    return -1;
  }

  // The code unit of "\uXXXX" at `q`, or -1 when that is not one.
  [[nodiscard]] int unicodeEscape(const unsigned char* q) const {
    // The length test comes first, so `q` may lie at the very end of the text, as it can when the
    // second half of a pair is looked for.
    if (end_ - q < 6 || q[0] != '\\' || q[1] != 'u') {
      return -1;
    }
    int u = 0;
    for (int i = 2; i < 6; ++i) {
      const int h = hexValue(q[i]);
      if (h < 0) {
        return -1;
      }
      u = u * 16 + h;
    }
    return u;
  }

  static bool isNoncharacter(char32_t cp) { return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE; }

  // Moves past one escape. False when only Qt can say what it means (unknown escapes, zero, lone
  // surrogates, noncharacters); the caller then still finds the end of the text.
  bool plainEscape() {
    // The caller has made sure that two bytes remain, so p_[1] can be read.
    switch (p_[1]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        p_ += 2;
        return true;
      default:
        break;
    }
    const int u = unicodeEscape(p_);
    // `u <= 0` covers both the -1 of a malformed escape and a zero code unit. A low surrogate
    // standing first has no partner.
    if (u <= 0 || (u >= 0xDC00 && u <= 0xDFFF) || isNoncharacter(char32_t(u))) {
      return false;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      const int low = unicodeEscape(p_ + 6);
      if (low < 0xDC00 || low > 0xDFFF ||
          isNoncharacter(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00))) {
        return false;
      }
      p_ += 12;
      return true;
    }
    p_ += 6;
    return true;
  }

  // Reads a text from its opening quote to the first unescaped quote. The node's start and size
  // leave out both quotes.
  bool string(bool isKey) {
    const unsigned char* quote = p_++;
    bool escaped = false;
    bool qtOnly = false;
    bool nonAscii = false;
    for (;;) {
      if (p_ >= end_) {
        return false;
      }
      const unsigned char c = *p_;
      if (c == '"') {
        break;
      }
      if (c == '\\') {
        escaped = true;
        if (end_ - p_ < 2) {
          return false;
        }
        if (!plainEscape()) {
          qtOnly = true;
          // Skipping the backslash and the byte after it is enough to go on: hex digits that
          // follow are passed over as ordinary characters, and the closing quote is still found.
          p_ += 2;
        }
        continue;
      }
      if (c < 0x20) {
        return false;
      }
      if (c < 0x80) {
        ++p_;
        continue;
      }
      nonAscii = true;
      if (!utf8()) {
        return false;
      }
    }
    Node n{offset(quote + 1), std::uint32_t(p_ - quote - 1), 0, Type::String, 0};
    ++p_;
    if (escaped) {
      // Keys are compared as bytes, so a key with escapes is left to Qt.
      if (isKey) {
        return false;
      }
      // Non-ASCII bytes need no flag of their own here, because the decoding of escaped texts
      // converts the stretches between escapes from UTF-8 anyway.
      if (!qtOnly) {
        n.flags = JsonTree::kEscaped;
        nodes_.push_back(n);
        return true;
      }
      // `p_` is already past the closing quote, so the token passed to Qt includes both quotes.
      auto v = qtReads(reinterpret_cast<const char*>(quote), p_ - quote);
      if (!v || !v->isString()) {
        return false;
      }
      n.flags = JsonTree::kFromQt;
      n.extra = std::uint32_t(values_.size());
      values_.push_back(*v);
    } else if (nonAscii) {
      n.flags = JsonTree::kNonAscii;
    }
    nodes_.push_back(n);
    return true;
  }

  // The members of an array or object, separated by commas, up to the closing mark.
  template <typename Member>
  bool members(char close, std::uint32_t& count, const Member& member) {
    skipSpace();
    if (p_ < end_ && *p_ == close) {
      ++p_;
      return true;
    }
    for (;;) {
      if (!member()) {
        return false;
      }
      ++count;
      skipSpace();
      if (p_ >= end_) {
        return false;
      }
      if (*p_ == close) {
        ++p_;
        return true;
      }
      if (*p_ != ',') {
        return false;
      }
      ++p_;
      // After a comma another member must follow. In "[1,]" the bracket reaches number(), which
      // finds no digit and refuses it.
      skipSpace();
    }
  }

  bool array(int depth) {
    if (depth > JsonTree::kMaxDepth) {
      return false;
    }
    // The index is kept instead of a reference, because adding the children can reallocate the
    // vector. Size and count are filled in afterwards.
    const std::size_t self = nodes_.size();
    nodes_.push_back(Node{offset(p_), 0, 0, Type::Array, 0});
    ++p_;
    std::uint32_t count = 0;
    if (!members(']', count, [&] { return value(depth); })) {
      return false;
    }
    // The end index lets readers step over the whole subtree. "[1,[2]]" has nodes 0 to 3: the
    // outer array at 0 and the inner one at 2 both end at 4.
    nodes_[self].size = std::uint32_t(nodes_.size());
    nodes_[self].extra = count;
    return true;
  }

  bool object(int depth) {
    if (depth > JsonTree::kMaxDepth) {
      return false;
    }
    const std::size_t self = nodes_.size();
    nodes_.push_back(Node{offset(p_), 0, 0, Type::Object, 0});
    ++p_;
    std::uint32_t count = 0;
    const auto member = [&] {
      // A key adds exactly one node and its value comes directly after it, which is the layout
      // that uniqueKeys() and JsonNode rely on.
      if (p_ >= end_ || *p_ != '"' || !string(true)) {
        return false;
      }
      skipSpace();
      if (p_ >= end_ || *p_ != ':') {
        return false;
      }
      ++p_;
      skipSpace();
      return value(depth);
    };
    if (!members('}', count, member)) {
      return false;
    }
    nodes_[self].size = std::uint32_t(nodes_.size());
    nodes_[self].extra = count;
    // Keys are compared after all members are read. Nested objects have finished their own check
    // by then, so they can share the `keys_` buffer with this one.
    return count < 2 || uniqueKeys(self);
  }

  // Qt keeps one of repeated keys; which one is left to Qt.
  bool uniqueKeys(std::size_t self) {
    keys_.clear();
    const std::uint32_t end = nodes_[self].size;
    for (std::uint32_t i = std::uint32_t(self) + 1; i < end;) {
      const Node& key = nodes_[i];
      keys_.emplace_back(reinterpret_cast<const char*>(base_) + key.start, key.size);
      const Node& value = nodes_[i + 1];
      // Moves to the next key: a container value gives its end index, while any other value takes
      // one node after its key.
      i = value.type == Type::Array || value.type == Type::Object ? value.size : i + 2;
    }
    // Up to 16 keys are compared pairwise, at most 120 comparisons. Larger objects sort the views
    // so that equal keys become neighbours; the nodes keep their text order.
    if (keys_.size() <= 16) {
      for (std::size_t a = 0; a < keys_.size(); ++a) {
        for (std::size_t b = a + 1; b < keys_.size(); ++b) {
          if (keys_[a] == keys_[b]) {
            return false;
          }
        }
      }
      return true;
    }
    std::sort(keys_.begin(), keys_.end());
    return std::adjacent_find(keys_.begin(), keys_.end()) == keys_.end();
  }

  const unsigned char* base_;
  const unsigned char* p_;
  const unsigned char* end_;
  std::vector<Node>& nodes_;
  std::vector<QJsonValue>& values_;
  std::vector<std::string_view> keys_;
};

}  // namespace

std::optional<JsonTree> JsonTree::parse(QByteArrayView utf8) {
  // Offsets are 32-bit.
  if (utf8.size() >= 0x7FFFFFFF) {
    return std::nullopt;
  }
  JsonTree tree;
  tree.text_ = utf8;
  // Only a starting capacity: a text with more than one node per 12 bytes makes the vector grow.
  tree.nodes_.reserve(std::size_t(utf8.size() / 12) + 4);
  Scanner scanner(utf8, tree.nodes_, tree.values_);
  if (!scanner.document()) {
    return std::nullopt;
  }
  // Nodes hold offsets and indexes, not pointers into the vectors, so moving the tree out leaves
  // them valid.
  return tree;
}

// The returned node points at this very tree object, so take it once the tree has reached its
// final place; a later move of the tree would not carry the node along.
JsonNode JsonTree::root() const { return nodes_.empty() ? JsonNode() : JsonNode(this, 0); }

}  // namespace fnd
