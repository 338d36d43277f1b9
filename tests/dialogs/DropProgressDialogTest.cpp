// The progress dialog of a file drop on real widgets: how it is set up over its owner, Cancel,
// and an owner whose window goes before the drop ends.
#include "dialogs/CDropProgressDialog.h"

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Takes a CDropProgressDialog through Begin, Continue and End over a plain QWidget and looks at
// the QProgressDialog behind it. GetDialog gives null before Begin, after End and once the owner
// is destroyed, so the tests use the dialog only between those points. Begin's number becomes the
// dialog's maximum; Continue takes the value to show and answers whether the drop goes on.
TEST(DropProgressDialogTest, WindowModalOverItsOwnerAndShownOnlyAfterASecond) {
    QWidget owner;
    CDropProgressDialog progress(&owner);
    EXPECT_EQ(progress.GetDialog(), nullptr);

    progress.Begin(3);
    QProgressDialog* dialog = progress.GetDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &owner);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->minimumDuration(), CDropProgressDialog::kMinimumDurationMs);
    EXPECT_EQ(CDropProgressDialog::kMinimumDurationMs, 1000);
    EXPECT_EQ(dialog->maximum(), 3);
    EXPECT_EQ(dialog->windowTitle(), "Mirabold Talvex Address Book");
    EXPECT_FALSE(dialog->isVisible());
    auto* label = dialog->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    EXPECT_TRUE(progress.Continue(1));
    EXPECT_EQ(dialog->value(), 1);
    EXPECT_TRUE(progress.Continue(2));
    progress.End();
    EXPECT_EQ(progress.GetDialog(), nullptr);
    // A dialog merely hidden, or still waiting for deleteLater, would be found among the owner's
    // children here.
    EXPECT_EQ(owner.findChild<QProgressDialog*>(), nullptr);
}

TEST(DropProgressDialogTest, CancelStopsAtTheNextFile) {
    QWidget owner;
    CDropProgressDialog progress(&owner);
    progress.Begin(5);
    EXPECT_TRUE(progress.Continue(1));

    auto* cancel = progress.GetDialog()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    // The click works although the dialog is still hidden, and the drop learns of it from the next
    // Continue.
    cancel->click();

    EXPECT_FALSE(progress.Continue(2));
    // A new drop starts afresh.
    progress.End();
    progress.Begin(2);
    EXPECT_TRUE(progress.Continue(1));
}

TEST(DropProgressDialogTest, OwnerGoneBeforeTheEnd) {
    auto owner = std::make_unique<QWidget>();
    CDropProgressDialog progress(owner.get());
    progress.Begin(2);
    // The dialog is the owner's child and dies with it, so the progress object must not keep a
    // dangling pointer. Continue then answers true and the drop goes on unseen.
    owner.reset();
    EXPECT_EQ(progress.GetDialog(), nullptr);
    EXPECT_TRUE(progress.Continue(1));
    progress.End();
}

}  // namespace
