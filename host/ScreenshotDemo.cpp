#include "ScreenshotDemo.h"

#include "CControlClient.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <functional>

using automation::Variant;

namespace {

struct Sample {
    const char* name;
    const char* address;
    const char* connectType;
};

constexpr Sample kSamples[] = {
    {"Ann Smith", "10.0.0.1", "TCP/IP"},
    {"Bob Jones", "555-0100", "Modem"},
    {"Carol White", "carol.example.com", "TCP/IP"},
    // A directory name: Call looks it up on the servers of uls.dat (run.sh's directory knows it).
    {"Ann Smith at ULS", "ann.smith@uls.example", "TCP/IP"},
};

QString FileNameFor(int index, QString title, const QString& prefix = QStringLiteral("sheet")) {
    title.remove(QLatin1Char('&'));
    QString slug;
    for (const QChar c : title.toLower()) slug += c.isLetterOrNumber() ? c : QLatin1Char('-');
    return QStringLiteral("%1-%2-%3.png").arg(prefix).arg(index + 1).arg(slug);
}

// Selects the first entry of the page's list, so the page shows its summary.
void SelectFirstEntry(QWidget* page) {
    auto* list = page ? page->findChild<QAbstractItemView*>() : nullptr;
    if (!list || !list->model() || list->model()->rowCount() == 0) return;
    list->setCurrentIndex(list->model()->index(0, 0));
    QApplication::processEvents();
}

// Presses the page's Call button when the page allows a call.
bool PressCall(QWidget* page) {
    if (!page) return false;
    for (auto* button : page->findChildren<QPushButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Call") &&
            button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}

// The ULS page's results arrive while the sheet runs: waits until the search button offers
// "More..." or the list has stopped growing, at most a few seconds, then runs `then`.
void WhenResultsShown(QObject* guard, QPointer<QWidget> page, std::function<void()> then,
                      int attempts = 50, int lastCount = -1) {
    if (!page) return;
    auto* list = page->findChild<QAbstractItemView*>(QStringLiteral("ctl219"));
    auto* search = page->findChild<QPushButton*>(QStringLiteral("ctl225"));
    const int count = list && list->model() ? list->model()->rowCount() : 0;
    const bool more = search && search->text() == QStringLiteral("More...");
    // Without a server in the box there is nothing to wait for.
    auto* servers = page->findChild<QComboBox*>(QStringLiteral("ctl218"));
    const bool noServer = servers && servers->count() == 0;
    if (more || noServer || attempts == 0 || (count > 0 && count == lastCount)) {
        then();
        return;
    }
    QTimer::singleShot(100, guard,
                       [=] { WhenResultsShown(guard, page, then, attempts - 1, count); });
}

bool SaveShot(QWidget* sheet, const QString& folder, const QString& name) {
    QApplication::processEvents();
    return sheet->grab().save(QDir(folder).filePath(name));
}

// Saves every tab of the User Information sheet that Edit opened over the address book, then
// cancels it.
void CaptureUserSheet(const QString& folder, int* saved) {
    QWidget* user = QApplication::activeModalWidget();
    if (!user || user->objectName() != QStringLiteral("propertySheet")) return;
    auto* tabs = user->findChild<QTabWidget*>();
    const int count = tabs ? tabs->count() : 0;
    for (int index = 0; index < count; ++index) {
        tabs->setCurrentIndex(index);
        const QString name = FileNameFor(index, tabs->tabText(index), QStringLiteral("user"));
        if (SaveShot(user, folder, name)) ++*saved;
    }
    if (auto* cancel = user->findChild<QPushButton*>(QStringLiteral("ctl2")))
        cancel->click();
    else
        user->close();
}

// Ends the demo: the first entry's User Information sheet, then a call from the first page, or
// Close.
void Finish(QObject* guard, QWidget* sheet, QTabWidget* tabs, const QString& folder, int* saved) {
    QWidget* firstPage = tabs ? tabs->widget(0) : nullptr;
    if (tabs) tabs->setCurrentIndex(0);
    if (auto* edit =
            firstPage ? firstPage->findChild<QPushButton*>(QStringLiteral("ctl1016")) : nullptr;
        edit && edit->isEnabled()) {
        QTimer::singleShot(0, guard, [=] { CaptureUserSheet(folder, saved); });
        edit->click();  // runs the sheet's own loop until it is cancelled
    }
    if (PressCall(firstPage)) return;
    // The pages turn OK into "Close" and disable Cancel, so the sheet closes through OK.
    if (auto* ok = sheet->findChild<QPushButton*>(QStringLiteral("ctl1")))
        ok->click();
    else
        sheet->close();
}

// Shows tab `index` and saves it; the ULS tab once its results are in, and again with the
// next batch after "More..." when the directory offers one.
void CaptureTab(QObject* guard, QPointer<QWidget> sheet, QPointer<QTabWidget> tabs,
                const QString& folder, int* saved, int index) {
    if (!sheet) return;
    const int count = tabs ? tabs->count() : 1;
    if (index >= count) {
        Finish(guard, sheet, tabs, folder, saved);
        return;
    }
    if (tabs) tabs->setCurrentIndex(index);
    QApplication::processEvents();
    const QString title = tabs ? tabs->tabText(index) : QStringLiteral("sheet");
    QPointer<QWidget> page = tabs ? tabs->widget(index) : nullptr;
    auto next = [=] { CaptureTab(guard, sheet, tabs, folder, saved, index + 1); };
    if (!page || !page->findChild<QAbstractItemView*>(QStringLiteral("ctl219"))) {
        if (SaveShot(sheet, folder, FileNameFor(index, title))) ++*saved;
        next();
        return;
    }
    WhenResultsShown(guard, page, [=] {
        if (SaveShot(sheet, folder, FileNameFor(index, title))) ++*saved;
        auto* search = page->findChild<QPushButton*>(QStringLiteral("ctl225"));
        if (!search || search->text() != QStringLiteral("More...")) {
            next();
            return;
        }
        search->click();
        WhenResultsShown(guard, page, [=] {
            if (SaveShot(sheet, folder, FileNameFor(index, title + QStringLiteral(" More"))))
                ++*saved;
            next();
        });
    });
}

// Runs from inside the sheet's modal loop; `guard` ends pending retries when the demo returns.
void Capture(QObject* guard, const QString& folder, int* saved, int attempts) {
    QWidget* sheet = QApplication::activeModalWidget();
    if (!sheet) {
        if (attempts > 0)
            QTimer::singleShot(100, guard, [=] { Capture(guard, folder, saved, attempts - 1); });
        return;
    }
    auto* tabs = sheet->findChild<QTabWidget*>();
    SelectFirstEntry(tabs ? tabs->widget(0) : nullptr);
    CaptureTab(guard, sheet, tabs, folder, saved, 0);
}

}  // namespace

int RunScreenshotDemo(CControlClient& client, const QString& folder, bool databaseGiven) {
    std::string error;
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "velmora-host: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    if (!databaseGiven) {
        const QString database = QDir(folder).absoluteFilePath(QStringLiteral("demo.mdb"));
        // A fresh book each time; its log and shared memory go with it, or the old log would be
        // read into the new book.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(database + suffix);
        if (!client.Put("DatabasePath", Variant::Text(database.toStdString()), &error)) {
            std::fprintf(stderr, "velmora-host: %s\n", error.c_str());
            return 1;
        }
    }
    for (const auto& s : kSamples) {
        Variant added;
        const std::vector<Variant> args = {
            Variant::Text(s.name), Variant::Text(s.address), Variant::Text(s.connectType),
            Variant::Text(""),     Variant::Text(""),        Variant::Bool(true),
            Variant::Bool(true),   Variant::Bool(true),      Variant::Bool(true),
            Variant::Int16(384),   Variant::Text(""),        Variant::Text("")};
        if (!client.Call("AddUser", args, &added, &error) || !added.boolVal) {
            std::fprintf(stderr, "velmora-host: adding the sample entries failed %s\n",
                         error.c_str());
            return 1;
        }
    }
    int saved = 0;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] { Capture(&guard, folder, &saved, 50); });
    if (!client.Call("DoMainDialog", {}, nullptr, &error)) {
        std::fprintf(stderr, "velmora-host: %s\n", error.c_str());
        return 1;
    }
    if (saved == 0) {
        std::fprintf(stderr, "velmora-host: the address book did not open\n");
        return 1;
    }
    std::fprintf(stderr, "velmora-host: %d screenshots in %s\n", saved, qPrintable(folder));
    return 0;
}
