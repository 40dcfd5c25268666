/*
 * Saves and restores a window's geometry and state in SettingsFile sections, along with the layout
 * of its numbered child gadgets: list column widths, alignments and sort markers, splitter
 * positions and selected tabs. RestoreWindow reads the window keys and corrects the position for a
 * single display. It applies the geometry in the normal state before setting the saved state,
 * shows the window, and only then restores the gadgets. SaveWindow saves and closes the window,
 * then hands focus back to the caller or ends the event loop. Widgets without a gadget number are
 * ignored.
 */
#include "widgets/window_positions.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include "files/settings.h"
#include "widgets/fatal_message.h"
#include "widgets/gadget_number.h"

namespace bp {

namespace {

const QString kNotInitialised = QStringLiteral("WinNr' nicht initialisiert");

// Key("Width_", 3) gives "Width_3".
QString Key(const char* name, int column) {
    return QLatin1String(name) + QString::number(column);
}

// Section("Li", 7) gives "Li_GadgetNr_7". The kind prefix keeps lists, file lists, splitters and
// tab panels with the same number apart.
QString Section(const char* kind, int gadget) {
    return QLatin1String(kind) + QStringLiteral("_GadgetNr_") + QString::number(gadget);
}

// Only the horizontal part is stored: centred is 1, right is 2, and anything else (left, justify
// or no header data) is 0. Centre wins if both bits are set.
int AlignmentCode(const QVariant& v) {
    const auto a = Qt::Alignment(v.toInt());
    if (a & Qt::AlignHCenter)
        return 1;
    if (a & Qt::AlignRight)
        return 2;
    return 0;
}

Qt::Alignment AlignmentFromCode(int code) {
    const Qt::Alignment h = code == 1   ? Qt::AlignHCenter
                            : code == 2 ? Qt::AlignRight
                                        : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

// The column header of a list-like view, or nullptr for other widgets.
QHeaderView* ColumnHeader(QWidget* w) {
    if (auto* tree = qobject_cast<QTreeView*>(w))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(w))
        return table->horizontalHeader();
    return nullptr;
}

// File lists are told apart by their model being a QFileSystemModel. Only their widths are kept,
// not alignment or sorting.
bool IsFileList(QWidget* w) {
    const auto* view = qobject_cast<QAbstractItemView*>(w);
    return view && qobject_cast<const QFileSystemModel*>(view->model()) != nullptr;
}

void SaveList(QHeaderView* header, bool fileList, int gadget, const SettingsFile& settings) {
    const QString section = Section(fileList ? "ExpList" : "Li", gadget);
    // This is -1 when no sort marker is shown, so no column matches and every Sort_ key of the
    // list is removed.
    const int sortColumn = header->isSortIndicatorShown() ? header->sortIndicatorSection() : -1;
    for (int col = 0; col < header->count(); ++col) {
        settings.writeInt(section, Key("Width_", col), header->sectionSize(col));
        if (fileList)
            continue;
        const QVariant align = header->model() ? header->model()->headerData(col, Qt::Horizontal,
                                                                             Qt::TextAlignmentRole)
                                               : QVariant();
        settings.writeInt(section, Key("Align_", col), AlignmentCode(align));
        // Only the sorted column keeps a Sort_ key (1 ascending, 2 descending). Removing the
        // others stops an older marker from coming back on restore.
        if (col == sortColumn)
            settings.writeInt(section, Key("Sort_", col),
                              header->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : 2);
        else
            settings.remove(section, Key("Sort_", col));
    }
}

void RestoreList(QHeaderView* header, bool fileList, int gadget, const SettingsFile& settings) {
    const QString section = Section(fileList ? "ExpList" : "Li", gadget);
    for (int col = 0; col < header->count(); ++col) {
        // A missing or zero width leaves the column as it is.
        const int width = settings.readInt(section, Key("Width_", col), 0);
        if (width > 0)
            header->resizeSection(col, width);
        if (fileList)
            continue;
        const QString align = settings.read(section, Key("Align_", col));
        // A stored code is applied even when it is 0, which makes the column left-aligned.
        if (!align.isEmpty() && header->model())
            header->model()->setHeaderData(
                col, Qt::Horizontal, int(AlignmentFromCode(align.toInt())), Qt::TextAlignmentRole);
        const int sort = settings.readInt(section, Key("Sort_", col), 0);
        // Any other stored value, including a missing one, leaves the sort indicator untouched.
        if (sort == 1 || sort == 2) {
            header->setSortIndicatorShown(true);
            header->setSortIndicator(col, sort == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
    }
}

void RestoreSplitter(QSplitter* splitter, int pos) {
    QList<int> sizes = splitter->sizes();
    if (sizes.size() < 2 || pos < 0)
        return;
    // The first handle moves; the pane after it takes up the difference.
    const int total = sizes[0] + sizes[1];
    // Example: panes of 300 and 500 with a saved 900 become 800 and 0. The clamp keeps the second
    // pane from going negative, and any further panes keep their sizes.
    sizes[0] = std::min(pos, total);
    sizes[1] = total - sizes[0];
    splitter->setSizes(sizes);
}

int SavedState(const QWidget* window) {
    const Qt::WindowStates s = window->windowState();
    // Minimised wins over maximised, and full screen is saved as maximised.
    if (s & Qt::WindowMinimized)
        return kWindowMinimised;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return kWindowMaximised;
    return kWindowNormal;
}

Qt::WindowStates QtState(int saved) {
    switch (saved) {
        case kWindowMinimised:
            return Qt::WindowMinimized;
        case kWindowMaximised:
            return Qt::WindowMaximized;
        // Unknown saved values, such as a hand-edited 5, open the window in the normal state.
        default:
            return Qt::WindowNoState;
    }
}

}  // namespace

QPoint CorrectSavedPosition(QPoint saved, const QRect& display, int displayCount) {
    // With several displays, negative or large coordinates can be valid places on another screen,
    // so nothing is corrected.
    if (displayCount != 1)
        return saved;
    // Beyond either end (a damaged or hand-edited value, down to the 32-bit limits) the window
    // would open out of reach; a little off the left or top edge is a place the user chose.
    if (saved.x() > display.width() || saved.x() < -display.width() / 4)
        saved.setX(display.width() / 4);
    // Example on a 1920x1080 display: x 2000 becomes 480, x -500 becomes 480 while -400 stays. y
    // 1070 becomes 135 because it exceeds 1060.
    if (saved.y() > display.height() - 20 || saved.y() < -display.height() / 8)
        saved.setY(display.height() / 8);
    return saved;
}

void SaveWindowGadgets(QWidget* window, const SettingsFile& settings) {
    if (!window)
        return;
    // findChildren searches recursively, so gadgets inside nested layouts and tab pages are
    // included.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const std::optional<int> gadget = GadgetNumber(w);
        if (!gadget)
            continue;
        // The else-if chain stores each widget under one kind only, with views checked before
        // splitters and tab panels.
        if (QHeaderView* header = ColumnHeader(w))
            SaveList(header, IsFileList(w), *gadget, settings);
        else if (auto* splitter = qobject_cast<QSplitter*>(w)) {
            const QList<int> sizes = splitter->sizes();
            // Only the first pane's size is stored, matching RestoreSplitter, which moves only the
            // first handle.
            if (!sizes.isEmpty())
                settings.writeInt(Section("Spl", *gadget), QStringLiteral("Pos"), sizes[0]);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w))
            settings.writeInt(Section("Pan", *gadget), QStringLiteral("Tab"), tabs->currentIndex());
    }
}

void RestoreWindowGadgets(QWidget* window, const SettingsFile& settings) {
    if (!window)
        return;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const std::optional<int> gadget = GadgetNumber(w);
        if (!gadget)
            continue;
        if (QHeaderView* header = ColumnHeader(w)) {
            RestoreList(header, IsFileList(w), *gadget, settings);
        } else if (auto* splitter = qobject_cast<QSplitter*>(w)) {
            const QString pos = settings.read(Section("Spl", *gadget), QStringLiteral("Pos"));
            if (!pos.isEmpty())
                RestoreSplitter(splitter, pos.toInt());
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            const QString tab = settings.read(Section("Pan", *gadget), QStringLiteral("Tab"));
            const int index = tab.toInt();
            // A tab index outside the panel's current range, such as 4 saved for a panel that now
            // has 3 tabs, is ignored.
            if (!tab.isEmpty() && index >= 0 && index < tabs->count())
                tabs->setCurrentIndex(index);
        }
    }
}

void SaveWindowPosition(QWidget* window, const SettingsFile& settings, const QString& section) {
    // FatalExit returns when a hook is installed, so this return keeps the null window from being
    // used.
    if (!window) {
        FatalExit(kNotInitialised);
        return;
    }
    const int state = SavedState(window);
    if (state == kWindowNormal) {
        settings.writeInt(section, QStringLiteral("x"), window->x());
        settings.writeInt(section, QStringLiteral("y"), window->y());
        settings.writeInt(section, QStringLiteral("w"), window->width());
        settings.writeInt(section, QStringLiteral("h"), window->height());
    }
    settings.writeInt(section, QStringLiteral("s"), state);
    SaveWindowGadgets(window, settings);
}

void SaveWindow(QWidget* window, const SettingsFile& settings, const QString& section,
                QWidget* returnTo) {
    SaveWindowPosition(window, settings, section);
    // Under a hook SaveWindowPosition returns on a null window instead of ending the program, so
    // the window has to be checked again here.
    if (!window)
        return;
    window->close();
    if (returnTo) {
        returnTo->setEnabled(true);
        returnTo->activateWindow();
        returnTo->raise();
    } else {
        // Without a window to return to, closing ends the event loop with exit code 0.
        QCoreApplication::exit(0);
    }
}

void RestoreWindow(QWidget* window, const SettingsFile& settings, const QString& section) {
    if (!window) {
        FatalExit(kNotInitialised);
        return;
    }
    QPoint pos(settings.readInt(section, QStringLiteral("x"), 0),
               settings.readInt(section, QStringLiteral("y"), 0));
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Only the first screen's geometry is passed, and the correction applies only when exactly one
    // screen exists.
    if (!screens.isEmpty())
        pos = CorrectSavedPosition(pos, screens.first()->geometry(), int(screens.size()));
    QSize size = window->size();
    const int w = settings.readInt(section, QStringLiteral("w"), 0);
    const int h = settings.readInt(section, QStringLiteral("h"), 0);
    if (w > 0)
        size.setWidth(w);
    if (h > 0)
        size.setHeight(h);
    const int state = settings.readInt(section, QStringLiteral("s"), 0);

    // Back to the normal state first, so the place and size become the normal geometry that a
    // maximised window returns to.
    window->setWindowState(Qt::WindowNoState);
    window->move(pos);
    window->resize(size);
    window->setWindowState(QtState(state));
    window->show();
    // Splitter sizes only hold once the window is laid out.
    RestoreWindowGadgets(window, settings);
    // repaint draws synchronously, instead of scheduling a later paint as update() would.
    RedrawNow(window);
}

void RedrawNow(QWidget* window) {
    if (window)
        window->repaint();
}

}  // namespace bp
