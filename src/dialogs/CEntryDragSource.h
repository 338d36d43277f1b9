#pragma once

#include <QObject>
#include <QPoint>

#include <cstdint>
#include <memory>

class CAddresses;
class QMimeData;

namespace ui {
class CListBox;
}

// Lets the user drag an entry out of the address list to the desktop or another program: the
// drag carries the entry's vCard 3.0 card as "text/vcard" and a file "NAME.vcf" holding it in
// the process's private drag folder (EntryDragFolder). Watches the list's viewport, whose
// child it is.
class CEntryDragSource final : public QObject {
  public:
    CEntryDragSource(ui::CListBox& list, CAddresses* const& addresses, QObject* viewport);

    // The drag's data for the entry with this ID; nothing when there is no such entry or its
    // file cannot be written. The store's current row is kept.
    static std::unique_ptr<QMimeData> MimeDataFor(CAddresses& addresses, std::int32_t id);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ui::CListBox& m_list;
    CAddresses* const& m_addresses;
    QPoint m_pressedAt;
    int m_pressedItem = -1;
};
