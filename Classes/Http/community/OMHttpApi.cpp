/*
 * Describes the community service's operations as call objects, choosing an HTTP method and path
 * for each. `build` asks the shared community client for the request, attaches the road from
 * `road()` and sets the analytics label. Calls on one item go through `single`, which checks the
 * id before it forms the path. Nothing is sent here; that is left to whoever receives the call.
 */
#include "Classes/Http/community/OMHttpApi.h"

#include "Classes/Http/KRApiError.h"
#include "Classes/Http/community/OMHttpClient.h"
#include "Classes/shell/helpers/NSString+Extension.h"

#include <QUrl>

namespace {

// Methods are compared with these exactly, case included: "post" would count as a non-POST method
// and require an id.
const QString kGET = QStringLiteral("GET");
const QString kPOST = QStringLiteral("POST");

// The label is taken from the finished request's URL rather than from the `path` argument. For
// "/api/v3/block/12/" the text handed to `pathSchemaForPath` is "/api/v3/block/12", provided the
// client's base adds no path of its own.
std::shared_ptr<KRHttpApi> build(const QString& method, const QString& path, const QJsonObject& data) {
  auto api = std::make_shared<KRHttpApi>(OMHttpClient::client_API()->requestWithMethod(method, path, data),
                                         OMHttpApi::road());
  // The community's analytics labels name the decoded path without its trailing "/".
  QString schemaPath = api->request()->url().path(QUrl::FullyDecoded);
  if (schemaPath.endsWith(QLatin1Char('/'))) {
    schemaPath.chop(1);
  }
  api->setPath_schema(KRHttpApi::pathSchemaForPath(schemaPath));
  return api;
}

// POST goes to the collection; every other method to the item named by a decimal "id".
std::shared_ptr<KRHttpApi> single(const QJsonObject& data, const QString& method, const QString& collection,
                                  const QString& item) {
  // A new item has no id yet, so creation is decided before the id is looked at.
  if (method == kPOST) {
    return build(method, collection, data);
  }
  const auto id = NSString_Extension::decimalID(data.value(QStringLiteral("id")));
  if (!id) {
    // The caller still gets a call object, so a bad id is reported like other failures and needs
    // no null check.
    return KRHttpApi::unbuildable(QStringLiteral("id_requried"), OMHttpApi::road());
  }
  // An id of 7 turns "/api/v3/post/%1/" into "/api/v3/post/7/". The data is passed on whole, so
  // the id is also among the parameters.
  return build(method, item.arg(*id), data);
}

}  // namespace

// The handler is looked up inside the lambda, each time it is invoked, so one registered after the
// call was built is still found.
KRServiceRoad OMHttpApi::road() {
  // The central handler unless another was registered on the client (a test's recorder, say).
  return {kOMServerErrorDomain, kTimeoutInterval, [] {
            auto handler = OMHttpClient::client_API()->errorHandlerClass();
            return handler ? handler : KRApiError::handlerClass();
          }};
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiBanner() {
  return build(kGET, QStringLiteral("/api/v3/banner/homepage/"), {});
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiGroveCollection() { return build(kGET, QStringLiteral("/api/v3/block/"), {}); }

std::shared_ptr<KRHttpApi> OMHttpApi::apiMessageWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v3/message/"), data);
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiUserWithData(const QJsonObject& data, const QString& method) {
  // The profile path carries no id, so GET must branch off before `single`, which would refuse
  // data without one.
  if (method == kGET) {
    return build(method, QStringLiteral("/api/v3/user/profile/"), data);
  }
  return single(data, method, QStringLiteral("/api/v3/user/"), QStringLiteral("/api/v3/user/%1/"));
}

// Unlike the user call, GET has no special case here and needs an id, as does every method but
// POST.
std::shared_ptr<KRHttpApi> OMHttpApi::apiGroveSingleWithData(const QJsonObject& data, const QString& method) {
  return single(data, method, QStringLiteral("/api/v3/block/"), QStringLiteral("/api/v3/block/%1/"));
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiTreeSingleWithData(const QJsonObject& data, const QString& method) {
  return single(data, method, QStringLiteral("/api/v3/post/"), QStringLiteral("/api/v3/post/%1/"));
}

// Lists from the same path to which `apiTreeSingleWithData` posts a new item; only the method
// tells them apart.
std::shared_ptr<KRHttpApi> OMHttpApi::apiTreeCollectionWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v3/post/"), data);
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiBudSingleWithData(const QJsonObject& data, const QString& method) {
  return single(data, method, QStringLiteral("/api/v3/comment/"), QStringLiteral("/api/v3/comment/%1/"));
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiBudCollectionWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v3/comment/"), data);
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiSubBudSingleWithData(const QJsonObject& data, const QString& method) {
  return single(data, method, QStringLiteral("/api/v3/subcomment/"), QStringLiteral("/api/v3/subcomment/%1/"));
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiSubBudCollectionWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v3/subcomment/"), data);
}

// The caller's method is used as given and the path names no item, so no id is checked here;
// whatever identifies the post has to be in the data.
std::shared_ptr<KRHttpApi> OMHttpApi::apiCollectTreeWithData(const QJsonObject& data, const QString& method) {
  return build(method, QStringLiteral("/api/v2/collection/post/"), data);
}

// `OMHttpClient::reportResource` fills the data with the accused item's type, its id and the
// reason.
std::shared_ptr<KRHttpApi> OMHttpApi::apiReportResourceWithData(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/accusation/"), data);
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiMyBudWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v3/all_comment/"), data);
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiMyScoreWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v2/credit/"), data);
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiRankListWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v2/rank/credit/block/"), data);
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiRecommendWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v3/post/recommend/"), data);
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiAppealWithData(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/appeal/"), data);
}

std::shared_ptr<KRHttpApi> OMHttpApi::apiPraiseWithData(const QJsonObject& data, const QString& method) {
  return build(method, QStringLiteral("/api/v2/praise/comment/"), data);
}

// The search goes out as a POST, so on the service's own hosts the client adds the udid and its
// check value, as it does for writes.
std::shared_ptr<KRHttpApi> OMHttpApi::apiTreeSearchWithData(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v3/post/search/"), data);
}
