// The maintenance window on the offscreen platform: widgets and model in step, against the
// simulated adapter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/main_window.h"
#include "app/standard_dialogs.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "link/clock.h"
#include "maintenance/maintenance_window.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/startup_paths.h"
#include "station/window_ids.h"
#include "support/gui_start_options.h"
#include "widgets/custom_button.h"

namespace bp {
namespace {

// The highlight the tests expect in a signature field's base colour once its part was changed and
// the signature emptied; the colour is compared exactly.
const QColor kCyan(0, 255, 255);

// Each test starts a complete Application offline in a fresh temporary home, with the serial line
// replaced by a simulated line that talks to adapter_ and reads clock_.
class MaintenanceGui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        options_ = test::OfflineStartOptions(home_.path());
        // The factory captures this, so adapter_ and clock_ must still exist whenever the
        // application opens a line.
        options_.lineFactory = [this] {
            return std::make_unique<sim::SimulatedLine>(adapter_, &clock_);
        };
        options_.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER900"); };
        // Set before start(), so whatever the application reads from the adapter while starting
        // already sees motion switched off.
        adapter_.setMotion(false);
        app_ = std::make_unique<Application>();
        ASSERT_TRUE(app_->start(options_));
        // The maintenance window already exists after start, before it is ever opened, so every
        // test can reach its widgets and model through window_.
        window_ = app_->maintenance();
        ASSERT_NE(window_, nullptr);
    }
    // Destroys the application first, while the adapter and clock its line uses are still alive.
    void TearDown() override { app_.reset(); }

    MainWindow& main() { return *app_->mainWindow(); }
    CustomButtons& buttons() { return *app_->buttons(); }
    // Looks up a child of the maintenance window by object name, as a QLineEdit unless another
    // type is given; a missing widget records a failure naming it and yields null.
    template <typename T = QLineEdit>
    T* find(const char* name) {
        auto* w = window_->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The tests read state 0 as an enabled download button and 3 as a disabled one.
    int downloadState() { return buttons().State(gadget::kMaintDownload); }
    // Answers the dialog the next call opens, after `inspect` looked at it.
    void answerNext(DialogWindow* dialog, int gadget, std::function<void()> inspect = {}) {
        // The zero timer is queued before the call that opens the modal dialog; that call runs its
        // own event loop, so the lambda fires while the dialog waits. It captures by value because
        // it runs after answerNext has returned, and a failed ASSERT only leaves the lambda.
        QTimer::singleShot(0, [this, dialog, gadget, inspect] {
            ASSERT_TRUE(dialog->running());
            if (inspect)
                inspect();
            buttons().PostClick(gadget);
        });
    }

    QTemporaryDir home_;
    ManualClock clock_;
    // Built from clock_, so clock_ must stay declared above it.
    sim::SimAdapter adapter_{clock_};
    StartOptions options_;
    std::unique_ptr<Application> app_;
    MaintenanceWindow* window_ = nullptr;
};

TEST_F(MaintenanceGui, OpensFromTheMainWindowWithTheAdaptersCounters) {
    EXPECT_TRUE(main().menuAction(kMenuMaintenance)->isEnabled());
    EXPECT_EQ(buttons().State(gadget::kMainMaint), 0);
    main().menuAction(kMenuMaintenance)->trigger();
    ASSERT_EQ(main().currentWindow(), kMaintenanceWindow);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(main().windowTitle(), TitlePrefix() + LookupText("MaintTitle"));

    const MaintenanceData& d = window_->model().data();
    EXPECT_EQ(find("adapterId")->text(), d.adapterId);
    // Guards the comparison above against passing with two empty texts.
    EXPECT_FALSE(d.adapterId.isEmpty());
    EXPECT_EQ(find("sealCycles")->text(), QString::number(d.seals.actualCycles));
    EXPECT_EQ(find("calibDate")->text(), d.calibration.lastDate);
    EXPECT_EQ(find("firmware")->text(), d.firmware);
    // Only the seal and valve cycles and signatures take typing.
    for (const char* name : {"sealLimit", "sealCount", "valveLimit", "calibCycles", "calibLimit",
                             "calibCount", "calibSignature", "adapterId", "deviceNumber"})
        EXPECT_TRUE(find(name)->isReadOnly()) << name;
    // The only fields the engineer can type into.
    for (const char* name : {"sealCycles", "sealSignature", "valveCycles", "valveSignature"})
        EXPECT_FALSE(find(name)->isReadOnly()) << name;
    // The four-character limit that the editing test then types against.
    EXPECT_EQ(find("sealSignature")->maxLength(), 4);
    EXPECT_EQ(downloadState(), 0);
}

TEST_F(MaintenanceGui, EditingRulesAndTheDownloadButton) {
    main().openTool(kToolMaint);
    MaintenanceModel& model = window_->model();
    QLineEdit* cycles = find("sealCycles");
    QLineEdit* signature = find("sealSignature");
    // Taken before any edit, to check later that a re-read restores it.
    const QColor normal = signature->palette().color(QPalette::Base);

    // Letters are not taken; the digits change the cycles and date the service today.
    cycles->setFocus();
    cycles->selectAll();
    // The letter is refused and the digits kept, so "4a2" yields "42", and the model's seal cycles
    // follow at once with 42.
    QTest::keyClicks(cycles, QStringLiteral("4a2"));
    EXPECT_EQ(cycles->text(), QStringLiteral("42"));
    EXPECT_EQ(model.edit(MaintenancePart::Seal).controls.actualCycles, 42);
    EXPECT_EQ(find<QDateEdit>("sealDate")->date(), QDate::currentDate());
    EXPECT_EQ(signature->text(), QString());
    EXPECT_EQ(signature->palette().color(QPalette::Base), kCyan);
    // The download button's state is only checked after a tick, so each check below is preceded by
    // one.
    model.tick();
    EXPECT_EQ(downloadState(), 3);

    // At most four characters; signed, the button comes back.
    QTest::keyClicks(signature, QStringLiteral("ABCDE"));
    // "ABCDE" stops at the fourth character, leaving "ABCD" in both field and model.
    EXPECT_EQ(signature->text(), QStringLiteral("ABCD"));
    EXPECT_EQ(model.edit(MaintenancePart::Seal).controls.signature, QStringLiteral("ABCD"));
    model.tick();
    EXPECT_EQ(downloadState(), 0);

    // A new valve date: cycles 0, signature emptied and highlighted.
    find<QDateEdit>("valveDate")->setDate(QDate(2026, 3, 4));
    EXPECT_EQ(find("valveCycles")->text(), QStringLiteral("0"));
    EXPECT_EQ(find("valveSignature")->text(), QString());
    EXPECT_EQ(find("valveSignature")->palette().color(QPalette::Base), kCyan);
    model.tick();
    EXPECT_EQ(downloadState(), 3);

    // Reading again asks first; after consent the colours are back.
    answerNext(main().lostDataDialog(), gadget::kAskLostDataOk);
    // By the time PostClick returns, the queued consent has closed the lost-data dialog and the
    // data has been read again.
    buttons().PostClick(gadget::kMaintRead);
    EXPECT_FALSE(model.flags().anyModified());
    EXPECT_EQ(signature->palette().color(QPalette::Base), normal);
    EXPECT_EQ(find("valveSignature")->palette().color(QPalette::Base), normal);
    model.tick();
    EXPECT_EQ(downloadState(), 0);
}

TEST_F(MaintenanceGui, DownloadQuestionAndReturn) {
    main().openTool(kToolMaint);
    find<QDateEdit>("sealDate")->setDate(QDate(2026, 3, 4));
    QTest::keyClicks(find("sealSignature"), QStringLiteral("JD"));
    // Taken before the download, which must raise the seal count by exactly one.
    const int count = window_->model().data().seals.count;

    // The question is the window's own, with its title; the window is hidden meanwhile.
    DialogWindow* question = window_->downloadQuestion();
    answerNext(question, gadget::kAskDownloadMaintOk, [&] {
        EXPECT_FALSE(window_->isVisible());
        EXPECT_EQ(main().windowTitle(), TitlePrefix() + LookupText("AskDownloadMaintTitle"));
        EXPECT_TRUE(question->text().contains(LookupText("AskDownloadMaintHints2")));
    });
    // The question runs inside this click; the inspect lambda checks that the window was hidden
    // and retitled meanwhile.
    buttons().PostClick(gadget::kMaintDownload);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(main().windowTitle(), TitlePrefix() + LookupText("MaintTitle"));
    EXPECT_EQ(find("sealCount")->text(), QString::number(count + 1));
    EXPECT_EQ(find("sealSignature")->text(), QStringLiteral("JD"));
    EXPECT_NE(find("sealSignature")->palette().color(QPalette::Base), kCyan);
    // The simulated adapter holds the new count too, so the download reached the device and not
    // only the widgets.
    EXPECT_EQ(adapter_.word(74), count + 1);

    // Return with an edit asks; "no" keeps the window, "yes" leaves it.
    QTest::keyClicks(find("valveCycles"), QStringLiteral("7"));
    // Cancel keeps the maintenance window in front, and Ok below leaves it.
    answerNext(main().lostDataDialog(), gadget::kAskLostDataCancel);
    buttons().PostClick(gadget::kMaintReturn);
    EXPECT_EQ(main().currentWindow(), kMaintenanceWindow);
    answerNext(main().lostDataDialog(), gadget::kAskLostDataOk);
    buttons().PostClick(gadget::kMaintReturn);
    EXPECT_EQ(main().currentWindow(), kMainWindow);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(main().windowTitle(), TitlePrefix() + LookupText("MainTitle"));
}

}  // namespace
}  // namespace bp
