#pragma once

// The toolkit's threading rule: its windows, dialogs and control objects are made and used on
// the user-interface thread only (the thread of the Qt application object). The one exception
// is posting work to a window (CDialog::PostTask, TaskTarget::Post), which any thread may do.
// Debug builds check the rule at the toolkit's entry points.
namespace ui {

// True on the user-interface thread, and while there is no application object yet.
bool IsUserInterfaceThread();

// Stops a debug build when called from another thread; does nothing in a release build.
void AssertUserInterfaceThread();

}  // namespace ui
