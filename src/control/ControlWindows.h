#pragma once

class CAddresses;
class CControlEvents;

// The windows of the control: the main sheet and the About box. They live in a module of their
// own beside the control's, loaded when a window is first asked for, so that a host that only
// adds entries never loads what windows need (the pages, the directory client and its TLS).
class ControlWindows {
  public:
    virtual ~ControlWindows() = default;

    // Runs the main sheet's modal loop on the store; the sheet is made at the first call and
    // kept, with its pages' state, until ForgetMainSheet.
    virtual void DoMainDialog(CControlEvents* events, CAddresses* store) = 0;
    virtual bool IsMainSheetShown() const = 0;
    // Presses the shown sheet's Cancel button.
    virtual void CancelMainSheet() = 0;
    // Destroys the sheet, before the store it was made on goes.
    virtual void ForgetMainSheet() = 0;
    virtual void AboutBox() = 0;
};

// The windows module's one entry point: `ControlWindows* VelmoraCreateControlWindows()`, the
// caller owning what it answers.
inline constexpr const char* kCreateControlWindows = "VelmoraCreateControlWindows";
using CreateControlWindows = ControlWindows* (*)();
