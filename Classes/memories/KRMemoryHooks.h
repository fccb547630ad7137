#pragma once

#include "Classes/Model/KRRestNote.h"

#include "Platform/UI/Controllers/ViewController.h"

#include <functional>
#include <memory>

// Screens of other subsystems that the memories open. A missing hook leaves the row without an action.
struct KRMemoryHooks {
  // The detail of a note from a card's layout's note.
  std::function<ui::ViewController::Ptr(const std::shared_ptr<KRRestNote>& note)> noteDetail;

  static void set(KRMemoryHooks hooks);
  [[nodiscard]] static const KRMemoryHooks& get();
};
