// Any bytes as a gadget reference file, and as a button file followed by a picture: the loader's
// decoding refuses or accepts without fault, and whatever gets through composes and filters in
// every state.
#include <QGuiApplication>

#include <cstdlib>
#include <span>

#include "files/button_record.h"
#include "widgets/button_filters.h"
#include "widgets/custom_button.h"
#include "widgets/picture_loader.h"

namespace {

void EnsureApplication() {
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "button_file_fuzz";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the whole run
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnsureApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& name : bp::ReferenceFileNames(bytes)) {
        if (name.isEmpty() || name.contains(u'\n'))
            std::abort();
        (void)bp::PathInsideFolder("Gadgets", name + ".btn");
    }
    if (size < bp::kButtonRecordSize)
        return 0;

    const auto record = bp::ParseButtonRecord(std::span(data, bp::kButtonRecordSize));
    if (!record)
        std::abort();
    if (bp::ButtonRecordTextsFit(*record) &&
        bp::ParseButtonRecord(bp::SerializeButtonRecord(*record)) != record)
        std::abort();

    bp::LoadedButton button;
    button.record = *record;
    const QByteArray picture = bytes.mid(qsizetype(bp::kButtonRecordSize));
    button.background = bp::DecodePicture(picture);
    button.icon = button.background;
    if (!button.background.isNull()) {
        button.record.width = button.background.width();
        button.record.height = button.background.height();
    }
    // Kept small so the fuzzer spends its time on decoding rather than on filling pixels.
    auto& r = button.record;
    if (r.width > 256 || r.height > 256) {
        r.width = std::min(r.width, 256);
        r.height = std::min(r.height, 256);
    }
    for (auto& line : r.lines)
        line.height = std::clamp(line.height, -10, 120);
    bp::FontFitCache fonts;
    const QImage composed = bp::ComposeButtonPicture(
        button, [](const QString& key) { return key; }, fonts);
    for (int state = 0; state <= 3; ++state) {
        const QImage shown = bp::ApplyStateFilters(composed, r, state);
        if (shown.size() != composed.size())
            std::abort();
    }
    return 0;
}
