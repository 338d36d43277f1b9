/*
 * Builds the host's main window: two buttons that run the callbacks given to the constructor,
 * above a read-only log that AppendLog adds to.
 */
#include "CHostWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

CHostWindow::CHostWindow(std::function<void()> openAddressBook, std::function<void()> showAbout)
    : m_log(new QPlainTextEdit) {
    setWindowTitle(QStringLiteral("Talvex"));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* buttons = new QHBoxLayout;
    auto* book = new QPushButton(QStringLiteral("Address Book..."));
    auto* about = new QPushButton(QStringLiteral("About..."));
    buttons->addWidget(book);
    buttons->addWidget(about);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* caption = new QLabel(QStringLiteral("Events received:"));
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);
    m_log->setReadOnly(true);
    // The log is created without a parent; the layout and central widget bring it into the
    // window's ownership.
    layout->addWidget(m_log);
    setCentralWidget(central);
    resize(560, 360);
    // The lambdas keep copies of the callbacks, which must not be empty, as calling an empty
    // std::function throws.
    connect(book, &QPushButton::clicked, this, [openAddressBook] { openAddressBook(); });
    connect(about, &QPushButton::clicked, this, [showAbout] { showAbout(); });
}

void CHostWindow::AppendLog(const QString& line) { m_log->appendPlainText(line); }
