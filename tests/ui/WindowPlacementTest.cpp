// Window placement by the frame's outer corner: the client origin for a frame corner and its
// margins, and a sheet placed before it is shown keeping the place it saves.
#include "ui/WindowPlacement.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, ClientOriginIsTheFrameCornerPlusTheLeftAndTopMargins) {
    struct Case {
        QPoint corner;
        QMargins margins;  // left, top, right, bottom
        QPoint expected;
    };
    for (const Case& c : {
             Case{{200, 200}, {0, 0, 0, 0}, {200, 200}},        // no frame (offscreen, no WM)
             Case{{200, 200}, {1, 20, 1, 1}, {201, 220}},       // thin border, title bar
             Case{{199, 180}, {1, 20, 1, 1}, {200, 200}},       // the point a creeping save left
             Case{{0, 0}, {4, 29, 4, 4}, {4, 29}},              // screen corner
             Case{{-150, -12}, {5, 24, 5, 5}, {-145, 12}},      // partly off the left and top
             Case{{1000, 5000}, {0, 30, 12, 0}, {1000, 5030}},  // off the screen, used unchanged
         }) {
        SCOPED_TRACE(testing::Message() << c.corner.x() << "," << c.corner.y());
        EXPECT_EQ(ui::ClientOriginForFrame(c.corner, c.margins), c.expected);
    }
}

TEST(WindowPlacement, AWindowPlacedBeforeItIsShownHasItsFrameThere) {
    for (const QPoint corner : {QPoint(200, 200), QPoint(-40, 17), QPoint(0, 0)}) {
        QWidget window;
        window.resize(300, 200);
        ui::PlaceWindowFrame(&window, corner);
        window.show();
        EXPECT_EQ(window.frameGeometry().topLeft(), corner);
        EXPECT_EQ(window.size(), QSize(300, 200));
        EXPECT_EQ(window.geometry().topLeft(),
                  ui::ClientOriginForFrame(corner, ui::FrameMargins(&window)));
        // Placing a shown window again keeps the frame's corner too.
        ui::PlaceWindowFrame(&window, corner + QPoint(10, 10));
        EXPECT_EQ(window.frameGeometry().topLeft(), corner + QPoint(10, 10));
    }
}

}  // namespace
