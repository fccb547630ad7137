/*
 * The first call to cloudStore starts the store and redirects the application's upload and
 * download hosts to it; later calls return the same store. MediaRoad wraps that store for tests:
 * its SetUp empties the objects, faults, recorded calls, toasts and analytics, so what a test
 * reads back is its own. The redirection itself is not undone between tests.
 */
#pragma once

// The loopback cloud object store, shared by the test programs of media transfer: one store per program,
// the application's configuration pointed at it before any client is made, and its clock tied to the
// program's (virtual) clock so token deadlines follow the tests.
#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Platform/Foundation/Clock.h"
#include "standin/cloudstore/CloudStore.h"
#include "tests/support/AnalyticsLog.h"
#include "tests/support/TestCase.h"

#include <QJsonObject>
#include <QStringList>

#include <cstdlib>
#include <memory>

namespace media_test {

// The lambda initialises a static, so it runs once, on first use, and the returned reference stays
// valid until the program's statics are destroyed.
inline standin::CloudStore& cloudStore() {
  static std::unique_ptr<standin::CloudStore> store = [] {
    standin::CloudStore::Options options;
    // The store takes its key pair from the application's own configuration, so tokens the
    // application signs can be verified. Both keys are read before the same section is overridden
    // below.
    options.accessKey = KRAppConfiguration::string(QStringLiteral("cloud_store"), QStringLiteral("access_key"));
    options.secretKey = KRAppConfiguration::string(QStringLiteral("cloud_store"), QStringLiteral("secret_key"));
    // The clock is asked on each check instead of being copied once, so advancing the virtual
    // clock can make an issued token expire.
    options.now = [] { return fnd::Clock::now(); };
    auto s = std::make_unique<standin::CloudStore>(options);
    if (!s->start()) {
      // Without a store there are no hosts to redirect to, so the program ends here.
      std::abort();
    }
    KRAppConfiguration::overrideSection(QStringLiteral("couple_service"),
                                        QJsonObject{{QStringLiteral("upload_host"), s->uploadHost()}});
    KRAppConfiguration::overrideSection(
        QStringLiteral("cloud_store"),
        QJsonObject{{QStringLiteral("download_hosts"),
                     QJsonObject{{standin::CloudStore::kNoteBucket, s->downloadHost(standin::CloudStore::kNoteBucket)},
                                 {standin::CloudStore::kCommunityBucket,
                                  s->downloadHost(standin::CloudStore::kCommunityBucket)}}}});
    return s;
  }();
  return *store;
}

class MediaRoad : public korrintest::TestCase {
 protected:
  void SetUp() override {
    korrintest::TestCase::SetUp();
    store_ = &cloudStore();
    store_->clear();
    store_->setOmitKeyInReply(false);
    // Upload and both download services keep separate faults and call logs, so all three have to
    // be cleared.
    for (auto* service : {&store_->uploadService(), &store_->downloadService(standin::CloudStore::kNoteBucket),
                          &store_->downloadService(standin::CloudStore::kCommunityBucket)}) {
      service->clearFaults();
      service->clearCalls();
    }
    KRHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
    KRToast::clearHistory();
    analytics_.start();
  }

  [[nodiscard]] static QStringList toastTexts() {
    QStringList texts;
    for (const auto& shown : KRToast::history()) {
      texts.append(shown.text);
    }
    return texts;
  }

  // Joins host and key without escaping the key, so a caller must pass one that is already fit for
  // a URL. Needs store_, and so SetUp, first.
  [[nodiscard]] QString downloadAddress(const QString& key,
                                        const QString& bucket = standin::CloudStore::kNoteBucket) const {
    return QStringLiteral("http://") + store_->downloadHost(bucket) + QLatin1Char('/') + key;
  }

  standin::CloudStore* store_ = nullptr;
  korrintest::AnalyticsLog analytics_;
  korrintest::AnalyticsEvents events_{analytics_};
};

}  // namespace media_test
