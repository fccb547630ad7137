#pragma once

#include "Classes/Model/community/OMRestUser.h"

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
  [[nodiscard]] bool isMaleAuthor() const { return gender() == 1; }
  [[nodiscard]] QString defaultHeadImage() const {
    return isMaleAuthor() ? QStringLiteral("kCommonBoyDefaultHeadImage")
                          : QStringLiteral("kCommonGirlDefaultHeadImage");
  }
  [[nodiscard]] QString ownerIcon() const {
    return isMaleAuthor() ? QStringLiteral("community_post_host_boy") : QStringLiteral("community_post_host_girl");
  }
  [[nodiscard]] QString userTextColor() const {
    return isMaleAuthor() ? QStringLiteral("kBoyColor") : QStringLiteral("kGirlColor");
  }
  [[nodiscard]] QString fullUsername() const {
    const auto u = author();
    return u ? u->fullUsername() : QString();
  }
  [[nodiscard]] std::optional<QUrl> avatarURL() const {
    const auto u = author();
    return u ? u->avatarURL() : std::nullopt;
  }
};

// The author of an item: only an object "user" makes one.
[[nodiscard]] inline std::shared_ptr<OMRestUser> OMRestAuthorOf(const QJsonValue& user) {
  return user.isObject() ? std::make_shared<OMRestUser>(user) : nullptr;
}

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
