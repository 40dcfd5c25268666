// Renders every window and dialog of the program, in every language, to PNG files: the main
// window connected to the in-process simulated adapter, Preferences, About, the dialogs and the
// tool windows with their notable states (the monitor connected, forcing, recording, its force
// question and its trend panel).
//
//   boxpilot-snapshot [--docs] OUTPUT_FOLDER [RUNTIME_FOLDER]
//
// --docs writes only the pictures that the README and the help documents show (one per window and
// language), with a reduced palette so that they stay small in the repository.
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/about_window.h"
#include "app/application.h"
#include "app/main_window.h"
#include "app/preferences_window.h"
#include "app/standard_dialogs.h"
#include "calibration/calib_downup_window.h"
#include "calibration/calib_window.h"
#include "config/config_data_window.h"
#include "config/config_hardware_window.h"
#include "files/language.h"
#include "files/settings.h"
#include "gadget_numbers.h"
#include "link/clock.h"
#include "link/image_map.h"
#include "maintenance/maintenance_window.h"
#include "monitor/monitor_window.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "sim/teds_box_device.h"
#include "sim/teds_factory.h"
#include "station/station.h"
#include "teds/teds_files.h"
#include "teds/teds_window.h"
#include "transfer/transfer_window.h"

namespace {

// The pictures of docs/windows/, without the language part of their names.
const QStringList kDocPictures = {
    QStringLiteral("main"),
    QStringLiteral("monitor"),
    QStringLiteral("transfer"),
    QStringLiteral("calibration-pressure"),
    QStringLiteral("calibration-downup"),
    QStringLiteral("maintenance"),
    QStringLiteral("config-hardware"),
    QStringLiteral("config-data"),
    QStringLiteral("teds-chip"),
};
// Set once in main from --docs and read by Save.
bool docsOnly = false;

// Weighted squared distance, with green weighted most and blue least. There is no square root
// because the value is only compared and multiplied. Pure red against black gives 3 × 255² =
// 195075. The largest possible value, 9 × 255² = 585225, fits in an int.
int ColourDistance(QRgb a, QRgb b) {
    const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), bl = qBlue(a) - qBlue(b);
    return 3 * r * r + 4 * g * g + 2 * bl * bl;
}

// A palette of 256 colours, every other colour drawn as its nearest entry: the windows are large
// areas of few colours with anti-aliased edges between them. The palette starts with the most
// frequent colours and then takes, one at a time, the colour that is worst served so far (its
// pixel count times its distance), so that a small red LED keeps its red. Smaller by two thirds
// than a full-colour picture, and without dithering noise.
QImage Palettised(const QImage& source) {
    // Converting to RGB32 makes each pixel one QRgb with full alpha, so identical colours count as
    // one key.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x]];
    }
    std::vector<std::pair<qint64, QRgb>> colours;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        colours.emplace_back(it.value(), it.key());
    // Orders by pixel count, most frequent first; equal counts are ordered by colour value.
    std::sort(colours.begin(), colours.end(), std::greater<>());
    QList<QRgb> palette;
    // nearest[j] is the distance from colour j to the closest palette entry so far; it starts at
    // the largest int before anything is taken.
    std::vector<int> nearest(colours.size(), std::numeric_limits<int>::max());
    const auto take = [&](std::size_t i) {
        palette << colours[i].second;
        for (std::size_t j = 0; j < colours.size(); ++j)
            nearest[j] = std::min(nearest[j], ColourDistance(colours[j].second, colours[i].second));
    };
    // Up to the 32 most frequent colours are taken unconditionally. If the image has no more
    // colours than that, every distance is already zero and the loop below stops at once.
    for (std::size_t i = 0; i < colours.size() && i < 32; ++i)
        take(i);
    // The next entry is the colour with the largest pixel count × distance. For example, 40 pixels
    // at distance 1000 (40000) win over 1000 pixels at distance 30 (30000). The loop stops at 256
    // entries, or when every colour is exactly in the palette.
    while (palette.size() < 256) {
        // Index 0 is only a start; it is used only once some error is above zero.
        std::size_t worst = 0;
        qint64 worstError = 0;
        for (std::size_t j = 0; j < colours.size(); ++j) {
            const qint64 error = colours[j].first * nearest[j];
            if (error > worstError) {
                worstError = error;
                worst = j;
            }
        }
        if (worstError == 0)
            break;
        take(worst);
    }
    // Maps each distinct colour to its closest entry. With the strict comparison a tie keeps the
    // earlier entry, and a colour that is in the palette maps to itself.
    QHash<QRgb, int> index;
    for (const auto& [count, colour] : colours) {
        int best = 0;
        for (int i = 1; i < palette.size(); ++i)
            if (ColourDistance(colour, palette[i]) < ColourDistance(colour, palette[best]))
                best = i;
        index.insert(colour, best);
    }
    // At most 256 entries, so every index fits the 8-bit pixel.
    QImage out(image.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* target = out.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            target[x] = uchar(index.value(line[x]));
    }
    return out;
}

// Every call passes the main window, so each file is what the main window shows at that moment. In
// --docs mode the name loses its last "-" part, the language, before the list check. For example,
// "calibration-pressure-en" is kept, while "monitor-force-en" is skipped. A skipped picture
// returns true, so it never counts as a failure.
bool Save(QWidget* window, const QString& path) {
    QImage image = window->grab().toImage();
    if (docsOnly) {
        const QString base = QFileInfo(path).completeBaseName();
        if (!kDocPictures.contains(base.left(base.lastIndexOf(QLatin1Char('-')))))
            return true;
        image = Palettised(image);
    }
    // Prints one "wrote" or "FAILED" line per file, so the log lists every picture.
    const bool ok = image.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// Each language runs in a fresh temporary home with its language written into the settings before
// start, so nothing carries over between languages. The clock and adapter are declared before the
// application. They therefore outlive it, which the line factory's references need.
bool Snapshot(const QString& language, const QString& runtime, const QString& out) {
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    bp::StartOptions options;
    options.folders.appData = home.path() + QStringLiteral("/config/");
    options.folders.documents = home.path() + QStringLiteral("/Documents/");
    options.folders.executable = runtime;
    options.installErrorReport = false;
    // One adapter on a USB port: the start-up search finds no TEDS box there and keeps the port.
    const auto ports = [] { return bp::PortList{{QStringLiteral("USBSER900"), 3, {}, {}}}; };
    options.listPorts = ports;
    // No firmware-update device is ever reported.
    options.dfuProbe = [] { return false; };
    // Simulated time: waiting on the line moves it, and the monitor's ticks move it by 250 ms.
    bp::ManualClock clock;
    bp::sim::SimAdapter adapter(clock);
    adapter.setActivity(3000);
    // Each line the application opens talks to this one adapter and clock, both captured by
    // reference.
    options.lineFactory = [&adapter, &clock] {
        return std::make_unique<bp::sim::SimulatedLine>(adapter, &clock);
    };
    options.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER900"); };
    QDir().mkpath(options.folders.appData + QStringLiteral("BoxPilot"));
    bp::SettingsFile(options.folders.appData + QStringLiteral("BoxPilot/BoxPilot.ini"))
        .write(QStringLiteral("Settings"), QStringLiteral("Language"),
               language + QStringLiteral(".lng"));

    bp::Application app;
    if (!app.start(options))
        return false;
    bp::MainWindow& main = *app.mainWindow();
    app.supervisionTick();
    bool ok = Save(&main, out + QStringLiteral("/main-%1.png").arg(language));

    bp::MonitorWindow& monitor = *app.monitor();
    // Advances the manual clock by one monitor tick before each tick. For example, ticks(400)
    // moves simulated time by 400 × kMonitorTickMs.
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(bp::kMonitorTickMs);
            app.ticks().tick();
        }
    };
    main.openTool(bp::kToolMonitor);
    ticks(3);
    ok &= Save(&main, out + QStringLiteral("/monitor-%1.png").arg(language));
    // Force mode is set with a callback that always returns true. One LED is written, and one tick
    // follows before the picture is taken.
    monitor.model().setForceMode(true, [] { return true; });
    monitor.model().writeLed(1, 1);
    ticks(1);
    ok &= Save(&main, out + QStringLiteral("/monitor-force-%1.png").arg(language));
    monitor.model().setForceMode(false);
    monitor.model().startRecording();
    ticks(5);
    ok &= Save(&main, out + QStringLiteral("/monitor-recording-%1.png").arg(language));
    monitor.model().stopRecording();
    // The monitor is hidden and the caption switched, so the force question shows alone under its
    // own title. Both are restored after the picture.
    monitor.hide();
    main.setCaption(QStringLiteral("AskForceTitle"));
    monitor.forceDialog()->show();
    monitor.forceDialog()->raise();
    ok &= Save(&main, out + QStringLiteral("/askforce-%1.png").arg(language));
    monitor.forceDialog()->hide();
    main.setCaption(QStringLiteral("MonitorTitle"));
    monitor.show();
    // 400 normal ticks, 60 forced and 200 normal give the trend a force run between two quiet
    // stretches before the panel is opened.
    ticks(400);
    monitor.model().setForceMode(true, [] { return true; });
    ticks(60);
    monitor.model().setForceMode(false);
    ticks(200);
    monitor.showTrend();
    // Two minutes wide, so that the waves of the faster sensors stay apart and the force run shows.
    for (int i = 0; i < 2; ++i)
        monitor.findChild<QPushButton*>(QStringLiteral("TrendZoomIn"))->click();
    ok &= Save(&main, out + QStringLiteral("/trend-%1.png").arg(language));
    main.returnToMain();

    app.preferences()->setPortLister(ports);
    app.preferences()->open();
    ok &= Save(&main, out + QStringLiteral("/preferences-%1.png").arg(language));
    app.preferences()->closePreferences();

    // The transfer window with a file chosen in every group and a transfer running.
    main.openTool(bp::kToolTransfer);
    bp::TransferModel& transfer = app.transfer()->model();
    const bp::StationPaths& paths = app.station().paths;
    transfer.setFile(bp::TransferKind::Firmware,
                     paths.dataFolder(bp::DataFolder::Firmware) + QStringLiteral("/V3_07_12.dfu"));
    transfer.setFile(bp::TransferKind::Project, paths.dataFolder(bp::DataFolder::Project) +
                                                    QStringLiteral("/A4711_261212_14h05.proj"));
    transfer.setFile(
        bp::TransferKind::Configuration,
        paths.dataFolder(bp::DataFolder::Configuration) + QStringLiteral("/Station 4.conf"));
    transfer.setFile(bp::TransferKind::Calibration, paths.dataFolder(bp::DataFolder::Calibration) +
                                                        QStringLiteral("/A4711_250605.cal"));
    // One Advance after setting busy moves the animation past its starting frame. Busy is cleared
    // again after the picture.
    app.transfer()->setBusy(bp::gadget::kTransferProjectDownload, true);
    app.transfer()->busyAnimation(bp::gadget::kTransferProjectDownload)->Advance();
    ok &= Save(&main, out + QStringLiteral("/transfer-%1.png").arg(language));
    app.transfer()->setBusy(bp::gadget::kTransferProjectDownload, false);
    main.returnToMain();

    main.showAbout();
    ok &= Save(&main, out + QStringLiteral("/about-%1.png").arg(language));
    main.closeAbout();

    // The maintenance window as read, with a seal group being edited, and its question.
    bp::MaintenanceWindow* maint = app.maintenance();
    main.openTool(bp::kToolMaint);
    ok &= Save(&main, out + QStringLiteral("/maintenance-%1.png").arg(language));
    // The model tick after the edit lets the window show the edited seal group.
    maint->model().editCycles(bp::MaintenancePart::Seal, QStringLiteral("42"));
    maint->model().tick();
    ok &= Save(&main, out + QStringLiteral("/maintenance-edited-%1.png").arg(language));
    maint->prepareDownloadQuestion();
    main.setCaption(maint->downloadQuestion()->titleKey());
    maint->hide();
    maint->downloadQuestion()->show();
    maint->downloadQuestion()->raise();
    ok &= Save(&main, out + QStringLiteral("/maintenance-question-%1.png").arg(language));
    maint->downloadQuestion()->hide();
    maint->model().reread();
    main.returnToMain();
    // The calibration window with a sensor of every type, the dialog and its confirmation.
    adapter.setMotion(false);
    const std::uint16_t sensor5 = bp::SensorField(4, bp::SensorFieldId::SensorWord).offset;
    const std::uint16_t sensor5Word = adapter.word(sensor5);
    adapter.writeWord(sensor5, 0);
    main.openTool(bp::kToolCalib);
    bp::CalibWindow& calib = *app.calibWindow();
    const struct {
        int sensor;
        const char* name;
    } sensors[] = {{1, "pressure"}, {3, "way"}, {4, "temperature"}, {5, "none"}};
    // Each sensor is selected and followed by one model tick before its picture is taken.
    for (const auto& s : sensors) {
        calib.selectSensor(s.sensor);
        calib.model().tick();
        ok &= Save(
            &main,
            out + QStringLiteral("/calibration-%1-%2.png").arg(QLatin1String(s.name), language));
    }
    calib.selectSensor(3);
    calib.model().tick();
    calib.model().editRealValue(1, QStringLiteral("12.5"));
    ok &= Save(&main, out + QStringLiteral("/calibration-marked-%1.png").arg(language));
    calib.openDownUp();
    bp::CalibDownUpWindow& downUp = *app.calibDownUpWindow();
    downUp.checkDownloadButton();
    ok &= Save(&main, out + QStringLiteral("/calibration-downup-%1.png").arg(language));
    // A fixed date keeps the picture the same on every run; the download button is checked again
    // after the change.
    downUp.dateField()->setDate(QDate(2026, 3, 4));
    downUp.checkDownloadButton();
    ok &= Save(&main, out + QStringLiteral("/calibration-downup-newdate-%1.png").arg(language));
    downUp.confirmation()->show();
    downUp.confirmation()->raise();
    main.setCaption(downUp.confirmation()->titleKey());
    ok &= Save(&main, out + QStringLiteral("/calibration-confirm-%1.png").arg(language));
    downUp.confirmation()->hide();
    downUp.back();
    main.returnToMain();
    adapter.writeWord(sensor5, sensor5Word);
    adapter.setMotion(true);

    // A text key is looked up in the current language. The overwrite dialog gets a fixed file
    // name, and the download question keeps the text it already has.
    const struct {
        bp::DialogWindow* dialog;
        const char* name;
        const char* textKey;
    } dialogs[] = {
        {main.messageDialog(), "message", "MsgTxt_6"},
        {main.questionDialog(), "question", "AskContinueQuestion"},
        {main.lostDataDialog(), "lostdata", "AskLostDataAsk_1"},
        {main.downloadDialog(bp::DownloadQuestion::Configuration), "askdownload", nullptr},
        {main.overwriteDialog(), "askoverwrite", nullptr},
    };
    // Each dialog is shown and raised under its own caption for its picture, then hidden before
    // the next one.
    for (const auto& d : dialogs) {
        if (d.textKey)
            d.dialog->setText(bp::LookupText(QString::fromLatin1(d.textKey)));
        else if (d.dialog == main.overwriteDialog())
            d.dialog->setText(QStringLiteral("Station_4711_261212_1405h.proj"));
        main.setCaption(d.dialog->titleKey());
        d.dialog->show();
        d.dialog->raise();
        ok &= Save(&main, out + QStringLiteral("/%1-%2.png").arg(QLatin1String(d.name), language));
        d.dialog->hide();
    }

    // The configuration windows: hardware, adapter data, and adapter data registering a new
    // adapter.
    main.openTool(bp::kToolConfig);
    ok &= Save(&main, out + QStringLiteral("/config-hardware-%1.png").arg(language));
    app.configData()->enterFromHardware();
    ok &= Save(&main, out + QStringLiteral("/config-data-%1.png").arg(language));
    app.configData()->toHardwareWindow();
    app.configHardware()->closeWindow();
    // A new adapter is registered from the transfer window, after a project download.
    main.openTool(bp::kToolTransfer);
    // The handler given here ignores the identity it receives.
    app.newAdapterEntry()([](const bp::NewAdapterIdentity&) {});
    ok &= Save(&main, out + QStringLiteral("/config-newadapter-%1.png").arg(language));
    app.configData()->closeWindow();
    main.returnToMain();
    return ok;
}

// The TEDS mode against the simulated TEDS box: the chip as read, after an edit, with a grid that
// does not rise, and the download question.
bool SnapshotTeds(const QString& language, const QString& runtime, const QString& out) {
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    bp::StartOptions options;
    options.folders.appData = home.path() + QStringLiteral("/config/");
    options.folders.documents = home.path() + QStringLiteral("/Documents/");
    options.folders.executable = runtime;
    options.installErrorReport = false;
    options.listPorts = [] {
        return bp::PortList{{QStringLiteral("USBSER901"), 901, QString(), QString()}};
    };
    options.dfuProbe = [] { return false; };
    bp::ManualClock clock;
    bp::sim::SimTedsBox box(clock);
    box.setMotion(false);
    // The chip is built from 4711 with a fixed eight-byte value, so every run reads the same chip.
    box.insertChip(bp::sim::MakeSimTedsChip(4711), {0x14, 0x91, 0x3C, 0x22, 0, 0, 0, 0xB8});
    box.setReading(2480, 4200);
    options.lineFactory = [&] { return std::make_unique<bp::sim::SimulatedLine>(box, &clock); };
    options.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER901"); };
    QDir().mkpath(options.folders.appData + QStringLiteral("BoxPilot"));
    bp::SettingsFile(options.folders.appData + QStringLiteral("BoxPilot/BoxPilot.ini"))
        .write(QStringLiteral("Settings"), QStringLiteral("Language"),
               language + QStringLiteral(".lng"));

    bp::Application app;
    if (!app.start(options) || !app.teds())
        return false;
    bp::MainWindow& main = *app.mainWindow();
    bp::TedsWindow& teds = *app.teds();
    // With the timer stopped, only these explicit ticks move the window. Two ticks run before the
    // first picture.
    teds.timer().stop();
    teds.tick();
    teds.tick();
    bool ok = Save(&main, out + QStringLiteral("/teds-chip-%1.png").arg(language));

    bp::TedsModel& model = teds.model();
    // Five grid points are set by leaving cells with new text, as typing would. Row 1 gets 2.05
    // electrical.
    model.setGridCount(5);
    model.leaveCell(4, bp::TedsColumn::Physical, QStringLiteral("9500"));
    model.leaveCell(4, bp::TedsColumn::Electrical, QStringLiteral("4.3"));
    model.leaveCell(1, bp::TedsColumn::Electrical, QStringLiteral("2.05"));
    teds.tick();
    ok &= Save(&main, out + QStringLiteral("/teds-edited-%1.png").arg(language));

    // 2.0 in row 2 after 2.05 in row 1 makes the grid fall. 2.899 then puts it back in rising
    // order before the download question.
    model.leaveCell(2, bp::TedsColumn::Electrical, QStringLiteral("2.0"));
    teds.tick();
    ok &= Save(&main, out + QStringLiteral("/teds-invalid-%1.png").arg(language));
    model.leaveCell(2, bp::TedsColumn::Electrical, QStringLiteral("2.899"));
    teds.tick();

    bp::TedsDownloadDialog& dialog = *teds.downloadDialog();
    const bp::TedsRecord& r = model.record();
    // A fixed day count and signature keep the dialog the same on every run.
    dialog.present(model.proposedDownload(bp::TedsDateFromDays(10200)), bp::TedsTypeCode(r),
                   r.SerialNr);
    dialog.signatureField()->setText(QStringLiteral("JD"));
    ok &= Save(&main, out + QStringLiteral("/teds-download-%1.png").arg(language));
    dialog.hide();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QStringList args = qapp.arguments();
    // --docs is removed wherever it appears, so the positional arguments keep their places.
    docsOnly = args.removeAll(QStringLiteral("--docs")) > 0;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: boxpilot-snapshot [--docs] OUTPUT_FOLDER [RUNTIME_FOLDER]\n");
        return 2;
    }
    const QString out = args[1];
    // Defaults to the executable's folder. A trailing "/" is added because later paths are
    // appended without a separator.
    QString runtime = args.size() > 2 ? args[2] : QCoreApplication::applicationDirPath();
    if (!runtime.endsWith(QLatin1Char('/')))
        runtime += QLatin1Char('/');
    QDir().mkpath(out);
    bool ok = true;
    for (const QString& language : bp::LanguageList(runtime + QStringLiteral("Languages")))
        ok &= Snapshot(language, runtime, out) && SnapshotTeds(language, runtime, out);
    return ok ? 0 : 1;
}
