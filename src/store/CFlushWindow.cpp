/*
 * Ties a flush window on the address book to the lifetime of an object, with early flushes on
 * request.
 */
#include "store/CFlushWindow.h"

#include "store/CAddresses.h"

CFlushWindow::CFlushWindow(CAddresses& addresses) : m_addresses(addresses) {
    m_addresses.OpenFlushWindow();
}

CFlushWindow::~CFlushWindow() { m_addresses.CloseFlushWindow(); }

void CFlushWindow::Flush() { m_addresses.FlushPending(); }
