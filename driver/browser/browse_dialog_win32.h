// The address browser's native dialog on Windows: dialog resource 101 (browse_dialog.rc) and its
// procedure BrowseAddressProc over a BrowseModel. As the Qt dialog, it holds no rule of its own:
// every user action goes to the model and the controls are then rewritten from it. The model's
// messages are shown as message boxes owned by the dialog while it is open.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "driver/browser/browse_model.h"

namespace kdx {

// Runs the dialog modally on the calling thread (any thread) with `ownerWindow` as its owner
// when that is a window handle; anything else opens it without owner. `initialise` sets the
// model up when the dialog initialises, before the controls show it. The address OK built, or
// nothing when the dialog was cancelled or could not be created.
std::optional<std::string> RunNativeBrowseDialog(BrowseModel &model, void *ownerWindow,
                                                 const std::function<void()> &initialise);

} // namespace kdx
