#pragma once

#include "Classes/Model/KRRestNote.h"

#include "Platform/UI/Controllers/ViewController.h"

#include <functional>
#include <memory>

// Screens of other subsystems that the memories open. A missing hook leaves the row without an action.
struct KRMemoryHooks {
  // The detail of a note: from a card's layout's note, or only its id (the album's note button).
  std::function<ui::ViewController::Ptr(const std::shared_ptr<KRRestNote>& note)> noteDetail;
  std::function<ui::ViewController::Ptr(const QString& noteId)> noteDetailWithId;
  // The full-screen viewer over a list of picture addresses (full, thumbnail), starting at an index, with the
  // note button's action.
  std::function<void(ui::ViewController& over, int index)> openImageViewer;

  static void set(KRMemoryHooks hooks);
  [[nodiscard]] static const KRMemoryHooks& get();
};
