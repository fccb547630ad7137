#pragma once

#include "Platform/UI/Views/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

// Interface files are built in code: a screen registers, under the file's name, a function that makes its
// top-level views (wiring outlets into the owner it is given); loading the name runs it.
class InterfaceLoader final {
 public:
  using Factory = std::function<std::vector<View::Ptr>(const std::shared_ptr<Responder>& owner)>;

  // A later registration under the same name replaces the earlier one.
  static void registerInterface(const QString& name, Factory factory);
  [[nodiscard]] static bool hasInterface(const QString& name);
  // The top-level views, in order; none when nothing is registered under the name.
  [[nodiscard]] static std::vector<View::Ptr> loadNibNamed(const QString& name,
                                                           const std::shared_ptr<Responder>& owner = nullptr);
};

}  // namespace ui
