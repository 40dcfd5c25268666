/*
 * Hooks the character and decimal point filters to a QLineEdit's textChanged signal. On each
 * change the text, caret and selection are captured, run through the filter, and written back only
 * when the text differs. Writing back emits textChanged again and re-runs the filter. The
 * equal-text check in applyState is what ends that second round once the filter leaves the text
 * unchanged.
 */
#include "widgets/line_edit_filter.h"

#include <QLineEdit>

#include "files/input_filter.h"

namespace bp {

namespace {

FilterState stateOf(const QLineEdit* edit) {
    FilterState s;
    s.text = edit->text();
    s.caret = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        s.selectionStart = edit->selectionStart();
        s.selectionLength = static_cast<int>(edit->selectedText().size());
    } else {
        // Without a selection the start is the caret, so the filter has an insertion point to work
        // from.
        s.selectionStart = s.caret;
    }
    return s;
}

void applyState(QLineEdit* edit, const FilterState& before, const FilterState& after) {
    if (after.text == before.text)
        return;
    edit->setText(after.text);
    if (after.selectionLength > 0) {
        // setSelection puts the caret at the end it moves to; keep the caret's side.
        if (after.caret <= after.selectionStart) {
            // Example: selection start 2, length 3, caret at 2 gives setSelection(5, -3), which
            // selects positions 2 to 5 and leaves the caret at 2.
            edit->setSelection(after.selectionStart + after.selectionLength,
                               -after.selectionLength);
        } else {
            edit->setSelection(after.selectionStart, after.selectionLength);
        }
    } else {
        edit->setCursorPosition(after.caret);
    }
}

}  // namespace

void InstallCharacterFilter(QLineEdit* edit, const QString& allowed, int maxLength) {
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, allowed, maxLength]() {
        const FilterState before = stateOf(edit);
        applyState(edit, before, ApplyCharacterFilter(before, allowed, maxLength));
    });
}

void InstallDecimalPointFilter(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit]() {
        const FilterState before = stateOf(edit);
        applyState(edit, before, ApplyDecimalPointFilter(before));
    });
}

}  // namespace bp
