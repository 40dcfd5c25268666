// The TEDS window of the TEDS mode: the sensor's data sheet, the live reading, the grid table
// with its curve plot and the five buttons, over the TEDS model; and its download question.
#pragma once

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>
#include <array>
#include <optional>
#include <vector>

#include "app/tool_window.h"
#include "teds/teds_model.h"

namespace bp {

// The plot of the chip's curve and the edited curve with the live reading as a marker.
class TedsCurvePlot : public QWidget {
    Q_OBJECT
public:
    TedsCurvePlot(const TedsModel& model, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TedsModel& model_;
};

// The download question: type code, serial, counter, date and the fitter's initials, with the
// progress of the write that Continue starts.
class TedsDownloadDialog : public OverlayWindow {
    Q_OBJECT
public:
    TedsDownloadDialog(CustomButtons& buttons, QWidget* parent = nullptr);

    // Shows the dialog with the proposed values and waits for Continue (the values) or Cancel
    // (nothing). After Continue the dialog stays shown with Continue disabled until finish().
    std::optional<TedsDownload> ask(const TedsDownload& proposed, const QString& typeCode,
                                    std::int32_t serial);
    void finish();
    void retranslate();
    void installShortcuts();
    bool running() const { return running_; }

    QLineEdit* signatureField() const { return signature_; }
    QDateEdit* dateField() const { return date_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* valueLabel(int index) const { return values_[static_cast<std::size_t>(index)]; }

    // Shows the values without waiting (for pictures of the dialog).
    void present(const TedsDownload& proposed, const QString& typeCode, std::int32_t serial);

private:
    void updateContinue();

    CustomButtons& buttons_;
    std::vector<std::pair<QLabel*, const char*>> keyed_;
    std::array<QLabel*, 3> values_{};
    QDateEdit* date_ = nullptr;
    QLineEdit* signature_ = nullptr;
    QProgressBar* progress_ = nullptr;
    bool running_ = false;
    bool writing_ = false;  // Continue was chosen; the write runs
};

class TedsWindow : public ToolWindow {
    Q_OBJECT
public:
    TedsWindow(const ToolContext& context, QWidget* parent = nullptr);
    ~TedsWindow() override;

    TedsModel& model() { return model_; }
    TedsDownloadDialog* downloadDialog() const { return dialog_; }
    QLineEdit* cell(int row, TedsColumn column) const;
    QSpinBox* countField() const { return count_; }
    QLabel* headerField(TedsHeader field) const;
    QLabel* actualPhysicalField() const { return actPhys_; }
    QTimer& timer() { return timer_; }
    TedsCurvePlot* plot() const { return plot_; }

    // Alt + the mnemonic of each button's caption, here and in the download question.
    void installShortcuts();
    // The program's exit: false while the user keeps unsaved edits.
    bool mayExit();
    // One supervision tick, as the timer runs it.
    void tick();

    // The date of the download question (today by default; tests fix it).
    void setToday(std::function<std::int64_t()> today) { today_ = std::move(today); }

    bool askDownloadQuestion(DownloadQuestion which) override;
    void showProgress(int percent) override;

protected:
    void shown() override;
    void hidden() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void retranslate();
    void renderRecord();
    void renderGrid();
    void renderStatus();
    void cellTyped(int row, TedsColumn column);
    void cellLeft(int row, TedsColumn column);

    TedsModel model_;
    QTimer timer_;
    std::function<std::int64_t()> today_;
    std::vector<std::pair<QLabel*, const char*>> keyed_;
    std::array<QLabel*, kTedsHeaderCount> header_{};
    std::array<std::array<QLineEdit*, 4>, kTedsGridPoints> cells_{};
    // Marks of the cell being typed in (the model's marks show once it is left).
    std::array<std::array<std::optional<bool>, 4>, kTedsGridPoints> typedMark_{};
    QSpinBox* count_ = nullptr;
    QLabel* actPhys_ = nullptr;
    QLabel* voltage_ = nullptr;
    QLabel* current_ = nullptr;
    QLabel* physical_ = nullptr;
    QLabel* connectionText_ = nullptr;
    QLabel* connectionIcon_ = nullptr;
    QLabel* chipText_ = nullptr;
    QLabel* chipIcon_ = nullptr;
    QLabel* firmware_ = nullptr;
    QProgressBar* progress_ = nullptr;
    TedsCurvePlot* plot_ = nullptr;
    QPointer<TedsDownloadDialog> dialog_;
    bool rendering_ = false;
};

}  // namespace bp
