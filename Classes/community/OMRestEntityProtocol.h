#pragma once

#include "Classes/community/OMRestUser.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// What every community item (tree, bud, sub-bud, my-bud row) answers, so cards and reports treat them alike.
// Pictures and colours are skin keys and picture names, resolved by the caller.
class OMRestEntityProtocol {
 public:
  OMRestEntityProtocol() = default;
  OMRestEntityProtocol(const OMRestEntityProtocol&) = delete;
  OMRestEntityProtocol& operator=(const OMRestEntityProtocol&) = delete;
  virtual ~OMRestEntityProtocol() = default;

  // 1 tree, 2 bud, 3 sub-bud.
  [[nodiscard]] virtual unsigned entity_resource_type() const = 0;
  [[nodiscard]] virtual const QJsonValue& entityId() const = 0;
  [[nodiscard]] virtual const QJsonValue& entityCreateTimestamp() const = 0;
  [[nodiscard]] virtual const QJsonValue& entityContent() const = 0;
  [[nodiscard]] virtual const QJsonValue& entityOwnerUserId() const = 0;
  [[nodiscard]] virtual const QJsonValue& entityOwnerLoverId() const = 0;
  [[nodiscard]] virtual std::shared_ptr<OMRestUser> author() const = 0;

  // Forwarded to the author; an item without one reads as a female author without a name.
  [[nodiscard]] qint64 gender() const {
    const auto u = author();
    return u ? fnd::integerValueOf(u->gender()) : 0;
  }
  [[nodiscard]] QString defaultHeadImage() const { return authorOrEmpty()->defaultHeadImage(); }
  [[nodiscard]] QString ownerIcon() const { return authorOrEmpty()->ownerIcon(); }
  [[nodiscard]] QString userTextColor() const { return authorOrEmpty()->userTextColor(); }
  [[nodiscard]] QString fullUsername() const {
    const auto u = author();
    return u ? u->fullUsername() : QString();
  }
  [[nodiscard]] std::optional<QUrl> avatarURL() const {
    const auto u = author();
    return u && u->avatar() ? u->avatar()->getURL() : std::nullopt;
  }

 private:
  [[nodiscard]] std::shared_ptr<OMRestUser> authorOrEmpty() const {
    auto u = author();
    return u ? u : std::make_shared<OMRestUser>();
  }
};

// The protocol's stored members read from the model's own fields of the same names.
template <class Model>
class OMRestEntity : public OMRestEntityProtocol {
 public:
  [[nodiscard]] const QJsonValue& entityId() const override { return self().id(); }
  [[nodiscard]] const QJsonValue& entityCreateTimestamp() const override { return self().create_timestamp(); }
  [[nodiscard]] const QJsonValue& entityContent() const override { return self().content(); }
  [[nodiscard]] const QJsonValue& entityOwnerUserId() const override { return self().owner_user_id(); }
  [[nodiscard]] const QJsonValue& entityOwnerLoverId() const override { return self().owner_lover_id(); }
  [[nodiscard]] std::shared_ptr<OMRestUser> author() const override { return self().user(); }

 private:
  [[nodiscard]] const Model& self() const { return static_cast<const Model&>(*this); }
};
