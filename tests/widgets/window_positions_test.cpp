/*
 * Tests saving and restoring window geometry and gadget state through a settings file. A table
 * test covers CorrectSavedPosition, which pulls a saved position back onto a single display. The
 * fixture tests write a window with SaveWindowPosition or SaveWindow, then read it into a new
 * widget with RestoreWindow, checking both the stored keys and the restored widget. Each fixture
 * test gets its own settings file in a new temporary directory, so no values carry over between
 * tests.
 */
#include "widgets/window_positions.h"

#include <gtest/gtest.h>

#include <QFileSystemModel>
#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

#include "files/settings.h"
#include "widgets/fatal_message.h"
#include "widgets/gadget_number.h"

namespace bp {
namespace {

// The display is 1920 x 1080, so x is kept up to 1920 and y up to 1060 (height - 20). A coordinate
// past either limit becomes 480 (width / 4) or 135 (height / 8), and the {2000, 50} row shows x
// corrected alone. -480 and -135 are the lowest kept values. With two displays nothing is
// corrected, and INT_MIN must land on the display like any other far-off value.
TEST(WindowPositions, OffScreenCorrectionOnOneDisplay) {
    const QRect display(0, 0, 1920, 1080);
    const struct {
        QPoint saved;
        int displays;
        QPoint expected;
    } cases[] = {
        {{100, 100}, 1, {100, 100}},
        {{2000, 50}, 1, {480, 50}},       // beyond the width: a quarter of it
        {{1920, 1060}, 1, {1920, 1060}},  // on the limits: kept
        {{100, 1061}, 1, {100, 135}},     // beyond height - 20: an eighth of the height
        {{5000, 5000}, 1, {480, 135}},
        {{5000, 5000}, 2, {5000, 5000}},  // several displays: as saved
        {{-30, -10}, 1, {-30, -10}},
        {{-480, -135}, 1, {-480, -135}},  // on the low limits: kept
        {{-481, -136}, 1, {480, 135}},    // further off: back on the display
        {{INT_MIN, INT_MIN}, 1, {480, 135}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CorrectSavedPosition(c.saved, display, c.displays), c.expected) << c.saved.x();
}

// SetUp asserts that the temporary directory exists and that a settings file in it can be
// selected, so no test runs without a usable file.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(settings_.select(dir_.filePath("BoxPilot.ini")));
    }
    QTemporaryDir dir_;
    SettingsFile settings_;
};

TEST_F(WindowFixture, NormalPlaceRoundTripsAndMissingValuesKeepTheSize) {
    QWidget saved;
    saved.move(120, 80);
    saved.resize(400, 300);
    saved.show();
    // A normal window stores x, y, w and h, plus s = 0 for the normal state, all under the given
    // section.
    SaveWindowPosition(&saved, settings_, "Main");
    EXPECT_EQ(settings_.read("Main", "x"), "120");
    EXPECT_EQ(settings_.read("Main", "y"), "80");
    EXPECT_EQ(settings_.read("Main", "w"), "400");
    EXPECT_EQ(settings_.read("Main", "h"), "300");
    EXPECT_EQ(settings_.read("Main", "s"), "0");

    QWidget restored;
    // The size differs from the saved one, so the check below proves the size came from the
    // settings.
    restored.resize(50, 60);
    RestoreWindow(&restored, settings_, "Main");
    EXPECT_TRUE(restored.isVisible());
    // x and y place the frame, w and h size the inside, as saving read them.
    EXPECT_EQ(restored.pos(), QPoint(120, 80));
    EXPECT_EQ(restored.size(), QSize(400, 300));

    // A missing h keeps the widget's current height, and w = 0 is treated like a missing width,
    // keeping the current 50. The saved position is restored in both cases.
    const struct {
        const char* w;  // nullptr: key missing
        const char* h;
        QSize expected;
    } partial[] = {{"400", nullptr, {400, 60}}, {"0", "300", {50, 300}}};
    for (const auto& c : partial) {
        c.w ? settings_.write("Main", "w", c.w) : settings_.remove("Main", "w");
        c.h ? settings_.write("Main", "h", c.h) : settings_.remove("Main", "h");
        QWidget window;
        window.resize(50, 60);
        RestoreWindow(&window, settings_, "Main");
        EXPECT_EQ(window.pos(), QPoint(120, 80));
        EXPECT_EQ(window.size(), c.expected);
    }

    QWidget fresh;
    fresh.resize(70, 40);
    // A section never written leaves the widget's position and size as they were.
    RestoreWindow(&fresh, settings_, "NeverSaved");
    EXPECT_EQ(fresh.pos(), QPoint(0, 0));
    EXPECT_EQ(fresh.size(), QSize(70, 40));
}

// Saving while maximised leaves x at 60 from the earlier normal save, not the later move to 90,
// and stores kWindowMaximised in s. Restoring maximises the window, and showNormal then returns it
// to the normal place saved first.
TEST_F(WindowFixture, MaximisedSaveKeepsTheLastNormalPlace) {
    QWidget window;
    window.move(60, 70);
    window.resize(300, 200);
    window.show();
    SaveWindowPosition(&window, settings_, "Main");
    window.move(90, 95);
    window.showMaximized();
    SaveWindowPosition(&window, settings_, "Main");
    EXPECT_EQ(settings_.read("Main", "x"), "60");
    EXPECT_EQ(settings_.read("Main", "s"), QString::number(kWindowMaximised));

    QWidget restored;
    RestoreWindow(&restored, settings_, "Main");
    EXPECT_TRUE(restored.isMaximized());
    restored.showNormal();
    EXPECT_EQ(restored.pos(), QPoint(60, 70));
    EXPECT_EQ(restored.size(), QSize(300, 200));
}

// A window with one gadget of every kind that has a saved section.
struct GadgetWindow {
    // Gadget numbers 7 to 10 choose the sections the test reads back: Li_, ExpList_, Spl_ and
    // Pan_, each followed by GadgetNr_ and the number. The tab widget without a number sits in the
    // same window, so saving and restoring run with it present.
    GadgetWindow() {
        auto* layout = new QVBoxLayout(&window);
        list = new QTreeWidget;
        list->setColumnCount(3);
        SetGadgetNumber(list, 7);
        files = new QTreeView;
        model = new QFileSystemModel(files);
        files->setModel(model);
        SetGadgetNumber(files, 8);
        splitter = new QSplitter;
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        SetGadgetNumber(splitter, 9);
        tabs = new QTabWidget;
        for (const char* name : {"a", "b", "c"})
            tabs->addTab(new QWidget, name);
        SetGadgetNumber(tabs, 10);
        auto* unnumbered = new QTabWidget;
        unnumbered->addTab(new QWidget, "x");
        // The casts give the braced list a single element type. The layout then reparents every
        // gadget under the window.
        for (QWidget* w : {static_cast<QWidget*>(list), static_cast<QWidget*>(files),
                           static_cast<QWidget*>(splitter), static_cast<QWidget*>(tabs),
                           static_cast<QWidget*>(unnumbered)})
            layout->addWidget(w);
        window.resize(600, 500);
        window.show();
    }
    QWidget window;
    QTreeWidget* list;
    QTreeView* files;
    QFileSystemModel* model;
    QSplitter* splitter;
    QTabWidget* tabs;
};

TEST_F(WindowFixture, ListsSplittersAndTabsRoundTrip) {
    GadgetWindow a;
    a.list->header()->resizeSection(0, 50);
    a.list->header()->resizeSection(1, 80);
    a.list->headerItem()->setTextAlignment(1, Qt::AlignHCenter);
    a.list->headerItem()->setTextAlignment(2, Qt::AlignRight);
    a.list->header()->setSortIndicatorShown(true);
    a.list->header()->setSortIndicator(2, Qt::DescendingOrder);
    a.files->header()->resizeSection(1, 111);
    const QList<int> sizes = a.splitter->sizes();
    // Keeping the total of both panes changes only the split point, so Pos reads back as 70.
    a.splitter->setSizes({70, sizes.value(0) + sizes.value(1) - 70});
    a.tabs->setCurrentIndex(2);
    settings_.write("Li_GadgetNr_7", "Sort_0", "1");  // a stale marker

    SaveWindowPosition(&a.window, settings_, "Win");
    EXPECT_EQ(settings_.read("Li_GadgetNr_7", "Width_0"), "50");
    EXPECT_EQ(settings_.read("Li_GadgetNr_7", "Width_1"), "80");
    EXPECT_EQ(settings_.read("Li_GadgetNr_7", "Align_0"), "0");
    EXPECT_EQ(settings_.read("Li_GadgetNr_7", "Align_1"), "1");
    EXPECT_EQ(settings_.read("Li_GadgetNr_7", "Align_2"), "2");
    // Saving removes the stale Sort_0 marker and writes only the sorted column, with 2 for
    // descending. Alignments are stored as 0 left, 1 centre and 2 right.
    EXPECT_EQ(settings_.read("Li_GadgetNr_7", "Sort_0"), "");
    EXPECT_EQ(settings_.read("Li_GadgetNr_7", "Sort_2"), "2");
    EXPECT_EQ(settings_.read("ExpList_GadgetNr_8", "Width_1"), "111");
    // The tree view over a file system model saves column widths but no alignments.
    EXPECT_EQ(settings_.read("ExpList_GadgetNr_8", "Align_1"), "");
    EXPECT_EQ(settings_.read("Spl_GadgetNr_9", "Pos"), "70");
    EXPECT_EQ(settings_.read("Pan_GadgetNr_10", "Tab"), "2");

    GadgetWindow b;
    RestoreWindow(&b.window, settings_, "Win");
    EXPECT_EQ(b.list->header()->sectionSize(0), 50);
    EXPECT_EQ(b.list->header()->sectionSize(1), 80);
    // Only the horizontal bits are compared, since the stored alignment may also carry vertical
    // flags.
    EXPECT_EQ(Qt::Alignment(b.list->headerItem()->textAlignment(2)) & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_TRUE(b.list->header()->isSortIndicatorShown());
    EXPECT_EQ(b.list->header()->sortIndicatorSection(), 2);
    EXPECT_EQ(b.list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(b.files->header()->sectionSize(1), 111);
    EXPECT_EQ(b.splitter->sizes().value(0), 70);
    EXPECT_EQ(b.tabs->currentIndex(), 2);
}

// SaveWindow hides the window, re-enables the window passed last and stores s as
// SaveWindowPosition does. A null window makes each of the two calls report one fatal message
// through the hook. The hook is swapped in only around those calls.
TEST_F(WindowFixture, SaveWindowClosesAndReturnsAndMissingWindowIsFatal) {
    QWidget tool;
    QWidget main;
    main.setEnabled(false);
    tool.show();
    SaveWindow(&tool, settings_, "Tool", &main);
    EXPECT_FALSE(tool.isVisible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(settings_.read("Tool", "s"), "0");

    std::vector<QString> fatal;
    const FatalMessageHook previous =
        SetFatalMessageHook([&fatal](const QString& t) { fatal.push_back(t); });
    SaveWindowPosition(nullptr, settings_, "Main");
    RestoreWindow(nullptr, settings_, "Main");
    SetFatalMessageHook(previous);
    ASSERT_EQ(fatal.size(), 2u);
    EXPECT_EQ(fatal[0], "WinNr' nicht initialisiert");
}

}  // namespace
}  // namespace bp
