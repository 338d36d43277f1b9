// vCard files dropped on the Personal Address Book page as the desktop drops them (a drag of
// file URLs onto the page's window), over a real address.mdb: the entries they add to the store
// and the list, the reader's messages, the selection that the summary does not follow, a save
// that fails, and Cancel in the progress dialog.
#include "AddressBookFixture.h"
#include "support/Base64Text.h"
#include "support/StoreFaults.h"

#include "platform/messagebox/MessageBox.h"
#include "ui/ListBoxModel.h"

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::AddressBookTest;
using testing_support::Child;
using testing_support::Click;

// END:VCARD is appended directly, so the given lines must finish with their own line break, as in
// "FN:Zed\r\n".
std::string Mime(const std::string& lines) { return "BEGIN:VCARD\r\n" + lines + "END:VCARD\r\n"; }

// Adds file and drop helpers to the address book fixture. The files are written to the folder that
// is also the current directory, next to address.mdb.
class DropImportPageTest : public AddressBookTest {
  protected:
    std::string File(const std::string& name, const std::string& bytes) {
        return folder.WriteFile(name, bytes).string();
    }

    // Drags the files onto the page's window and drops them there.
    void Drop(const std::vector<std::string>& paths) {
        QWidget* window = Page().GetWindow();
        ASSERT_NE(window, nullptr);
        // The events keep only a pointer to this data, so it has to outlive both of them;
        // sendEvent returns after the handling, which makes a local enough.
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        data.setUrls(urls);
        // The drop lands over the middle of the list, but the events go to the window, so the
        // point is mapped to window coordinates.
        const QPoint at = List()->mapTo(window, List()->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        // Qt delivers a drop only where the drag was accepted. The events are sent by hand here,
        // so the test has to check that itself.
        ASSERT_TRUE(enter.isAccepted()) << "the page refuses the drag";
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        EXPECT_TRUE(drop.isAccepted());
    }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.shown) texts.push_back(box.text);
        return texts;
    }

    // Another program makes the file refuse every new row of this name.
    void RefuseName(const std::string& name) {
        // The relative path works because the fixture has made the test folder the current
        // directory.
        ASSERT_TRUE(testing_support::RefuseInserts("address.mdb", "Disk is full.", name));
    }
};

// The picture a phone puts in its card is saved beside the address book, wherever that is, and
// shown from there in the summary and the User Information sheet; deleting the entry removes it.
TEST_F(DropImportPageTest, APhotoIsSavedBesideTheBookShownAndGoneWithTheEntry) {
    // The book is in a subfolder while the current directory stays above it, so a picture saved
    // relative to the current directory would end up in the wrong place and be noticed.
    std::filesystem::create_directory(folder / "books");
    // This must come before the first Sheet() or Page() call, because the sheet is built with the
    // store pointer of that moment.
    store = std::make_unique<CAddresses>((folder / "books" / "address.mdb").string());
    ASSERT_TRUE(store->OpenOrCreate());
    AddEntry(1, "Zoe");
    QImage green(60, 30, QImage::Format_RGB32);
    green.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && green.save(&buffer, "PNG"));
    const std::string card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pia\r\nTEL:555 0100\r\n"
        "PHOTO;ENCODING=b;TYPE=PNG:" +
        testing_support::Base64Text(std::string_view(png.data(), png.size())) + "\r\nEND:VCARD\r\n";
    const std::string file = File("pia.vcf", card);
    // The middle pixel is green whatever size the label scales the picture to, and any border
    // around it does not matter.
    const auto showsGreen = [](QLabel* label) {
        const QImage shown = label->pixmap().toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::green);
    };
    // The file is named after the new entry's ID: Zoe has 1, so Pia gets 2.
    const std::filesystem::path saved = folder / "books" / "pictures" / "2.png";
    Show([&](QWidget*) {
        Drop({file});
        ASSERT_TRUE(std::filesystem::exists(saved));
        // The list is sorted, so Pia is row 0 and Zoe row 1. Zoe has no picture, and choosing her
        // first shows that the green one appears only with its own entry.
        ClickItem(1);
        EXPECT_TRUE(ShowsDefaultPicture());
        ClickItem(0);
        EXPECT_TRUE(showsGreen(Control<QLabel>(1033)));
        // Queued before button 1016 is clicked: that click opens the modal User Information sheet
        // and returns only when this step has closed it.
        driver.Then([&](QWidget* user) {
            // The stored path is relative to the book's folder, not to the current directory:
            // "pictures/2.png" stands for books/pictures/2.png.
            EXPECT_EQ(Child<QLineEdit>(user, "ctl1033")->text(), "pictures/2.png");
            EXPECT_TRUE(showsGreen(Child<QLabel>(user, "ctl1049")));
            Click(user, "ctl2");
        });
        ClickButton(1016);
        // Pia is still selected from ClickItem(0), so she is the entry deleted here; Zoe must
        // survive.
        ClickButton(1017);
        EXPECT_TRUE(ShowsDefaultPicture());
        Close();
    });
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_FALSE(Row(2));
    EXPECT_TRUE(Row(1));
}

TEST_F(DropImportPageTest, ThreeFilesInDropOrderTheLastSelectedWithoutTheSummary) {
    // With 12 as the highest ID, the dropped files get 13, 14 and 15, which lets the checks tell
    // drop order from list order.
    AddEntry(12, "Bob", "10.0.0.1", "TCP/IP");
    // Accepts all addresses, so that Call is enabled for Bob and can be clicked at the end.
    host.rule = [](const std::string&, const std::string&) { return true; };
    const std::string zed = File("zed.vcf", Mime("FN:Zed\r\n"));
    const std::string abe = File("abe.vcf", "[vCard\nFN=Abe\n]\n");
    const std::string mia = File("mia.vcf", Mime("FN:Mia\r\n"));
    Show([&](QWidget*) {
        ClickItem(0);
        ASSERT_EQ(Summary(1021), "Bob");

        Drop({zed, abe, mia});

        EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Abe", "Bob", "Mia", "Zed"}));
        auto* model = dynamic_cast<ui::ListBoxModel*>(List()->model());
        ASSERT_NE(model, nullptr);
        const std::vector<std::int32_t> data = {model->Data(0), model->Data(1), model->Data(2),
                                                model->Data(3)};
        // Zed was dropped first and has 13, Abe 14 and Mia 15; sorted by name with Bob's 12 in
        // second place, that reads 14, 12, 15, 13.
        EXPECT_EQ(data, (std::vector<std::int32_t>{14, 12, 15, 13}));
        // Mia is the last file dropped, whereas Zed is the last row of the list.
        EXPECT_EQ(SelectedText(), "Mia");
        // The summary, and Call with it, stay with the entry the user chose.
        EXPECT_EQ(Summary(1021), "Bob");
        EXPECT_EQ(Summary(1022), "10.0.0.1");
        ClickButton(1020);
    });
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].name, "Bob");
    EXPECT_EQ(host.calls[0].address, "10.0.0.1");
    EXPECT_EQ(Row(13)->Name, "Zed");
    EXPECT_EQ(Row(14)->Name, "Abe");
    EXPECT_EQ(Row(15)->Name, "Mia");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DropImportPageTest, EachKindOfDroppedFile) {
    // An empty name differs from no name: "" expects an entry whose name is empty, nullopt expects
    // the list to stay as it was. The last three fields have defaults, so cases without an address
    // or notes can leave them out.
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // none: a folder
        std::optional<std::string> name;   // none: no entry
        std::vector<std::string> boxes;
        std::string address = "", connectType = "", notes = "";
    };
    const std::string fifty(50, 'n');
    // Starts with the little-endian byte order mark FF FE. The text is plain ASCII, so a zero byte
    // after each character makes it UTF-16: 'B' becomes 42 00.
    std::string utf16 = "\xff\xfe";
    for (const char c : std::string("BEGIN:VCARD\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    const Case cases[] = {
        {"msv file", "[vCard\nFN=Ann Smith\n]\n", "Ann Smith", {}},
        {"mime file that the msv reader refuses first", Mime("FN:Ben Ode\r\n"), "Ben Ode", {}},
        {"not a vCard",
         "Dear Ann,\nsee you on Monday.\n",
         std::nullopt,
         {"syntax error at line 3"}},
        {"empty file", "", std::nullopt, {"syntax error at line 1"}},
        {"folder", std::nullopt, std::nullopt, {}},
        {"name over 50 characters", Mime("FN:" + fifty + "xyz\r\n"), fifty, {}},
        {"Latin-1 name", Mime("FN;CHARSET=ISO-8859-1:Fran\xe7oise\r\n"), "Fran\xc3\xa7oise", {}},
        {"UTF-8 name", Mime("FN:Zo\xc3\xab\r\n"), "Zo\xc3\xab", {}},
        {"two cards", Mime("FN:First\r\n") + Mime("FN:Second\r\n"), "First", {}},
        {"nothing to name it by", Mime("TEL:555 0100\r\n"), "", {}, "555 0100", "Modem"},
        {"phone card: N, the preferred number, the notes",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Kim;;;\r\nTEL;CELL:555 0001\r\n"
         "TEL;WORK;PREF:555 0002\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Met=0D=0Ain "
         "May\r\nEND:VCARD\r\n",
         "Kim Lee",
         {},
         "555 0002",
         "Modem",
         "Met\nin May"},
        {"UTF-16 file with an e-mail address only",
         utf16,
         "ann@example.org",
         {},
         "ann@example.org",
         "TCP/IP"},
    };
    Show([&](QWidget*) {
        // Follows the store's numbering from an empty book. It moves on only for cases that add an
        // entry, so a rejected file must not use up an ID.
        std::int32_t nextId = 1;
        int fileNumber = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string name = "drop" + std::to_string(++fileNumber) + ".vcf";
            std::string path;
            if (c.bytes) {
                path = File(name, *c.bytes);
            } else {
                path = (folder / name).string();
                // The folder's name ends in .vcf as well, so the extension alone does not make it
                // a file to read.
                std::filesystem::create_directory(path);
            }
            // The sheet stays open for all the cases and entries pile up, so each case is compared
            // with the list just before its own drop.
            const std::vector<std::string> before = ListTexts();
            boxes.shown.clear();

            Drop({path});

            EXPECT_EQ(BoxTexts(), c.boxes);
            for (const auto& box : boxes.shown)
                EXPECT_EQ(box.caption, "Mirabold Talvex Address Book");
            if (!c.name) {
                EXPECT_EQ(ListTexts(), before);
                continue;
            }
            EXPECT_EQ(ListTexts().size(), before.size() + 1);
            EXPECT_EQ(SelectedText(), *c.name);
            EXPECT_EQ(SelectedData(), nextId);
            // Stops here if the row is missing, because the lines below dereference it.
            ASSERT_TRUE(Row(nextId));
            EXPECT_EQ(Row(nextId)->Name, *c.name);
            EXPECT_EQ(Row(nextId)->Address, c.address);
            // A telephone number gives "Modem" and an e-mail address "TCP/IP"; a card with neither
            // leaves both fields empty. In the phone card the number marked PREF wins over the one
            // listed before it.
            EXPECT_EQ(Row(nextId)->ConnectType, c.connectType);
            // The quoted-printable =0D=0A is a carriage return and line feed, and arrives in the
            // notes as a single "\n".
            EXPECT_EQ(Row(nextId)->Notes, c.notes);
            EXPECT_EQ(Row(nextId)->Picture, "");
            ++nextId;
        }
        // A file that cannot be opened adds nothing and says nothing; the same file twice adds
        // one entry, and one box at the end says so.
        boxes.shown.clear();
        const std::string twice = File("twice.vcf", Mime("FN:Twice\r\n"));
        // Three paths go in, yet the box accounts for two: the missing file is not counted.
        Drop({(folder / "missing.vcf").string(), twice, twice});
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"1 added, 1 already in the address book"});
        EXPECT_EQ(Row(nextId)->Name, "Twice");
        EXPECT_EQ(SelectedData(), nextId);
        // The repeated file must not have written a second row under the next ID.
        EXPECT_FALSE(Row(nextId + 1));
        Close();
    });
}

TEST_F(DropImportPageTest, AFailedSaveLeavesNoItemAndEndsTheDrop) {
    AddEntry(1, "Bob");
    RefuseName("Refused");
    const std::string before = File("before.vcf", Mime("FN:Before\r\n"));
    // The photo's bytes begin with the GIF signature. Bob has ID 1 and Before gets 2, so a picture
    // written for this card would be pictures/3.gif.
    const std::string refused = File(
        "refused.vcf", Mime("FN:Refused\r\nPHOTO;ENCODING=b:" +
                            testing_support::Base64Text("GIF89a and some more bytes") + "\r\n"));
    const std::string after = File("after.vcf", Mime("FN:After\r\n"));
    Show([&](QWidget*) {
        Drop({before, refused, after});
        // The picture must not be left behind when its entry could not be saved.
        EXPECT_FALSE(std::filesystem::exists(folder / "pictures" / "3.gif"));

        // Before was saved ahead of the failure and stays; After is not tried at all.
        EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Before", "Bob"}));
        // Unlike a drop that succeeds, this one leaves nothing selected, although Before was
        // added.
        EXPECT_EQ(Selected(), -1);
        ASSERT_EQ(boxes.shown.size(), 1u);
        // Only the store's own words are looked for, so other text may surround them in the
        // message.
        EXPECT_NE(boxes.shown[0].text.find("Disk is full."), std::string::npos)
            << boxes.shown[0].text;
        // findChild also finds hidden widgets, so the dialog must have been destroyed or detached,
        // not just hidden.
        EXPECT_EQ(Page().GetWindow()->findChild<QProgressDialog*>(), nullptr);
        Close();
    });
    EXPECT_EQ(Row(2)->Name, "Before");
    EXPECT_FALSE(Row(3));
}

// Presses Cancel in the drop's progress dialog when the mime reader shows a message, as a user
// who reads it and gives up would.
class CancellingMessageBox final : public platform::MessageBoxService {
  public:
    // Installs itself as the message box service and remembers the previous one, which the
    // destructor puts back. While it lives, messages land in texts.
    explicit CancellingMessageBox(QWidget* window)
        : m_window(window), m_previous(platform::SetMessageBoxService(this)) {}
    ~CancellingMessageBox() { platform::SetMessageBoxService(m_previous); }
    // The service is registered by address and restored once on destruction; a copy would restore
    // it a second time.
    CancellingMessageBox(const CancellingMessageBox&) = delete;
    CancellingMessageBox& operator=(const CancellingMessageBox&) = delete;

    int ShowMessageBox(const platform::MessageBoxRequest& request) override {
        texts.push_back(request.text);
        // The search starts at the page's window, so it works only while the progress dialog is a
        // descendant of that window.
        auto* progress = m_window->findChild<QProgressDialog*>();
        EXPECT_NE(progress, nullptr) << "no progress dialog while the drop runs";
        if (progress != nullptr) {
            if (auto* cancel = progress->findChild<QPushButton*>()) cancel->click();
        }
        // Cancel has been pressed by the time the reader gets its answer, so the drop can notice
        // it once this file is done.
        return platform::IDOK;
    }

    std::vector<std::string> texts;

  private:
    // Neither pointer is owned; the window has to outlive this object.
    QWidget* m_window;
    platform::MessageBoxService* m_previous;
};

TEST_F(DropImportPageTest, CancelStopsAfterTheCurrentFileAndKeepsWhatWasAdded) {
    const std::string first = File("first.vcf", Mime("FN:First\r\n"));
    const std::string letter = File("letter.txt", "Dear Ann,\n");
    const std::string last = File("last.vcf", Mime("FN:Last\r\n"));
    Show([&](QWidget*) {
        // Created inside the step, where the page's window exists, and destroyed when the step
        // ends, which restores the earlier service.
        CancellingMessageBox user(Page().GetWindow());

        Drop({first, letter, last});

        // A single message shows that the drop ended without a further box after Cancel.
        EXPECT_EQ(user.texts, std::vector<std::string>{"syntax error at line 2"});
        EXPECT_EQ(ListTexts(), std::vector<std::string>{"First"});
        EXPECT_EQ(SelectedText(), "First");
        EXPECT_EQ(Page().GetWindow()->findChild<QProgressDialog*>(), nullptr);
        Close();
    });
    EXPECT_EQ(Row(1)->Name, "First");
    // First took ID 1 and the letter added nothing, so last.vcf would have become row 2.
    EXPECT_FALSE(Row(2));
}

TEST_F(DropImportPageTest, ADropOnAReadOnlyBookSaysSoOnceAndAddsNothing) {
    AddEntry(1, "Bob");
    // The store is closed before the file's permissions change, so that it is opened afresh as a
    // read-only book.
    store.reset();
    std::filesystem::permissions("address.mdb", std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
    // Runs the fixture's setup again to open a new store on the same file. That works because no
    // sheet has been built yet that would hold the old store's pointer.
    SetUp();
    ASSERT_TRUE(store->IsReadOnly());
    // Taken after reopening, so the comparison at the end covers the drop and not the opening.
    const std::string before = folder.ReadFile("address.mdb");
    const std::string one = File("one.vcf", Mime("FN:One\r\n"));
    const std::string two = File("two.vcf", Mime("FN:Two\r\n"));
    Show([&](QWidget*) {
        Drop({one, two});

        EXPECT_EQ(ListTexts(), std::vector<std::string>{"Bob"});
        // Two files were dropped, but the message is expected once for the whole drop.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Address.mdb is read-only.");
        EXPECT_EQ(boxes.shown[0].caption, "Mirabold Talvex Address Book");
        Close();
    });
    // Compared inside EXPECT_TRUE, so a failure prints the short note and not the bytes of both
    // files.
    EXPECT_TRUE(folder.ReadFile("address.mdb") == before) << "the read-only book was written";
}

}  // namespace
