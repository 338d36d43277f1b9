#include "dialogs/CDropProgressDialog.h"

#include "resources/Resources.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace {

int Steps(std::size_t count) { return static_cast<int>(std::min<std::size_t>(count, INT_MAX)); }

}  // namespace

CDropProgressDialog::CDropProgressDialog(QWidget* owner) : m_owner(owner) {}

CDropProgressDialog::~CDropProgressDialog() { End(); }

void CDropProgressDialog::Begin(std::size_t fileCount) {
    End();
    m_dialog = new QProgressDialog(m_owner.data());
    auto* label = new QLabel(m_dialog);
    label->setTextFormat(Qt::PlainText);
    label->setText(QCoreApplication::translate("CDropProgressDialog", "Importing vCard files..."));
    m_dialog->setLabel(label);
    m_dialog->setCancelButtonText(QCoreApplication::translate("CDropProgressDialog", "Cancel"));
    m_dialog->setWindowTitle(
        QString::fromStdString(resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION)));
    // Modal over the sheet, so that nothing on the page changes while files are imported.
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(kMinimumDurationMs);
    m_dialog->setRange(0, Steps(fileCount));
    m_dialog->setValue(0);
}

bool CDropProgressDialog::Continue(std::size_t filesDone) {
    if (!m_dialog) return true;
    // Once shown, the modal dialog handles the application's events in setValue; before that,
    // only those that are not the user's, so the page cannot change under the import.
    m_dialog->setValue(Steps(filesDone));
    if (!m_dialog->isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !m_dialog->wasCanceled();
}

void CDropProgressDialog::End() {
    if (!m_dialog) return;
    m_dialog->hide();
    delete m_dialog.data();
}
