/*
 * Answers a request for a day's quote without waiting for the network. A stored row is returned
 * directly; otherwise a request goes out and the caller gets a new, unsaved quote with a fallback
 * text. When the reply arrives, a background queue passes it to fillGaps, which writes to the
 * store, so a later call for that day can find a row.
 */
#include "Classes/DB/KRStoreQuotes.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRQuote.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/shell/helpers/NSDate+Extension.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/PropertyList.h"

#include <QJsonObject>
#include <QRandomGenerator>

namespace KRStoreQuotes {
namespace {

constexpr int kDaysAsked = 5;

// Strips only line breaks, and only at the ends: "\n\nab\n" stops at begin 2 and end 4 and gives
// "ab". A text of nothing but breaks gives an empty string.
QString trimLineBreaks(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
  while (begin < end && isBreak(text[begin])) {
    ++begin;
  }
  while (end > begin && isBreak(text[end - 1])) {
    --end;
  }
  return text.mid(begin, end - begin);
}

// The resource is read anew on each call.
QStringList resourceQuotes() {
  const auto path = fnd::Bundle::mainBundle().pathForResource(QStringLiteral("quotes"), QStringLiteral("plist"));
  if (!path) {
    return {};
  }
  QStringList out;
  // An unreadable list becomes an empty one, and entries that are not strings are skipped.
  for (const QVariant& v : fnd::PropertyList::readFile(*path).value_or(QVariant()).toList()) {
    if (v.typeId() == QMetaType::QString) {
      out << v.toString();
    }
  }
  return out;
}

void fetchQuotes(const QString& date, std::function<void(const QJsonArray&)> done) {
  // A failed request leaves the store as it is; the next call for the day asks again.
  KRHttpApi::apiQuoteCollectionWithData(QJsonObject{{"date", date}, {"count", QString::number(kDaysAsked)}})
      ->requestWithSuccess(
          [done](const QJsonValue& data) { done(data.toObject().value(QStringLiteral("quotes")).toArray()); },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}

}  // namespace

QString fallbackText() {
  const QStringList texts = resourceQuotes();
  if (texts.isEmpty()) {
    return QStringLiteral("我颠覆了我的世界，只是为了适应你，如果你知道以前的我，你就知道我为你改变了多少。");
  }
  // The remainder keeps the index within 0 to size - 1; the empty check above also prevents a
  // division by zero.
  const quint32 pick = QRandomGenerator::global()->generate() % static_cast<quint32>(texts.size());
  return trimLineBreaks(texts[static_cast<qsizetype>(pick)]);
}

std::shared_ptr<KRQuote> quoteWithDate(KRStoreEngine& engine, int day) {
  if (auto stored = engine.selectOneModel<KRQuote>(KRStoreCatalogue::quoteOfDay(day))) {
    // Trimmed in the returned object only; the stored row keeps its line breaks.
    stored->setContent(trimLineBreaks(stored->content().toString()));
    return stored;
  }
  // The pending request must not keep the engine alive: if it is gone when the reply is handled,
  // the quotes are dropped.
  std::weak_ptr<KRStoreEngine> weak = engine.weak_from_this();
  fetchQuotes(NSDate_Extension::getDateString(NSDate_Extension::dateFromNumber(day)),
              [weak, day](const QJsonArray& quotes) {
                fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([weak, day, quotes] {
                  if (auto self = weak.lock()) {
                    fillGaps(*self, day, quotes);
                  }
                });
              });
  auto quote = std::make_shared<KRQuote>();
  quote->setDate(day);
  quote->setContent(fallbackText());
  return quote;
}

void fillGaps(KRStoreEngine& engine, int day, const QJsonArray& quotes) {
  // One transaction per quote, so a day that fails does not undo the others.
  for (qsizetype k = 0; k < quotes.size(); ++k) {
    const KRQuote quote(quotes[k].toObject());
    const int gapDay = day + static_cast<int>(k);
    // The check and the insert go together, so two passes over the same day cannot both store a quote.
    engine.inTransaction([&](fnd::SqliteDatabase& db) {
      const std::optional<int> stored = engine.selectCountModel<KRQuote>(db, KRStoreCatalogue::quoteOfDay(gapDay));
      // A failed count or insert rolls back; a day that already has a quote counts as success and
      // is left untouched.
      return stored && (*stored > 0 || engine.insertModel(db, quote, false));
    });
  }
}

}  // namespace KRStoreQuotes
