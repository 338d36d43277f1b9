#include "VCardImport.h"

#include "CControlClient.h"

#include "dialogs/CVCardDropImport.h"
#include "store/AddressList.h"
#include "store/CAddresses.h"
#include "store/CollectingAddressList.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>

namespace {

// The modal sheet, once it shows; a box shown before it (waiting for its answer) is not.
QTabWidget* ShownSheetTabs() {
    QWidget* sheet = QApplication::activeModalWidget();
    return sheet ? sheet->findChild<QTabWidget*>() : nullptr;
}

// The window of the address book page that takes dropped files.
QWidget* DropTarget(QTabWidget* tabs) {
    // The address book page is the first; its window exists once it has been shown.
    tabs->setCurrentIndex(0);
    QApplication::processEvents();
    QWidget* page = tabs->widget(0);
    if (!page) return nullptr;
    if (page->acceptDrops()) return page;
    for (QWidget* child : page->findChildren<QWidget*>()) {
        if (child->acceptDrops()) return child;
    }
    return nullptr;
}

// How long the shown sheet's address book page has to take files. Until the sheet shows
// there is no limit: a box before it may wait for its answer, and the guard ends the wait with
// the dialog.
constexpr std::chrono::seconds kPageWait{10};

// Drops the files on the address book page as a file manager's drag would.
void DropWhenShown(QObject* guard, const QStringList& files,
                   std::optional<QDeadlineTimer> pageDeadline) {
    QTabWidget* tabs = ShownSheetTabs();
    QWidget* target = tabs ? DropTarget(tabs) : nullptr;
    if (!target) {
        if (tabs && !pageDeadline) pageDeadline = QDeadlineTimer(kPageWait);
        if (!pageDeadline || !pageDeadline->hasExpired())
            QTimer::singleShot(100, guard, [=] { DropWhenShown(guard, files, pageDeadline); });
        else
            std::fprintf(stderr, "velmora-host: the address book took no files\n");
        return;
    }
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls.push_back(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    if (enter.isAccepted()) QApplication::sendEvent(target, &drop);
    if (!drop.isAccepted()) std::fprintf(stderr, "velmora-host: the address book took no files\n");
}

}  // namespace

int ImportFiles(const std::string& database, const std::vector<std::string>& files) {
    CAddresses book(database.empty() ? std::string("address.mdb") : database);
    if (!book.OpenOrCreate()) {
        std::fprintf(stderr, "velmora-host: %s\n", book.OpenError().c_str());
        return 1;
    }
    // Nobody sees the list, so its items stay in the order they come.
    CollectingAddressList list;
    vcard::CVCardDropImport import(book, list);
    std::size_t added = 0;
    bool failed = false;
    try {
        added = import.Import(files);
    } catch (const std::exception& error) {
        // The entries added before the error stay; the count below says how many.
        added = static_cast<std::size_t>(list.GetCount());
        std::fprintf(stderr, "velmora-host: %s\n", error.what());
        failed = true;
    }
    // A card already in the book is passed over, not refused: it does not fail the import.
    const std::size_t already = import.AlreadyInBook();
    if (already > 0)
        std::printf("added %zu, %zu already in the address book\n", added, already);
    else
        std::printf("added %zu\n", added);
    std::fflush(stdout);
    return failed || added + already != files.size() ? 1 : 0;
}

int ImportInWindow(CControlClient& client, const QStringList& files) {
    QObject guard;
    QTimer::singleShot(0, &guard, [&] { DropWhenShown(&guard, files, std::nullopt); });
    std::string error;
    if (!client.Call("DoMainDialog", {}, nullptr, &error)) {
        std::fprintf(stderr, "velmora-host: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
