#pragma once

#include "storage/TMainDataModule.h"

#include <optional>

class QWidget;

// Asks what a save that met another user's work should do: keep their work for those results,
// or write this user's changes over it; nothing when the user cancels.
std::optional<TMainDataModule::ConflictChoice> askConflictChoice(QWidget* parent,
                                                                 const SaveConflict& conflict);
