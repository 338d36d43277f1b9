/*
 * Builds the Qt widgets of a dialog template and reports what the user does with them in the codes
 * of the platform's dialogs. CreateTemplateControls wraps the handlers so that they are silent
 * during a quiet update, then walks the template once, in order. For each entry it creates the
 * widget, names it, gives it the font, places it and connects it last. The font has to come before
 * the placing, because labels and edit boxes are measured in it. Radio groups, label names,
 * buddies and tab order depend on the entries before, so the template's order carries meaning.
 */
#include "ui/TemplateControls.h"

#include "ui/AccentRoomDelegate.h"
#include "ui/CButton.h"
#include "ui/ControlText.h"
#include "ui/DialogFocus.h"
#include "ui/DialogUnits.h"
#include "ui/ElidedTextToolTips.h"
#include "ui/ListBoxModel.h"
#include "ui/ListViewModel.h"
#include "ui/Notifications.h"
#include "ui/QuietUpdate.h"
#include "ui/ResourceImages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeView>

#include <string>

namespace ui {
namespace {

// True when the two share at least one bit; a mask of several bits does not need all of them set.
bool Has(ControlStyle style, ControlStyle bit) { return (style & bit) != 0; }

// Enter in a multi-line edit that does not want it goes on to the window (the default
// button); Ctrl+Enter adds a line.
class ReturnKeyFilter final : public QObject {
  public:
    // The edit is the filter's parent, so the filter dies with it and the plain pointer m_edit
    // stays valid for the filter's life.
    ReturnKeyFilter(QPlainTextEdit* edit, bool wantReturn)
        : QObject(edit), m_edit(edit), m_wantReturn(wantReturn) {}

    // Answering true keeps the key from the edit, false lets the edit handle it. Ctrl is tested
    // before m_wantReturn, so Ctrl+Enter adds a line in both kinds of edit.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_edit || event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & Qt::ControlModifier) {
            m_edit->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        if (m_wantReturn) return false;
        // Only the keypad flag is carried over, so Shift+Enter arrives at the parent as a plain
        // Enter. sendEvent delivers before it returns, which is why the event can live on the
        // stack.
        QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers() & Qt::KeypadModifier);
        if (QWidget* parent = m_edit->parentWidget()) QApplication::sendEvent(parent, &forwarded);
        return true;
    }

  private:
    QPlainTextEdit* m_edit;
    bool m_wantReturn;
};

// Shift+F10 asks for a control's context menu, as the Menu key does: the menu opens at the
// current item of a list (the control's middle without one), where the keyboard is.
class KeyboardContextMenu final : public QObject {
  public:
    KeyboardContextMenu(QWidget* control, std::function<void(QWidget*, QPoint)> open)
        : QObject(control), m_control(control), m_open(std::move(open)) {}

    // The modifiers must be exactly Shift: Ctrl+Shift+F10 goes through to the control untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_control || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier) return false;
        QPoint global = m_control->mapToGlobal(m_control->rect().center());
        if (auto* view = qobject_cast<QAbstractItemView*>(m_control)) {
            // visualRect answers in the coordinates of the viewport, so the point is mapped
            // through the viewport; mapping it through the view would be off by the frame and a
            // visible header.
            const QModelIndex current = view->currentIndex();
            if (current.isValid())
                global = view->viewport()->mapToGlobal(view->visualRect(current).center());
        }
        m_open(m_control, global);
        return true;
    }

  private:
    QWidget* m_control;
    std::function<void(QWidget*, QPoint)> m_open;
};

// A control with id 1005 becomes "ctl1005"; a static with a negative id at index 3 becomes
// "label3". The index counts all entries of the template, not just those of one kind, so the
// numbers within a kind can have gaps.
QString NameFor(const ControlTemplate& control, std::size_t place) {
    if (control.id >= 0) return QStringLiteral("ctl%1").arg(control.id);
    const char* prefix = "control";
    switch (control.kind) {
        case ControlKind::Static:
            prefix = "label";
            break;
        case ControlKind::Icon:
            prefix = "icon";
            break;
        case ControlKind::Bitmap:
            prefix = "bitmap";
            break;
        case ControlKind::GroupBox:
            prefix = "group";
            break;
        default:
            break;
    }
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(place);
}

// Text hangs from the top edge in all three cases. SetGeometry relies on this when it raises a
// label's top and adds the same amount as a top margin.
Qt::Alignment StaticAlignment(ControlStyle style) {
    if (Has(style, kCenter)) return Qt::AlignHCenter | Qt::AlignTop;
    if (Has(style, kRight)) return Qt::AlignRight | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

// A one-line static with an id shows what the program puts there (a name, an address): cut with
// "…" when too long, whole in its tooltip. Other statics wrap their words.
QWidget* CreateStatic(const ControlTemplate& control, QWidget* window) {
    // cy is in the template's units, not pixels. With id 1001, a cy of 8 gives an elided label
    // without wrapping and a cy of 16 a wrapping one; with a negative id even a cy of 8 wraps.
    const bool oneLine = control.id >= 0 && control.cy < 16;
    QLabel* label = oneLine ? new ElidedLabel(window) : new QLabel(window);
    // Plain text keeps Qt from reading markup into a text that happens to contain tags; it is
    // shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(!oneLine);
    label->setAlignment(StaticAlignment(control.style));
    // The length is passed along, so the template's text does not have to end in a zero byte.
    label->setText(QString::fromUtf8(control.text.data(), static_cast<int>(control.text.size())));
    if (Has(control.style, kSunken)) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

// Makes only the empty label. SetPicture fills it once SetGeometry has run, because the size of an
// icon is taken from the widget's size.
QWidget* CreatePicture(const ControlTemplate& control, QWidget* window) {
    auto* label = new QLabel(window);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Has(control.style, kCenterImage) ? Qt::AlignCenter
                                                         : Qt::AlignLeft | Qt::AlignTop);
    if (Has(control.style, kSunken)) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QWidget* CreateEdit(const ControlTemplate& control, QWidget* window) {
    if (Has(control.style, kMultiline)) {
        auto* edit = new QPlainTextEdit(window);
        // Otherwise Tab would insert a tab character and the keyboard could not leave the edit
        // that way.
        edit->setTabChangesFocus(true);
        edit->setReadOnly(Has(control.style, kReadOnly));
        edit->setLineWrapMode(Has(control.style, kAutoHScroll) ? QPlainTextEdit::NoWrap
                                                               : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(Has(control.style, kVScroll) ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
        // The filter sits on the edit itself and so sees Enter before the edit does; the edit owns
        // it.
        edit->installEventFilter(new ReturnKeyFilter(edit, Has(control.style, kWantReturn)));
        return edit;
    }
    auto* edit = new QLineEdit(window);
    edit->setReadOnly(Has(control.style, kReadOnly));
    if (Has(control.style, kPassword)) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QWidget* CreateListBox(const ControlTemplate& control, QWidget* window) {
    auto* view = new QListView(window);
    // The model has to be set here, before Connect runs: setModel creates the selection model
    // whose signal ConnectListBox listens to.
    view->setModel(new ListBoxModel(Has(control.style, kSort), view));
    FitItemsToListWidth(view);
    ShowElidedItemsInToolTips(view);
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollBarPolicy(Has(control.style, kVScroll) ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
    return view;
}

QWidget* CreateComboBox(const ControlTemplate& control, QWidget* window) {
    auto* combo = new QComboBox(window);
    combo->setEditable(Has(control.style, kDropDown));
    // The sort flag is only recorded on the widget, as a dynamic property; unlike the list box,
    // the combo box gets no sorting model here.
    combo->setProperty("velmoraSorted", Has(control.style, kSort));
    return combo;
}

QWidget* CreateListView(const ControlTemplate& control, QWidget* window) {
    auto* view = new QTreeView(window);
    view->setModel(new ListViewModel(view));
    view->setItemDelegate(new AccentRoomDelegate(view));
    ShowElidedItemsInToolTips(view);
    view->setRootIsDecorated(false);
    // Lets the view take one row's height for all rows instead of measuring each, which holds only
    // while no row is taller than the others.
    view->setUniformRowHeights(true);
    view->setItemsExpandable(false);
    view->setHeaderHidden(true);
    // The header raises sectionClicked only while its sections are clickable; without this,
    // ConnectListView would never report a column click.
    view->header()->setSectionsClickable(true);
    view->header()->setStretchLastSection(false);
    view->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Selecting one row selects an index in each of its columns, which is why ConnectListView
    // looks at column 0 alone.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(Has(control.style, kSingleSelection)
                               ? QAbstractItemView::SingleSelection
                               : QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

// Check boxes and radio buttons return early; the default-button handling and the picture below
// concern push buttons only.
QWidget* CreateButton(const ControlTemplate& control, QWidget* window) {
    const QString text =
        QString::fromUtf8(control.text.data(), static_cast<int>(control.text.size()));
    switch (control.kind) {
        case ControlKind::CheckBox:
            return new QCheckBox(text, window);
        case ControlKind::RadioButton:
            return new QRadioButton(text, window);
        default:
            break;
    }
    auto* button = new QPushButton(text, window);
    // In a QDialog an auto-default button takes over as the default while it has the focus. With
    // that off, the default stays with the DefPushButton, and PressOnEnterWhenFocused covers Enter
    // on a focused button.
    button->setAutoDefault(false);
    PressOnEnterWhenFocused(button);
    if (control.kind == ControlKind::DefPushButton) button->setDefault(true);
    if (Has(control.style, kOwnerDrawBitmap))
        ShowPictureInsteadOfText(button, LoadTemplateBitmap(control.resource));
    return button;
}

// Answers null for a kind outside the cases, and the caller then skips the entry. The switch has
// no default label, so compilers that check enum switches can point out a newly added kind.
QWidget* CreateControl(const ControlTemplate& control, QWidget* window) {
    switch (control.kind) {
        case ControlKind::Static:
            return CreateStatic(control, window);
        case ControlKind::Icon:
        case ControlKind::Bitmap:
            return CreatePicture(control, window);
        case ControlKind::GroupBox:
            return new QGroupBox(
                QString::fromUtf8(control.text.data(), static_cast<int>(control.text.size())),
                window);
        case ControlKind::Edit:
            return CreateEdit(control, window);
        case ControlKind::ListBox:
            return CreateListBox(control, window);
        case ControlKind::ComboBox:
            return CreateComboBox(control, window);
        case ControlKind::ListView:
            return CreateListView(control, window);
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            return CreateButton(control, window);
    }
    return nullptr;
}

// Kinds not listed count as focusable, so a new kind that only displays something has to be added
// to the list above the default.
bool TakesFocus(ControlKind kind) {
    switch (kind) {
        case ControlKind::Static:
        case ControlKind::Icon:
        case ControlKind::Bitmap:
        case ControlKind::GroupBox:
            return false;
        default:
            return true;
    }
}

void ConnectListBox(QListView* view, int id, ControlStyle style, const ControlHandlers& handlers) {
    // A list box without kNotify stays silent, for selection changes and double clicks alike.
    if (!Has(style, kNotify) || !handlers.command) return;
    const auto command = handlers.command;
    // The signal belongs to the present selection model. Another setModel on the view would bring
    // a new selection model that this connection does not cover.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [id, command] { command(id, LBN_SELCHANGE); });
    QObject::connect(view, &QAbstractItemView::doubleClicked, view,
                     [id, command] { command(id, LBN_DBLCLK); });
}

void ConnectListView(QTreeView* tree, int id, const ControlHandlers& handlers) {
    if (!handlers.notify) return;
    const auto notify = handlers.notify;
    QObject::connect(
        tree->selectionModel(), &QItemSelectionModel::selectionChanged, tree,
        [id, notify](const QItemSelection& selected, const QItemSelection& deselected) {
            // Rows that lose the selection are reported before those that gain it. Moving from row
            // 2 to row 5 first sends row 2 with LVIS_SELECTED as its old state, then row 5 with it
            // in the new state.
            for (const QModelIndex& index : deselected.indexes()) {
                // One report per row: in a list of three columns, a selected row arrives as three
                // indexes and two are passed over.
                if (index.column() != 0) continue;
                notify(id, NMLISTVIEW{LVN_ITEMCHANGED, index.row(), 0, 0, LVIS_SELECTED});
            }
            for (const QModelIndex& index : selected.indexes()) {
                if (index.column() != 0) continue;
                notify(id, NMLISTVIEW{LVN_ITEMCHANGED, index.row(), 0, LVIS_SELECTED | LVIS_FOCUSED,
                                      0});
            }
        });
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [id, notify](int column) {
        // A column click concerns no row, hence -1; the column goes in the place of the subitem.
        notify(id, NMLISTVIEW{LVN_COLUMNCLICK, -1, column, 0, 0});
    });
    QObject::connect(tree, &QAbstractItemView::doubleClicked, tree,
                     [id, notify](const QModelIndex& index) {
                         // The row is a real one, since Qt raises doubleClicked only for a valid
                         // index. The subitem is 0 whichever column was hit.
                         notify(id, NMLISTVIEW{NM_DBLCLK, index.row(), 0, 0, 0});
                     });
}

// Picks the signals by the widget's Qt class; labels and group boxes match no branch and get just
// the context menu. Each connection has the widget as its context and holds its own copy of the
// handler, so the caller's ControlHandlers need not outlive the call.
void Connect(QWidget* widget, const ControlTemplate& control, const ControlHandlers& handlers) {
    const int id = control.id;
    const auto command = handlers.command;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (command)
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [id, command] { command(id, BN_CLICKED); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // textChanged also fires when the program sets the text, as the platform's EN_CHANGE does;
        // a program that wants silence makes the change inside a quiet update.
        if (command)
            QObject::connect(edit, &QLineEdit::textChanged, edit,
                             [id, command] { command(id, EN_CHANGE); });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        if (command)
            QObject::connect(plain, &QPlainTextEdit::textChanged, plain,
                             [id, command] { command(id, EN_CHANGE); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (command) {
            // currentIndexChanged fires for changes by the program too, activated only for a
            // choice by the user, even of the item already current. When the user picks a
            // different item, CBN_SELCHANGE comes before CBN_SELENDOK.
            QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                             [id, command] { command(id, CBN_SELCHANGE); });
            QObject::connect(combo, &QComboBox::activated, combo,
                             [id, command] { command(id, CBN_SELENDOK); });
            QObject::connect(combo, &QComboBox::editTextChanged, combo, [combo, id, command] {
                // Asked when the signal arrives, not when connecting, so the answer is right even
                // if the box is made editable or fixed later.
                if (combo->isEditable()) command(id, CBN_EDITCHANGE);
            });
        }
    } else if (auto* view = qobject_cast<QListView*>(widget)) {
        ConnectListBox(view, id, control.style, handlers);
    } else if (auto* tree = qobject_cast<QTreeView*>(widget)) {
        ConnectListView(tree, id, handlers);
    }
    // Edit boxes and combo boxes keep their own context menus, as the platform's do.
    const bool ownMenu = qobject_cast<QLineEdit*>(widget) != nullptr ||
                         qobject_cast<QPlainTextEdit*>(widget) != nullptr ||
                         qobject_cast<QComboBox*>(widget) != nullptr;
    if (!ownMenu && handlers.contextMenu) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        const auto contextMenu = handlers.contextMenu;
        QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                         [widget, contextMenu](const QPoint& pos) {
                             // For scroll areas, such as the list views, Qt gives the position
                             // relative to the viewport; it is brought into the widget's own
                             // coordinates before being mapped to the screen.
                             QPoint local = pos;
                             if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
                                 local = area->viewport()->mapTo(widget, pos);
                             contextMenu(widget, widget->mapToGlobal(local));
                         });
        // Shift+F10 ends in the same handler with the same kind of arguments as a right click.
        widget->installEventFilter(new KeyboardContextMenu(widget, contextMenu));
    }
}

// Notifications raised during a quiet update of the window are the program's: dropped here,
// so no control needs its own guard.
ControlHandlers QuietAware(const ControlHandlers& handlers, QWidget* window) {
    // An empty handler stays empty, so Connect still makes no connection for it. IsActive is asked
    // at each notification, so updates begun long after connecting count too. The contextMenu
    // handler is passed on unwrapped.
    QuietUpdate::MarkWindow(window);
    ControlHandlers checked = handlers;
    if (handlers.command) {
        checked.command = [window, command = handlers.command](int id, int code) {
            if (!QuietUpdate::IsActive(window)) command(id, code);
        };
    }
    if (handlers.notify) {
        checked.notify = [window, notify = handlers.notify](int id, const NMLISTVIEW& info) {
            if (!QuietUpdate::IsActive(window)) notify(id, info);
        };
    }
    return checked;
}

// The desktop's font is not the one the templates were laid out in, and a label as wide as its
// text there can be too narrow here: its text would wrap onto a line below the label's height
// and be cut. Such a label grows sideways, away from the side it is aligned to, to the least
// width at which its text fits, at most its text on one line; a text taller than the label
// makes it taller.
QRect FitLabelText(const QLabel* label, QRect rect, ControlStyle style) {
    // The mnemonic mark is taken out before measuring, since it takes no room on screen.
    const QString text = StripMnemonic(label->text().toStdString());
    if (text.isEmpty()) return rect;
    const QFontMetrics metrics = label->fontMetrics();
    const int frame = 2 * label->frameWidth();
    // The box is made so high that height never limits the wrapping. The width is tested as well
    // because a single word wider than the label cannot wrap and sticks out of the box.
    const auto fits = [&](int width, int height) {
        const QRect needed = metrics.boundingRect(QRect(0, 0, width - frame, 100000),
                                                  Qt::TextWordWrap | Qt::AlignLeft, text);
        return needed.width() <= width - frame && needed.height() <= height - frame;
    };
    if (fits(rect.width(), rect.height())) return rect;
    const int oneLine = metrics.horizontalAdvance(text) + frame + 1;
    // From here low does not fit and high is tested next. Each step keeps that split until the two
    // are neighbours, so high ends as the least fitting width. From 40 to 60 with 47 as the least:
    // 50 fits, 45 does not, 47 fits, 46 does not, and high is 47.
    int low = rect.width();  // too narrow
    int high = qMax(oneLine, rect.width());
    if (fits(high, rect.height())) {
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            (fits(middle, rect.height()) ? high : low) = middle;
        }
    } else {
        // Even the full one-line width does not fit, so the height is what is short; the label
        // keeps that width and becomes at least one line high.
        rect.setHeight(qMax(rect.height(), metrics.height() + frame));
    }
    // A right-aligned label keeps its right edge and a left-aligned one its left. A centred one
    // splits the growth: 7 pixels go 3 to the left and 4 to the right, the odd one on the right.
    const int grow = high - rect.width();
    if (Has(style, kRight))
        rect.adjust(-grow, 0, 0, 0);
    else if (Has(style, kCenter))
        rect.adjust(-grow / 2, 0, grow - grow / 2, 0);
    else
        rect.adjust(0, 0, grow, 0);
    return rect;
}

// A one-line edit box centres its text: one too low for the text and the marks over its
// capitals grows evenly up and down.
QRect FitEditText(const QWidget* edit, QRect rect) {
    const QFontMetrics metrics = edit->fontMetrics();
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    // The frame, the edit's own margin of a pixel and a pixel to spare on either side.
    const int needed = metrics.height() + 2 * (AccentRoom(edit->font()) + frame + 2);
    if (rect.height() >= needed) return rect;
    const int grow = needed - rect.height();
    return rect.adjusted(0, -grow / 2, 0, grow - grow / 2);
}

// Needs the widget's final font, as the fitting below measures with it.
void SetGeometry(QWidget* widget, const ControlTemplate& control, QSize base) {
    QRect rect = MapDialogRect(QRect(control.x, control.y, control.cx, control.cy), base);
    if (control.kind == ControlKind::Icon) {
        rect.setSize(QSize(32, 32));  // an icon static takes the icon's own size
    }
    if (control.kind == ControlKind::Static) {
        auto* label = static_cast<QLabel*>(widget);
        rect = FitLabelText(label, rect, control.style);
        // The text stays where the template puts it; the label reaches up over its marks.
        if (const int room = AccentRoom(label->font()); room > 0) {
            // With a room of 3, a label at 50 starts at 47 and its text still at 50. This has to
            // follow FitLabelText, which allows for the frame but not for this margin.
            rect.adjust(0, -room, 0, 0);
            label->setContentsMargins(0, room, 0, 0);
        }
    }
    if (control.kind == ControlKind::Edit && !Has(control.style, kMultiline))
        rect = FitEditText(widget, rect);
    if (control.kind == ControlKind::ComboBox) {
        // The template gives the height of the opened list; the closed box is one line high.
        rect.setHeight(qMin(rect.height(), widget->sizeHint().height()));
    }
    widget->setGeometry(rect);
}

// Call it after SetGeometry, whose size limits the icon's side. When the loader is not installed
// or answers a null picture, the label stays empty.
void SetPicture(QWidget* widget, const ControlTemplate& control) {
    auto* label = static_cast<QLabel*>(widget);
    if (control.kind == ControlKind::Icon) {
        const QIcon icon = LoadTemplateIcon(control.resource);
        const int side = qMin(32, qMin(widget->width(), widget->height()));
        if (!icon.isNull()) label->setPixmap(icon.pixmap(side, side));
    } else {
        const QPixmap picture = LoadTemplateBitmap(control.resource);
        if (!picture.isNull()) label->setPixmap(picture);
    }
}

}  // namespace

// Needs no window, so the size can be known before one is created; CreateTemplateControls resizes
// to this same value.
QSize TemplatePixelSize(const DialogTemplate& dialog) {
    return MapDialogSize(dialog.cx, dialog.cy,
                         DialogBaseUnits(DialogFont(dialog.fontName, dialog.pointSize)));
}

QSize CreateTemplateControls(const DialogTemplate& dialog, QWidget* window,
                             const ControlHandlers& handlers) {
    const QFont font = DialogFont(dialog.fontName, dialog.pointSize);
    window->setFont(font);
    const QSize base = DialogBaseUnits(font);
    const ControlHandlers checked = QuietAware(handlers, window);

    QWidget* previousFocusable = nullptr;
    QButtonGroup* radioGroup = nullptr;  // the radio buttons since the last group start
    // The label is dropped after the first control without a caption, but pendingName is kept.
    // After "&Phone", two edits in a row are both named "Phone", while the mnemonic reaches the
    // first.
    QLabel* pendingLabel = nullptr;      // the last text label, named for the controls after it
    QString pendingName;
    for (std::size_t place = 0; place < dialog.controls.size(); ++place) {
        const ControlTemplate& control = dialog.controls[place];
        QWidget* widget = CreateControl(control, window);
        if (widget == nullptr) continue;
        widget->setObjectName(NameFor(control, place));
        widget->setFont(font);
        SetGeometry(widget, control, base);
        if (Has(control.style, kDisabled)) widget->setEnabled(false);
        if (control.kind == ControlKind::Icon || control.kind == ControlKind::Bitmap)
            SetPicture(widget, control);
        // Cleared before the radio test, so a button that carries kGroup itself opens the new
        // group. For radios A (kGroup) and B, a check box with kGroup and a radio D, A and B
        // exclude each other and D stands alone.
        if (Has(control.style, kGroup)) radioGroup = nullptr;
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            // Without a group of their own, Qt would treat all radio buttons under the same parent
            // as exclusive.
            if (radioGroup == nullptr) radioGroup = new QButtonGroup(window);
            radioGroup->addButton(radio);
        }

        if (control.kind == ControlKind::Static) {
            pendingLabel = static_cast<QLabel*>(widget);
            pendingName = StripMnemonic(control.text);
            widget->setAccessibleName(pendingName);
        } else if (TakesFocus(control.kind)) {
            // Tab reaches only the tab stops; a click still focuses the others.
            widget->setFocusPolicy(Has(control.style, kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
            // Buttons are named by their own caption and leave the pending label alone, so a label
            // followed by a check box and then an edit still belongs to the edit.
            const bool captioned = qobject_cast<QAbstractButton*>(widget) != nullptr;
            if (captioned && widget->accessibleName().isEmpty()) {
                widget->setAccessibleName(StripMnemonic(control.text));
            } else if (!captioned && !pendingName.isEmpty()) {
                widget->setAccessibleName(pendingName);
            }
            if (!captioned && pendingLabel != nullptr &&
                pendingLabel->text().contains(QLatin1Char('&'))) {
                pendingLabel->setBuddy(widget);  // the label's mnemonic reaches this control
            }
            if (!captioned) pendingLabel = nullptr;
            // Controls outside the Tab order are chained as well, so they hold their template
            // place if their focus policy is widened later.
            if (previousFocusable != nullptr) QWidget::setTabOrder(previousFocusable, widget);
            previousFocusable = widget;
        } else {
            widget->setFocusPolicy(Qt::NoFocus);
            if (control.kind == ControlKind::GroupBox)
                widget->setAccessibleName(StripMnemonic(control.text));
        }
        // Connected last, so nothing set on the widget above is reported as the user's doing.
        Connect(widget, control, checked);
    }
    // A label without a buddy shows its text as it stands, with "&&" read as "&".
    for (QLabel* label : window->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // This waits until the loop is done, since a label gets its buddy from a later control.
        // The search covers all direct child labels of the window, including those it had before
        // the call; labels with a picture are left out because setText would remove it.
        if (label->buddy() == nullptr && label->text().contains(QLatin1Char('&')) &&
            label->pixmap().isNull()) {
            label->setText(StripMnemonic(label->text().toStdString()));
        }
    }
    const QSize size = TemplatePixelSize(dialog);
    window->resize(size);
    return size;
}

}  // namespace ui
