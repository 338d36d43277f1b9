/*
 * Asks the user for a file to open through a QFileDialog set up from the options, unless a hook is
 * installed, which then answers alone. The hook is one process-wide value, read by GetOpenFileName
 * and exchanged by SetOpenFileHook.
 */
#include "ui/OpenFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace ui {
namespace {

OpenFileHook& CurrentHook() {
    static OpenFileHook hook;
    return hook;
}

QString FilterText(const OpenFileOptions& options) {
    QStringList filters;
    for (const auto& [text, patterns] : options.filters) {
        QString list = QString::fromStdString(patterns);
        list.replace(QLatin1Char(';'), QLatin1Char(' '));
        // ("Images", "*.bmp;*.dib") becomes "Images (*.bmp *.dib)", the form Qt parses. Both
        // values go into one arg call, so a "%2" within the text is not taken for a placeholder.
        filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(text), list);
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

std::optional<std::string> GetOpenFileName(const OpenFileOptions& options) {
    if (CurrentHook()) return CurrentHook()(options);
    QFileDialog dialog(options.owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((options.flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
    dialog.setNameFilter(FilterText(options));
    if (!options.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(options.defaultExtension));
    if (!options.initialFileName.empty()) {
        const QFileInfo initial(QString::fromStdString(options.initialFileName));
        if (!initial.path().isEmpty()) dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

OpenFileHook SetOpenFileHook(OpenFileHook hook) {
    // The previous hook is handed back so that the caller can restore it; installing an empty one
    // brings the real dialog back.
    OpenFileHook previous = std::move(CurrentHook());
    CurrentHook() = std::move(hook);
    return previous;
}

}  // namespace ui
