// The ULS search page against a local directory of generated users (100,000 by default): the
// Search click until the 25th row is painted, and "More..." until the next 25 are painted,
// beside `ldapsearch -z 25` of the same filter in the same run; and the longest stall of the
// user-interface thread while the page searches. A timing program of its own: each repetition
// searches for a keyword the run has not searched before, so no repetition finds what an
// earlier one warmed in the server; ldapsearch runs after the page, with the server warm.
//
//   uls_search_bench [USERS [REPETITIONS]]
#include "directory/CUlsSearchPropPage.h"
#include "platform/uls/UlsQueryText.h"
#include "platform/uls/UlsSchemaMapping.h"
#include "settings/SettingsFile.h"
#include "support/BenchArguments.h"
#include "ui/CPropertySheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Sample {
    double searchMs = 0;
    double moreMs = 0;
    double ldapsearchMs = 0;
    double stallMs = 0;
};

bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(600000)) return false;
    if (out != nullptr) *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The longest gap between two ticks of a 1 ms timer on the user-interface thread. The timer
// runs all along (its first ticks after a start come late, which is no stall of the thread);
// Start and Stop only bracket the part that counts.
class StallMeter {
  public:
    StallMeter() {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_measuring) m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
    }
    void Start() {
        m_last = m_clock.nsecsElapsed();
        m_longest = 0;
        m_measuring = true;
    }
    double StopMs() {
        m_measuring = false;
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
        return static_cast<double>(m_longest) / 1e6;
    }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    bool m_measuring = false;
};

// Clicks the button and runs the event loop until the list holds 25 rows, painted.
double ClickUntil25Painted(QPushButton* button, QAbstractItemView* list) {
    QElapsedTimer clock;
    QEventLoop loop;
    bool done = false;
    const auto check = [&] {
        if (done || list->model()->rowCount() < 25) return;
        list->viewport()->repaint();
        done = true;
        loop.quit();
    };
    const auto connection =
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, &loop, check);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    clock.start();
    button->click();
    check();
    if (!done) loop.exec();
    QObject::disconnect(connection);
    return done ? static_cast<double>(clock.nsecsElapsed()) / 1e6 : -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    static constexpr const char* kUsage =
        "usage: uls_search_bench [USERS [REPETITIONS]]\n"
        "  times Search and More... on the ULS search page against a directory of USERS\n"
        "  generated users (100000), REPETITIONS times (5)\n";
    if (bench_support::AsksForHelp(argc, argv)) return bench_support::Help(kUsage);
    const auto usersGiven = argc > 1 ? bench_support::Number(argv[1], 1, 100000000) : 100000;
    const auto repetitionsGiven = argc > 2 ? bench_support::Number(argv[2], 1, 100000) : 5;
    if (argc > 3 || !usersGiven || !repetitionsGiven) return bench_support::UsageError(kUsage);
    const int users = *usersGiven;
    const int repetitions = *repetitionsGiven;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    std::filesystem::current_path(root);
    setenv("VELMORA_CONFIG_DIR", (root / "config").c_str(), 1);

    std::fprintf(stderr, "uls_search_bench: loading %d users\n", users);
    QByteArray ldif;
    if (!Run(QStringLiteral(ULS_LDIF), {QString::number(users)}, &ldif)) return 1;
    std::ofstream(root / "users.ldif", std::ios::binary).write(ldif.constData(), ldif.size());
    QByteArray started;
    const QString slapd = QString::fromStdString((root / "slapd").string());
    if (!Run(QStringLiteral(DIRECTORY_TOOLS "/start-directory"),
             {slapd, QStringLiteral("--ldif"),
              QString::fromStdString((root / "users.ldif").string())},
             &started))
        return 1;
    const int port = started.trimmed().split('\n').last().toInt();
    SettingsFile::WriteDefaultServer("127.0.0.1");
    SettingsFile::WriteDefaultPort(port);

    // Keywords the generated names hold, each searched once per run.
    const char* const keywords[] = {"Ann",   "Bert",  "Carla", "Dmitri", "Elena",
                                    "Farid", "Greta", "Hiro",  "Ingrid", "Jonas"};
    std::vector<Sample> samples;
    ui::CPropertySheet sheet("ULS search");
    CUlsSearchPropPage page;
    sheet.AddPage(&page);
    QTimer::singleShot(0, [&] {
        auto* keyword = qobject_cast<QLineEdit*>(page.GetDlgItem(224));
        auto* search = qobject_cast<QPushButton*>(page.GetDlgItem(225));
        auto* list = qobject_cast<QAbstractItemView*>(page.GetDlgItem(219));
        StallMeter stall;
        for (int i = 0; i < repetitions && i < static_cast<int>(std::size(keywords)); ++i) {
            keyword->setText(QString::fromLatin1(keywords[i]));
            Sample sample;
            stall.Start();
            sample.searchMs = ClickUntil25Painted(search, list);
            sample.moreMs = ClickUntil25Painted(search, list);
            sample.stallMs = stall.StopMs();
            const std::string filter = platform::uls::UlsSchemaMapping::For(
                                           platform::uls::UlsConnectionSettings::Schema::Uls)
                                           .Filter(platform::uls::ParseQueryText(keywords[i]));
            QElapsedTimer clock;
            clock.start();
            QProcess ldapsearch;
            ldapsearch.start(QStringLiteral("ldapsearch"),
                             {"-x", "-LLL", "-H", QStringLiteral("ldap://127.0.0.1:%1/").arg(port),
                              "-b", "o=uls", "-z", "25", QString::fromStdString(filter)});
            ldapsearch.waitForFinished(60000);
            sample.ldapsearchMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            samples.push_back(sample);
        }
        sheet.EndDialog(0);
    });
    sheet.DoModal();
    Run(QStringLiteral(DIRECTORY_TOOLS "/stop-directory"), {slapd});

    std::printf("%-8s %12s %12s %14s %10s\n", "keyword", "search ms", "more ms", "ldapsearch ms",
                "stall ms");
    std::vector<double> search, more, ldap, stalls;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        std::printf("%-8s %12.1f %12.1f %14.1f %10.1f\n", keywords[i], s.searchMs, s.moreMs,
                    s.ldapsearchMs, s.stallMs);
        search.push_back(s.searchMs);
        more.push_back(s.moreMs);
        ldap.push_back(s.ldapsearchMs);
        stalls.push_back(s.stallMs);
    }
    std::printf("median   %12.1f %12.1f %14.1f %10.1f (longest stall %.1f ms)\n", Median(search),
                Median(more), Median(ldap), Median(stalls),
                stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end()));
    return samples.empty() ? 1 : 0;
}
