#pragma once

#include "dialogs/CVCardDropImport.h"

#include <QPointer>
#include <QProgressDialog>

#include <cstddef>

class QWidget;

// The progress of a file drop as the user sees it: a window-modal progress dialog with Cancel
// over the window that took the drop. It appears only when the drop lasts longer than about a
// second; between files it lets the application handle its events, so the desktop keeps
// painting and Cancel can be pressed.
class CDropProgressDialog final : public vcard::CVCardDropImport::Progress {
  public:
    // How long a drop runs before the dialog appears, in milliseconds.
    static constexpr int kMinimumDurationMs = 1000;

    explicit CDropProgressDialog(QWidget* owner);
    ~CDropProgressDialog();
    CDropProgressDialog(const CDropProgressDialog&) = delete;
    CDropProgressDialog& operator=(const CDropProgressDialog&) = delete;

    void Begin(std::size_t fileCount) override;
    bool Continue(std::size_t filesDone) override;
    void End() override;

    // The dialog between Begin and End, null otherwise.
    QProgressDialog* GetDialog() const { return m_dialog.data(); }

  private:
    QPointer<QWidget> m_owner;
    // A child of the owner, which may take it along when its window goes first.
    QPointer<QProgressDialog> m_dialog;
};
