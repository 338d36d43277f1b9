#pragma once

#include "support/TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

// Runs the built demo host in a temporary current directory with the test's own
// configuration folder (so its own registry), and reads its JSON lines (other commands' output
// as it stands).
struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
    std::vector<QJsonObject> lines;  // stdout, one JSON object per line
};

class HostTest : public testing::Test {
  public:
    void SetUp() override { std::filesystem::remove_all(std::getenv("VELMORA_CONFIG_DIR")); }

    HostRun Host(const QStringList& args, const QProcessEnvironment& environment =
                                              QProcessEnvironment::systemEnvironment()) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(m_dir.Path().string()));
        process.start(QStringLiteral(VELMORA_HOST_PATH), args);
        EXPECT_TRUE(process.waitForFinished(60000)) << args.join(' ').toStdString();
        HostRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        // The call list and the import's summary are plain lines.
        const bool json =
            args.value(0) != QStringLiteral("calls") && args.value(0) != QStringLiteral("import");
        for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
            if (!json) break;
            QJsonParseError error;
            const auto document = QJsonDocument::fromJson(line.toUtf8(), &error);
            EXPECT_TRUE(document.isObject()) << "not a JSON object: " << line.toStdString();
            run.lines.push_back(document.object());
        }
        return run;
    }

    testing_support::TempDir m_dir;
};
