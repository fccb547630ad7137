#pragma once

#include <QJsonArray>
#include <QString>

#include <memory>

class KRQuote;
class KRStoreEngine;

// The daily quote: the stored one of the day, or at once one from the application's quotes while the service
// is asked for the days from it on, so the gaps are filled for next time.
namespace KRStoreQuotes {

[[nodiscard]] std::shared_ptr<KRQuote> quoteWithDate(KRStoreEngine& engine, int day);
// Stores quotes[k] for day + k where that day has none yet.
void fillGaps(KRStoreEngine& engine, int day, const QJsonArray& quotes);
// A random entry of the "quotes" resource, or the fixed sentence when there is none.
[[nodiscard]] QString fallbackText();

}  // namespace KRStoreQuotes
