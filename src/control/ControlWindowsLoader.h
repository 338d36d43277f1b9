#pragma once

#include "control/ControlWindows.h"

#include <memory>
#include <string>

// Loads the windows module, velmora-sheet.so beside the module this code is in, once per
// process, and makes its ControlWindows.
class ControlWindowsLoader {
  public:
    // Null, with the loader's reason in `error`, when the module cannot be loaded.
    static std::unique_ptr<ControlWindows> Load(std::string* error);
};
