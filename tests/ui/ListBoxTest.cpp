// The list box on a real QListView: sorted in the collation order (the tests run under
// C.UTF-8, so the root order), item data, selection with and
// without notifications, prefix search, the item under a point, and a 100,000-item fill.
#include "ui/CDialog.h"
#include "ui/CListBox.h"
#include "ui/Notifications.h"

#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::array kControls{
    ui::ControlTemplate{1046, ui::ControlKind::ListBox, "", 6, 6, 150, 90,
                        ui::kSort | ui::kNotify | ui::kVScroll | ui::kNoIntegralHeight},
};
constexpr ui::DialogTemplate kTemplate{950, "List", 0, 0, 170, 110, "MS Sans Serif", 8, kControls};

// A page-like window holding the list, shown in a plain top-level widget.
class ListWindow : public ui::CDialog {
  public:
    ListWindow() : CDialog(kTemplate) {
        host.resize(400, 300);
        CreateChildWindow(&host);
        host.show();
        list.Attach(GetDlgItem(1046));
    }
    ~ListWindow() override { DestroyWindow(); }
    QListView* View() { return list.GetListView(); }

    QWidget host;
    ui::CListBox list;
    std::vector<std::pair<int, int>> commands;

  protected:
    bool OnCommand(int id, int code) override {
        commands.emplace_back(id, code);
        return true;
    }
};

std::vector<std::string> Texts(const ui::CListBox& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i) texts.push_back(list.GetText(i));
    return texts;
}

TEST(ListBox, KeepsItemsInCollationOrderWithNewItemsAfterEqualOnes) {
    ListWindow w;
    struct Add {
        const char* text;
        int expectedIndex;
    };
    // Each row: the text added and the index AddString answers at that moment.
    // Case is ignored (equal texts keep the order they came in) and accents count after the
    // letters, so "Émile" goes among the E names, after "emile"; "ß" counts as "ss" with a
    // difference of its own, after it.
    const Add adds[] = {
        {"joe", 0},
        {"Anna", 0},
        {"john", 2},
        {"\xC3\x89mile", 1},
        {"Zed", 4},
        {"\xC3\xA9mile", 2},
        {"JOE", 4},
        {"stra\xC3\x9F"
         "e",
         6},
        {"STRASSE", 6},
        {"emile", 1},
        {"anna", 1},
    };
    int data = 100;
    for (const Add& add : adds) {
        SCOPED_TRACE(add.text);
        const int index = w.list.AddString(add.text);
        EXPECT_EQ(index, add.expectedIndex);
        EXPECT_EQ(w.list.SetItemData(index, data++), 0);
    }
    EXPECT_EQ(Texts(w.list),
              (std::vector<std::string>{"Anna", "anna", "emile", "\xC3\x89mile", "\xC3\xA9mile",
                                        "joe", "JOE", "john", "STRASSE",
                                        "stra\xC3\x9F"
                                        "e",
                                        "Zed"}));
    // Item data stays with its item while others are inserted before it.
    EXPECT_EQ(w.list.GetItemData(0), 101);
    EXPECT_EQ(w.list.GetItemData(5), 100);
    EXPECT_EQ(w.list.GetItemData(2), 109);
    EXPECT_TRUE(w.commands.empty()) << "adding raises no notification";

    EXPECT_EQ(w.list.DeleteString(5), 10);
    EXPECT_EQ(w.list.GetText(5), "JOE");
    EXPECT_EQ(w.list.DeleteString(10), ui::LB_ERR);
    EXPECT_EQ(w.list.GetItemData(-1), ui::LB_ERR);
    EXPECT_EQ(w.list.GetText(99), "");
    w.list.ResetContent();
    EXPECT_EQ(w.list.GetCount(), 0);
    EXPECT_EQ(w.list.GetCurSel(), ui::LB_ERR);
}

TEST(ListBox, ProgramSelectsQuietlyWhileTheUsersSelectionsNotify) {
    ListWindow w;
    for (const char* name : {"Anna", "Joe", "john", "Zed"}) w.list.AddString(name);

    EXPECT_EQ(w.list.SetCurSel(2), 2);
    EXPECT_EQ(w.list.GetCurSel(), 2);
    EXPECT_EQ(w.list.SetCurSel(-1), 0);
    EXPECT_EQ(w.list.GetCurSel(), ui::LB_ERR);
    EXPECT_EQ(w.list.SetCurSel(4), ui::LB_ERR);
    EXPECT_TRUE(w.commands.empty());

    QWidget* viewport = w.View()->viewport();
    const QRect joe = w.View()->visualRect(w.View()->model()->index(1, 0));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, joe.center());
    EXPECT_EQ(w.list.GetCurSel(), 1);
    QTest::keyClick(w.View(), Qt::Key_Down);
    EXPECT_EQ(w.list.GetCurSel(), 2);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, joe.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, joe.center());
    EXPECT_EQ(w.commands, (std::vector<std::pair<int, int>>{{1046, ui::LBN_SELCHANGE},
                                                            {1046, ui::LBN_SELCHANGE},
                                                            {1046, ui::LBN_SELCHANGE},
                                                            {1046, ui::LBN_DBLCLK}}));

    // Deleting the selected item leaves nothing selected and says nothing.
    w.commands.clear();
    w.list.DeleteString(1);
    EXPECT_EQ(w.list.GetCurSel(), ui::LB_ERR);
    EXPECT_TRUE(w.commands.empty());
}

TEST(ListBox, FindsTheFirstItemInListOrderBeginningWithATextIgnoringCase) {
    ListWindow w;
    for (const char* name : {"Anna", "Joe", "john", "Johanna", "\xC3\x89mile", "Zed", "emma",
                             "\xC3\xA9lodie", "Eve", "Oscar", "\xC3\x98yvind"})
        w.list.AddString(name);
    ASSERT_EQ(Texts(w.list), (std::vector<std::string>{"Anna", "\xC3\xA9lodie", "\xC3\x89mile",
                                                       "emma", "Eve", "Joe", "Johanna", "john",
                                                       "Oscar", "\xC3\x98yvind", "Zed"}));
    struct Case {
        int startAfter;
        const char* prefix;
        int expected;
    };
    // Matching folds case but keeps accents: "e" finds "emma", not the accented names
    // before it, and "É" finds "élodie".
    for (const Case& c :
         {Case{-1, "jo", 5}, Case{-1, "JOH", 6}, Case{-1, "joe", 5}, Case{-1, "johx", ui::LB_ERR},
          Case{-1, "", 0}, Case{5, "jo", 6}, Case{7, "jo", 5}, Case{10, "a", 0}, Case{-1, "e", 3},
          Case{3, "e", 4}, Case{4, "e", 3}, Case{-1, "\xC3\x89", 1}, Case{1, "\xC3\xA9", 2},
          Case{-1, "\xC3\xB8", 9}, Case{-1, "o", 8}, Case{-1, "zed and more", ui::LB_ERR},
          Case{-1, "~", ui::LB_ERR}}) {
        SCOPED_TRACE(std::string(c.prefix) + " after " + std::to_string(c.startAfter));
        EXPECT_EQ(w.list.FindStringPrefix(c.startAfter, c.prefix), c.expected);
    }
    // The index follows deletions and inserts before the matches.
    w.list.DeleteString(3);
    EXPECT_EQ(w.list.FindStringPrefix(-1, "e"), 3) << "Eve";
    EXPECT_EQ(w.list.AddString("Adam"), 0);
    EXPECT_EQ(w.list.FindStringPrefix(-1, "e"), 4);
    EXPECT_EQ(w.list.FindStringPrefix(-1, "ad"), 0);
    w.list.ResetContent();
    EXPECT_EQ(w.list.FindStringPrefix(-1, ""), ui::LB_ERR);
}

// The prefix search answers what a scan of the list from the start item, wrapping, answers, at
// sizes that are no power of two and after items come and go.
TEST(ListBox, PrefixSearchAnswersAsAScanFromTheStartItem) {
    const auto scan = [](const ui::CListBox& list, int startAfter, const std::string& prefix) {
        const int count = list.GetCount();
        for (int step = 0; step < count; ++step) {
            const int i = (startAfter + 1 + step) % count;
            std::string head = list.GetText(i).substr(0, prefix.size());
            for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (head == prefix) return i;
        }
        return ui::LB_ERR;
    };
    std::mt19937 random(5);
    const std::string letters = "abAB";
    for (const int size : {1, 2, 3, 7, 100, 1000}) {
        SCOPED_TRACE(size);
        ListWindow w;
        for (int i = 0; i < size; ++i) {
            std::string name;
            for (int k = 0; k < 4; ++k) name += letters[random() % letters.size()];
            w.list.AddString(name);
        }
        for (int round = 0; round < 3; ++round) {
            for (const char* prefix : {"a", "b", "ab", "ba", "abab", "bbb", "c"}) {
                for (int startAfter = -1; startAfter < w.list.GetCount();
                     startAfter += 1 + w.list.GetCount() / 9) {
                    ASSERT_EQ(w.list.FindStringPrefix(startAfter, prefix),
                              scan(w.list, startAfter, prefix))
                        << prefix << " after " << startAfter;
                }
            }
            // Items go and come between the rounds.
            if (w.list.GetCount() > 1) w.list.DeleteString(w.list.GetCount() / 2);
            w.list.AddString("aaaa");
        }
    }
}

TEST(ListBox, ItemFromPointAnswersTheNearestItem) {
    ListWindow w;
    EXPECT_EQ(w.list.ItemFromPoint(QPoint(5, 5)), ui::LB_ERR);
    for (const char* name : {"Anna", "Joe", "john"}) w.list.AddString(name);
    const QPoint origin = w.View()->viewport()->pos();
    const QRect second = w.View()->visualRect(w.View()->model()->index(1, 0));
    bool outside = true;
    EXPECT_EQ(w.list.ItemFromPoint(second.center() + origin, &outside), 1);
    EXPECT_FALSE(outside);
    // Below the last item, and to the right of the items: the nearest one.
    EXPECT_EQ(w.list.ItemFromPoint(QPoint(5, w.View()->height() - 3), &outside), 2);
    EXPECT_TRUE(outside);
    EXPECT_EQ(w.list.ItemFromPoint(QPoint(5000, second.center().y() + origin.y()), &outside), 1);
}

TEST(ListBox, FillsAHundredThousandItemsSortedWithTheirData) {
    ListWindow w;
    constexpr int kCount = 100000;
    std::vector<int> order(kCount);
    for (int i = 0; i < kCount; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));

    w.list.BeginFill();
    for (const int n : order) {
        // Mixed case so that folding decides the order; the number keeps names unique.
        const std::string name = (n % 2 ? "User " : "user ") + std::to_string(1000000 + n);
        w.list.SetItemData(w.list.AddString(name), n);
    }
    w.list.EndFill();

    ASSERT_EQ(w.list.GetCount(), kCount);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(w.list.GetItemData(i), i) << i;
        ASSERT_EQ(w.list.GetText(i).substr(5), std::to_string(1000000 + i)) << i;
    }
    EXPECT_EQ(w.list.FindStringPrefix(-1, "USER 1054321"), 54321);
    EXPECT_EQ(w.list.SetCurSel(99999), 99999);
    EXPECT_EQ(w.list.AddString("user 1050000a"), 50001);
    EXPECT_EQ(w.list.GetCurSel(), 100000) << "the selection moves with its item";
    EXPECT_EQ(w.View()->model()->rowCount(), kCount + 1);
    EXPECT_TRUE(w.commands.empty());
}

// A fill makes its keys apart from the items' insertion, several chunks at once; the order must
// be the one that adding each item alone gives, equal texts in the order they came in.
// A fill given in list order answers finds as a scan does, both where the folded texts are in
// list order too and where they are not (symbols sort before letters in the collation, after
// them as bytes).
TEST(ListBox, FillInListOrderFindsAsAScan) {
    std::mt19937 random(11);
    for (const std::string letters : {"abAB", "aB~{_-1 "}) {
        SCOPED_TRACE(letters);
        ListWindow sorted;
        for (int i = 0; i < 800; ++i) {
            std::string name;
            for (std::size_t k = 0, n = 1 + random() % 4; k < n; ++k)
                name += letters[random() % letters.size()];
            sorted.list.AddString(name);
        }
        ListWindow inOrder;
        inOrder.list.BeginFill();
        inOrder.list.FillInOrder();
        for (int i = 0; i < sorted.list.GetCount(); ++i)
            inOrder.list.AddItem(sorted.list.GetText(i), i);
        inOrder.list.EndFill();
        for (const char* prefix : {"a", "b", "ab", "~", "{a", "_", "-", "1", " ", "a~", "zz"}) {
            for (int startAfter = -1; startAfter < 800; startAfter += 97) {
                int expected = ui::LB_ERR;
                for (int step = 0; step < 800 && expected == ui::LB_ERR; ++step) {
                    const int i = (startAfter + 1 + step) % 800;
                    std::string head = sorted.list.GetText(i).substr(0, std::strlen(prefix));
                    for (char& c : head) c = static_cast<char>(std::tolower(c));
                    if (head == prefix) expected = i;
                }
                ASSERT_EQ(inOrder.list.FindStringPrefix(startAfter, prefix), expected)
                    << prefix << " after " << startAfter;
            }
        }
    }
}

TEST(ListBox, FillOrdersAsItemsAddedOneByOne) {
    const std::vector<std::string> stems{"\xC3\x89mile",
                                         "emile",
                                         "Emile",
                                         "\xC3\xA9mile",
                                         "\xC3\x98yvind",
                                         "oyvind",
                                         "Zed",
                                         "zed",
                                         "stra\xC3\x9F"
                                         "e",
                                         "STRASSE",
                                         "Adam",
                                         "adam ",
                                         "\xC4\x8C"
                                         "apek",
                                         "capek"};
    std::vector<std::string> names;
    for (int i = 0; i < 6000; ++i) {
        // Repeats give many equal texts; the data tells them apart.
        names.push_back(stems[static_cast<std::size_t>(i) % stems.size()] +
                        (i % 5 == 0 ? std::string() : " " + std::to_string(i % 97)));
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(3));

    ListWindow filled;
    filled.list.BeginFill();
    for (std::size_t i = 0; i < names.size(); ++i)
        filled.list.SetItemData(filled.list.AddString(names[i]), static_cast<int>(i));
    filled.list.EndFill();
    ListWindow oneByOne;
    for (std::size_t i = 0; i < names.size(); ++i)
        oneByOne.list.SetItemData(oneByOne.list.AddString(names[i]), static_cast<int>(i));

    ASSERT_EQ(filled.list.GetCount(), oneByOne.list.GetCount());
    for (int i = 0; i < filled.list.GetCount(); ++i) {
        ASSERT_EQ(filled.list.GetText(i), oneByOne.list.GetText(i)) << i;
        ASSERT_EQ(filled.list.GetItemData(i), oneByOne.list.GetItemData(i)) << i;
    }
    for (const char* prefix : {"emile 4", "\xC3\x89MILE", "STRASSE 1", "\xC3\xB8", "zz"})
        EXPECT_EQ(filled.list.FindStringPrefix(-1, prefix),
                  oneByOne.list.FindStringPrefix(-1, prefix))
            << prefix;

    // The same items given in list order: taken as they come, and from then on the list is
    // the same as the sorted one, for finds, adds and removals, many removals included.
    ListWindow inOrder;
    inOrder.list.BeginFill();
    EXPECT_TRUE(inOrder.list.TakesListOrder());
    inOrder.list.FillInOrder();
    for (int i = 0; i < oneByOne.list.GetCount(); ++i)
        inOrder.list.AddItem(oneByOne.list.GetText(i), oneByOne.list.GetItemData(i));
    inOrder.list.EndFill();
    EXPECT_FALSE(inOrder.list.TakesListOrder());
    const auto same = [&] {
        ASSERT_EQ(Texts(inOrder.list), Texts(oneByOne.list));
        for (int i = 0; i < oneByOne.list.GetCount(); ++i)
            ASSERT_EQ(inOrder.list.GetItemData(i), oneByOne.list.GetItemData(i)) << i;
        for (const char* prefix : {"emile 4", "\xC3\x89MILE", "STRASSE 1", "\xC3\xB8", "a", "zz"})
            ASSERT_EQ(inOrder.list.FindStringPrefix(-1, prefix),
                      oneByOne.list.FindStringPrefix(-1, prefix))
                << prefix;
    };
    same();
    for (auto* list : {&inOrder.list, &oneByOne.list}) {
        list->SetItemData(list->AddString("\xC3\xA9mile 3"), -1);
        list->SetItemData(list->AddString("Zed 96"), -2);
        for (int i = 0; i < 5000; ++i) list->DeleteString((i * 7919) % list->GetCount());
        // Texts of removed items are dropped once they are many.
        for (int i = 0; i < 2000; ++i)
            list->DeleteString(list->AddString(std::string(40, 'q') + std::to_string(i)));
        list->SetItemData(list->AddString("adam 5"), -3);
    }
    same();
}

}  // namespace
