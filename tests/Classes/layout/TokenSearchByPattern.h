#pragma once

#include "Classes/layout/KRTextParser.h"
#include "Platform/Foundation/Regex.h"

// Cutting text with the token pattern alone, as the parser did before it matched tokens by hand: the reference
// that the parser's node lists are checked against, by the tests and the layout fuzz target.
inline KRTextNodeList tokenSearchByPatternAlone(const QString& text) {
  static const auto regex = fnd::Regex::compile(KRTextParser::tokenPattern(), fnd::Regex::kCaseInsensitive);
  KRTextNodeList list;
  const qsizetype length = text.size();
  qsizetype pos = 0;
  while (pos < length) {
    const auto match = regex->firstMatch(text, fnd::Range{pos, length - pos});
    if (!match || match->range.length == 0) {
      KRTextParser::processNormalText(text, {pos, length - pos}, list);
      break;
    }
    if (match->range.location > pos) KRTextParser::processNormalText(text, {pos, match->range.location - pos}, list);
    KRTextParser::addList(list, match->range, KRTextParser::getType(text, match->range));
    pos = match->range.end();
  }
  return list;
}
