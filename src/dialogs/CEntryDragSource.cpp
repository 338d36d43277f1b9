/*
 * Turns a left-button press and move on the list's viewport into a copy drag of one entry. The
 * filter remembers the pressed item and position, and once the pointer has moved far enough,
 * MimeDataFor builds the card, writes its file and packs both for QDrag. A negative m_pressedItem
 * means that no drag is pending.
 */
#include "dialogs/CEntryDragSource.h"

#include "dialogs/CVCardExport.h"
#include "dialogs/EntryDragFolder.h"
#include "store/CAddresses.h"
#include "ui/CListBox.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <string>

// The store is held as a reference to the caller's pointer, so a store set after construction is
// the one used.
CEntryDragSource::CEntryDragSource(ui::CListBox& list, CAddresses* const& addresses,
                                   QObject* viewport)
    : QObject(viewport), m_list(list), m_addresses(addresses) {
    viewport->installEventFilter(this);
}

std::unique_ptr<QMimeData> CEntryDragSource::MimeDataFor(CAddresses& addresses, std::int32_t id) {
    const std::optional<std::int32_t> current = addresses.CurrentID();
    std::string card;
    vcard::CVCardExport exporter(addresses, vcard::VCardWriter::Version::V3_0);
    const bool found = exporter.AppendEntry(id, card);
    const std::string name = found ? addresses.GetName() : std::string();
    // The name is read before this seek, because GetName works on the current row.
    if (current) addresses.SeekID(*current);
    if (!found) return nullptr;
    const auto file = EntryDragFolder::ForProcess().Write(name, card);
    if (!file) return nullptr;
    auto data = std::make_unique<QMimeData>();
    const QByteArray bytes = QByteArray::fromStdString(card);
    data->setData(QStringLiteral("text/vcard"), bytes);
    // The name older programs know the type by.
    data->setData(QStringLiteral("text/x-vcard"), bytes);
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file->string()))});
    return data;
}

bool CEntryDragSource::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressedItem = -1;
        if (mouse->button() != Qt::LeftButton) return false;
        bool outside = true;
        // The list box counts from its own corner, the viewport's events from the viewport's.
        const QPoint inList =
            static_cast<QWidget*>(watched)->mapToParent(mouse->position().toPoint());
        const int item = m_list.ItemFromPoint(inList, &outside);
        if (!outside) m_pressedItem = item;
        m_pressedAt = mouse->position().toPoint();
        // The press goes on to the list, so selection still works.
        return false;
    }
    if (event->type() != QEvent::MouseMove || m_pressedItem < 0) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!(mouse->buttons() & Qt::LeftButton)) {
        m_pressedItem = -1;
        return false;
    }
    // With a start distance of 10, a move of 6 across and 3 down counts 9 and waits.
    if ((mouse->position().toPoint() - m_pressedAt).manhattanLength() <
        QApplication::startDragDistance())
        return false;
    const int item = m_pressedItem;
    // Cleared before the attempt, so one press starts at most one drag, even when building the
    // data fails.
    m_pressedItem = -1;
    // The list may have shrunk since the press.
    if (m_addresses == nullptr || item >= m_list.GetCount()) return false;
    std::unique_ptr<QMimeData> data = MimeDataFor(*m_addresses, m_list.GetItemData(item));
    if (!data) return false;
    auto* drag = new QDrag(watched);
    // QDrag takes ownership of the data.
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction);
    return true;
}
