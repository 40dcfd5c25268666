// The gadget number a widget carries: custom buttons, lists, splitters and tab panels are found
// by it (button files, saved list and splitter sections).
#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

namespace bp {

inline constexpr const char* kGadgetNumberProperty = "bpGadgetNumber";

inline void SetGadgetNumber(QObject* object, int gadget) {
    object->setProperty(kGadgetNumberProperty, gadget);
}

inline std::optional<int> GadgetNumber(const QObject* object) {
    const QVariant v = object->property(kGadgetNumberProperty);
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!v.isValid() || !ok)
        return std::nullopt;
    return n;
}

}  // namespace bp
