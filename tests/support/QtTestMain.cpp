// The one main of every widget test: a real QApplication on the platform CTest names
// (offscreen), and any Qt warning, critical or fatal message turned into a test failure, so a
// widget that Qt complains about cannot pass quietly.
#include <QApplication>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

void FailOnQtWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray text = message.toLocal8Bit();
    if (type == QtDebugMsg || type == QtInfoMsg) {
        std::fprintf(stderr, "qt: %s\n", text.constData());
        return;
    }
    ADD_FAILURE_AT(context.file ? context.file : "qt", context.line)
        << "Qt reported: " << text.constData();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    qInstallMessageHandler(FailOnQtWarning);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
