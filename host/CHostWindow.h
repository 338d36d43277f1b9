#pragma once

#include <QMainWindow>

#include <functional>

class QPlainTextEdit;

// The demo host's window: buttons that open the address book and the About box, and a plain
// text log of the events the control fires.
class CHostWindow final : public QMainWindow {
  public:
    CHostWindow(std::function<void()> openAddressBook, std::function<void()> showAbout);

    void AppendLog(const QString& line);

  private:
    QPlainTextEdit* m_log;
};
