/*
 * Turns a message box request into a modal QMessageBox and its clicked button into the platform's
 * result code. The flags are read in two groups of bits, one choosing the icon and the other the
 * buttons. In an unattended process no box is made: the text goes to standard error and the
 * default button is the answer.
 */
#include "ui/QtMessageBoxService.h"

#include "ui/ApplicationServices.h"
#include "ui/DialogWindow.h"
#include "ui/PlainText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QString>

#include <cstdio>

namespace ui {
namespace {

QMessageBox::Icon IconFromFlags(unsigned flags) {
    // The icon is a value within these four bits, not a set of separate flags, so it is masked out
    // and compared whole.
    switch (flags & 0xF0u) {
        case platform::MB_ICONSTOP:
            return QMessageBox::Critical;
        case platform::MB_ICONQUESTION:
            return QMessageBox::Question;
        case platform::MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case platform::MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// A message box as wide as its caption needs, up to the screen's width: the title, in the bold
// face window managers draw titles in, whole beside the title bar's icon and buttons. Its text
// is laid out by the box itself, which widens for it as far as a box may.
class CaptionedMessageBox final : public QMessageBox {
  public:
    explicit CaptionedMessageBox(QWidget* owner) : QMessageBox(owner) {}

    static int CaptionWidth(const QString& caption) {
        QFont title = QApplication::font();
        title.setBold(true);
        const QFontMetrics metrics(title);
        // Eight text heights are added as room for the title bar's icon and buttons, so the
        // allowance grows with the font.
        return metrics.horizontalAdvance(caption) + 8 * metrics.height();
    }

  protected:
    void showEvent(QShowEvent* event) override {
        // Must come first: the width compared below is only final once the base class has laid out
        // the box.
        QMessageBox::showEvent(event);  // sizes the box to its text and buttons
        const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        const int most = shown != nullptr ? shown->availableGeometry().width() : width();
        // A caption needing 2300 pixels on a screen 1920 wide gets 1920; one needing 600 on a box
        // of 400 widens it to 600.
        const int needed = qMin(CaptionWidth(windowTitle()), most);
        // The box is only ever widened, so a short caption can't squeeze the text.
        if (width() < needed) setFixedWidth(needed);
    }
};

}  // namespace

int QtMessageBoxService::ShowMessageBox(const platform::MessageBoxRequest& request) {
    if (IsUnattended()) {
        const std::string line =
            platform::UnattendedLine(QCoreApplication::applicationName().toStdString(),
                                     request.caption.empty() ? ApplicationTitle() : request.caption,
                                     request.text) +
            "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // Returns at once, since a modal box would block a process that nobody is there to answer.
        return platform::DefaultButton(request.flags);
    }
    // The owner travels as an untyped pointer, and a cast from void adjusts nothing, so callers
    // must pass the address as a QWidget pointer and not as one to another base of the object.
    QWidget* owner = static_cast<QWidget*>(const_cast<void*>(request.owner));
    CaptionedMessageBox box(owner != nullptr ? owner : DefaultOwner());
    SetDialogDecorations(&box);
    // Without a forced format QMessageBox guesses, and a text that looks like markup would be
    // rendered as such.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(request.text));
    SetPlainWindowTitle(&box, QString::fromStdString(request.caption.empty() ? ApplicationTitle()
                                                                             : request.caption));
    box.setIcon(IconFromFlags(request.flags));

    // The low four bits choose the button set; a value not listed gets a single OK button.
    switch (request.flags & 0xFu) {
        case platform::MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case platform::MB_YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case platform::MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // Escape or closing the window counts as No here, as there is no Cancel button to
            // stand for it.
            box.setEscapeButton(QMessageBox::No);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Cancel:
            return platform::IDCANCEL;
        case QMessageBox::Yes:
            return platform::IDYES;
        case QMessageBox::No:
            return platform::IDNO;
        case QMessageBox::Ok:
            return platform::IDOK;
        // Reached when the box ended without one of its buttons being clicked: a plain OK box
        // still answers IDOK, the others IDCANCEL.
        default:
            return (request.flags & 0xFu) == platform::MB_OK ? platform::IDOK : platform::IDCANCEL;
    }
}

}  // namespace ui
