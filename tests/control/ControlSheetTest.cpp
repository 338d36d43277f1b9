#include "ControlHarness.h"

#include "platform/registry/Registry.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

namespace {

using namespace automation;
using namespace control_test;

constexpr const char* kSheetTitle = "Mirabold Talvex Address Book";

// Only visible windows with the sheet's title count, so a sheet that is hidden but not yet deleted
// counts as closed.
int VisibleSheets() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == kSheetTitle) ++count;
    }
    return count;
}

// Clicks the first entry of the Personal Address Book page's list, as the user would.
void ClickFirstEntry(QWidget* sheet) {
    // A failed ASSERT here returns from this helper alone; the step that called it carries on.
    auto* list = testing_support::Child<QListView>(sheet, "ctl1046");
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->model()->rowCount(), 0);
    // visualRect answers in viewport coordinates, so the click must go to the viewport and not to
    // the list itself.
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
}

class ControlSheetTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove(platform::Registry().File());
        ASSERT_EQ(RegisterModule(), S_OK);
        m_control = CreateControl();
        ASSERT_TRUE(m_control);
        ASSERT_TRUE(Call(m_control.get(), "AddUser", AddUserArgs("Ann Smith", "10.0.0.1")).boolVal);
    }
    void TearDown() override {
        // Released here rather than in the fixture's destructor, so the control is gone before the
        // registry file is deleted.
        m_control.Reset();
        std::filesystem::remove(platform::Registry().File());
    }

    // m_cwd is built from m_dir.Path(), so m_dir must stay declared before it; destruction in
    // reverse order then ends m_cwd first.
    testing_support::TempDir m_dir;
    testing_support::CurrentDirectory m_cwd{m_dir.Path()};
    Ref<IDispatch> m_control;
    testing_support::ModalDriver m_driver;
};

TEST_F(ControlSheetTest, DoMainDialogFromInsideTheEventHandlersAnswersAtOnceWithoutASecondSheet) {
    std::vector<bool> nestedAnswers;
    int mostSheets = 0;
    EventSink sink(m_control.get(), [&](const std::string& event, std::vector<Variant>& args) {
        // args[2] points at the control's flag. Without a true answer Call stays disabled and the
        // step's click on ctl1020 would do nothing.
        if (event == "VerifyAddress") *args[2].pboolVal = true;
        nestedAnswers.push_back(Call(m_control.get(), "DoMainDialog").boolVal);
        mostSheets = std::max(mostSheets, VisibleSheets());
    });
    m_driver.Then([](QWidget* sheet) {
        EXPECT_EQ(sheet->windowTitle(), kSheetTitle);
        ClickFirstEntry(sheet);
        testing_support::Click(sheet, "ctl1020");
    });
    EXPECT_TRUE(Call(m_control.get(), "DoMainDialog").boolVal);
    EXPECT_EQ(VisibleSheets(), 0);

    ASSERT_GE(sink.events.size(), 2u);
    EXPECT_EQ(sink.events.front().name, "VerifyAddress");
    EXPECT_EQ(sink.events.front().args[0].bstrVal, "10.0.0.1");
    EXPECT_EQ(sink.events.front().args[1].bstrVal, "TCP/IP");
    const auto& call = sink.events.back();
    ASSERT_EQ(call.name, "CallUser");
    ASSERT_EQ(call.args.size(), 10u);
    EXPECT_EQ(call.args[0].bstrVal, "Ann Smith");
    EXPECT_EQ(call.args[1].bstrVal, "10.0.0.1");
    EXPECT_EQ(call.args[2].bstrVal, "TCP/IP");
    // The handler stores one answer per event, so three events need {true, true, true}; a missing
    // answer fails as much as a false one.
    EXPECT_EQ(nestedAnswers, std::vector<bool>(sink.events.size(), true));
    EXPECT_EQ(mostSheets, 1);
}

TEST_F(ControlSheetTest, AHostThatAddsUsersFromInsideVerifyAddressCannotMakeCallDialAnotherEntry) {
    // Numbers the added users "Zed 1", "Zed 2" and so on, with an address unlike Ann Smith's, so a
    // mix-up would show in the name and in the address.
    int added = 0;
    EventSink sink(m_control.get(), [&](const std::string& event, std::vector<Variant>& args) {
        if (event != "VerifyAddress") return;
        *args[2].pboolVal = true;
        // The new row becomes the store's current one while the summary is being filled.
        const std::string name = "Zed " + std::to_string(++added);
        EXPECT_TRUE(Call(m_control.get(), "AddUser", AddUserArgs(name, "10.0.0.99")).boolVal);
    });
    std::string shownName;
    m_driver.Then([&](QWidget* sheet) {
        ClickFirstEntry(sheet);
        shownName = testing_support::Child<QWidget>(sheet, "ctl1021")
                        ->property("text")
                        .toString()
                        .toStdString();
        testing_support::Click(sheet, "ctl1020");
    });
    EXPECT_TRUE(Call(m_control.get(), "DoMainDialog").boolVal);
    // Proves that the handler did add a row during the dialog; without that the checks below would
    // hold trivially.
    EXPECT_GE(added, 1);
    EXPECT_EQ(shownName, "Ann Smith");
    ASSERT_FALSE(sink.events.empty());
    const auto& call = sink.events.back();
    ASSERT_EQ(call.name, "CallUser");
    EXPECT_EQ(call.args[0].bstrVal, "Ann Smith");
    EXPECT_EQ(call.args[1].bstrVal, "10.0.0.1");
    EXPECT_EQ(call.args[2].bstrVal, "TCP/IP");
}

TEST_F(ControlSheetTest, AHostThatLeavesVerifyAddressUnansweredGetsFalse) {
    // The answer is read while the event runs: the flag it points to lives only as long.
    std::vector<bool> answers;
    EventSink sink(m_control.get(), [&](const std::string& event, std::vector<Variant>& args) {
        if (event == "VerifyAddress") answers.push_back(*args[2].pboolVal);
    });
    // Starts true so that the check after the dialog also fails if the step never ran.
    bool callEnabled = true;
    m_driver.Then([&](QWidget* sheet) {
        ClickFirstEntry(sheet);
        auto* call = testing_support::Child<QPushButton>(sheet, "ctl1020");
        ASSERT_NE(call, nullptr);
        callEnabled = call->isEnabled();
        testing_support::Click(sheet, "ctl1");
    });
    EXPECT_TRUE(Call(m_control.get(), "DoMainDialog").boolVal);
    EXPECT_FALSE(callEnabled);
    ASSERT_FALSE(sink.events.empty());
    // A CallUser here would mean that Call worked for an address the host had not accepted.
    for (const auto& event : sink.events) ASSERT_EQ(event.name, "VerifyAddress");
    EXPECT_EQ(answers, std::vector<bool>(sink.events.size(), false));
}

TEST_F(ControlSheetTest, DoMainDialogAnswersTrueHoweverTheSheetCloses) {
    const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> closings = {
        {"OK", [](QWidget* sheet) { testing_support::Click(sheet, "ctl1"); }},
        {"Return on the default button",
         [](QWidget* sheet) { QTest::keyClick(sheet, Qt::Key_Return); }},
    };
    for (const auto& [how, close] : closings) {
        SCOPED_TRACE(how);
        bool shown = false;
        // A structured binding cannot be captured by the default & in C++17, hence the
        // init-capture, which copies the function.
        m_driver.Then([&, close = close](QWidget* sheet) {
            shown = true;
            close(sheet);
        });
        EXPECT_TRUE(Call(m_control.get(), "DoMainDialog").boolVal);
        // DoMainDialog would also answer true without opening a second sheet, so its result alone
        // does not show that this one appeared.
        EXPECT_TRUE(shown);
        EXPECT_EQ(VisibleSheets(), 0);
    }
}

}  // namespace
