// uls-query as whole processes against a running directory (a million generated users: load
// `uls-ldif 1000000` into a folder of its own first), as a user meets it: for each keyword the
// first batch, and the last batch of the whole directory on a fresh connection, beside
// `ldapsearch -E pr=1000/noprompt ... 1.1` walking the same entries in the same run.
//
//     uls_query_process_bench PORT [REPETITIONS]
#include "platform/uls/UlsConnectionSettings.h"
#include "platform/uls/UlsQueryText.h"
#include "platform/uls/UlsSchemaMapping.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Timing {
    double ms = 0;
    int lines = 0;
    int entries = 0;  // "dn:" lines, of ldapsearch
    bool ok = false;
};

Timing TimeProcess(const QString& program, const QStringList& args) {
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(program, args);
    const bool finished = process.waitForFinished(600000);
    Timing timing;
    timing.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    timing.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const QByteArray out = process.readAllStandardOutput();
    timing.lines = static_cast<int>(out.count('\n'));
    timing.entries = static_cast<int>(out.count("\ndn:") + (out.startsWith("dn:") ? 1 : 0));
    return timing;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 3 || std::atoi(argv[1]) <= 0 || (argc == 3 && std::atoi(argv[2]) <= 0)) {
        std::fprintf(stderr, "usage: uls_query_process_bench PORT [REPETITIONS]\n");
        return 2;
    }
    const QString port = argv[1];
    const int repetitions = argc == 3 ? std::atoi(argv[2]) : 5;
    const QString ulsQuery = QCoreApplication::applicationDirPath() + "/../../bin/uls-query";
    const auto& mapping =
        platform::uls::UlsSchemaMapping::For(platform::uls::UlsConnectionSettings::Schema::Uls);

    struct Case {
        const char* what;
        const char* text;
    };
    const Case cases[] = {
        {"empty keyword", ""},
        {"one character", "a"},
        {"one character nobody has", "q"},
        {"two characters", "an"},
        {"two characters nobody has", "zq"},
        {"full name", "Ann Smith 000000"},
        {"e-mail address", "ann.smith000000@uls.example"},
        {"(*)", "(*)"},
        {"no match", "zzzz"},
        {"last batch, fresh connection", "OFFSET:=39999"},
        {"batch 1000 of \"smith\"", "smith OFFSET:=1000"},
    };
    std::printf("%-30s %10s %8s %16s %10s\n", "query", "uls-query", "users", "ldapsearch pr",
                "entries");
    for (const Case& c : cases) {
        std::vector<double> ours, theirs;
        int users = 0, entries = 0;
        bool ok = true;
        const platform::uls::UlsQuery query = platform::uls::ParseQueryText(c.text);
        // ldapsearch walks what the query must pass: the batch's end in pages of 1000, bare.
        const std::string filter = mapping.Filter(query);
        for (int i = 0; i < repetitions; ++i) {
            const Timing t = TimeProcess(
                ulsQuery, {"--timeout", "60", "--tls", "never", "127.0.0.1", port, c.text});
            ok = ok && t.ok;
            users = t.lines;
            ours.push_back(t.ms);
            const Timing l = TimeProcess(
                "ldapsearch", {"-x", "-LLL", "-H", "ldap://127.0.0.1:" + port + "/", "-b", "o=uls",
                               "-z", QString::number((query.batch + 1) * 25), "-E",
                               "pr=1000/noprompt", QString::fromStdString(filter), "1.1"});
            entries = l.entries;
            theirs.push_back(l.ms);
        }
        std::printf("%-30s %8.1f ms %8d %13.1f ms %10d%s\n", c.what, Median(ours), users,
                    Median(theirs), entries, ok ? "" : "  (uls-query failed)");
    }
    return 0;
}
