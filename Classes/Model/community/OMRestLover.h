#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <memory>

#define OMRestLover_FIELDS(F)                                        \
  F(JSON, QJsonValue, prefix, setPrefix, "prefix")                   \
  F(JSON, QJsonValue, male_postfix, setMale_postfix, "male_postfix") \
  F(JSON, QJsonValue, female_postfix, setFemale_postfix, "female_postfix")

// The community names of a couple: a shared prefix and each partner's postfix.
class OMRestLover final : public KRRestfulModel {
  FND_MODEL(OMRestLover, OMRestLover_FIELDS)

  OMRestLover() = default;
  explicit OMRestLover(const QJsonValue& dictionary);
  [[nodiscard]] static std::shared_ptr<OMRestLover> initWithDictionary(const QJsonValue& dictionary);

  // Each name as text, the empty text when missing.
  [[nodiscard]] QString prefixText() const;
  [[nodiscard]] QString malePostfixText() const;
  [[nodiscard]] QString femalePostfixText() const;
  [[nodiscard]] QString maleFullname() const;
  [[nodiscard]] QString femaleFullname() const;

  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;
};
