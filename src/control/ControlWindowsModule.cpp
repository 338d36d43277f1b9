// The entry point of velmora-sheet.so, the control's windows module.
#include "control/CControlWindows.h"

extern "C" __attribute__((visibility("default"))) ControlWindows* VelmoraCreateControlWindows() {
    return new CControlWindows();
}
