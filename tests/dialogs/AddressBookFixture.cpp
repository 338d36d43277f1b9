/*
 * Reads the page's list and summary and sends it the mouse and keyboard events a user would cause.
 * The methods find their widgets by control id through List and Control, which go through Page and
 * so build the sheet on first use. Selected gives -1 when no row is selected, and SelectedText and
 * SelectedData build on that.
 */
#include "AddressBookFixture.h"

#include "dialogs/PictureLoader.h"
#include "ui/ListBoxModel.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QTest>

namespace testing_support {

std::vector<std::string> AddressBookTest::ListTexts() {
    std::vector<std::string> texts;
    QAbstractItemModel* model = List()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.push_back(model->index(row, 0).data().toString().toStdString());
    return texts;
}

int AddressBookTest::Selected() {
    const QModelIndexList rows = List()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::string AddressBookTest::SelectedText() {
    const int row = Selected();
    return row < 0 ? std::string() : ListTexts().at(static_cast<std::size_t>(row));
}

std::int32_t AddressBookTest::SelectedData() {
    auto* model = dynamic_cast<ui::ListBoxModel*>(List()->model());
    // The result is -1 both for no selection and for a list whose model is not a ListBoxModel.
    return Selected() < 0 || model == nullptr ? -1 : model->Data(Selected());
}

bool AddressBookTest::ShowsDefaultPicture() {
    // QPixmap has no equality operator, so both are converted to QImage, which compares pixels.
    return Control<QLabel>(1033)->pixmap().toImage() == PictureLoader::DefaultPicture().toImage();
}

void AddressBookTest::Type(const QString& text) { TypeText(Page().GetWindow(), "ctl1024", text); }

void AddressBookTest::ClearFind() {
    auto* find = Control<QLineEdit>(1024);
    // Real keystrokes make the line edit report a user's edit; calling clear() would not emit
    // textEdited.
    find->setFocus();
    QTest::keyClick(find, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(find, Qt::Key_Backspace);
}

void AddressBookTest::ClickItem(int row, Qt::MouseButton button) {
    QListView* view = List();
    // A row outside the visible part has its rectangle outside the viewport, where a click would
    // miss it.
    view->scrollTo(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), button, {},
                      view->visualRect(view->model()->index(row, 0)).center());
}

void AddressBookTest::DoubleClickItem(int row) {
    QListView* view = List();
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void AddressBookTest::RightClickItem(int row, QPoint* globalPos) {
    QListView* view = List();
    QWidget* viewport = view->viewport();
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    if (globalPos != nullptr) *globalPos = viewport->mapToGlobal(at);
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    // QTest's press does not bring the menu request that a desktop adds, so it is sent by hand.
    // sendEvent is synchronous: the release follows only after the page has handled the request.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &request);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
}

void AddressBookTest::ClickButton(int id) {
    auto* button = Control<QPushButton>(id);
    // Qt ignores a click on a disabled button, so this check reports the cause instead of letting
    // a later expectation fail.
    ASSERT_TRUE(button->isEnabled()) << id << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace testing_support
