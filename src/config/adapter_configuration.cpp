#include "config/adapter_configuration.h"

namespace bp {

void ResetConfiguration(AdapterConfiguration& config) {
    config = AdapterConfiguration{};
}

namespace {

// Parses a run of `minDigits`..`maxDigits` decimal digits at `pos`.
std::optional<int> takeNumber(const QString& text, qsizetype& pos, int minDigits, int maxDigits) {
    int value = 0;
    int digits = 0;
    while (pos < text.size() && digits < maxDigits && text[pos] >= u'0' && text[pos] <= u'9') {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++digits;
    }
    if (digits < minDigits) {
        return std::nullopt;
    }
    return value;
}

int daysInMonth(int month, int year) {
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[month - 1];
}

}  // namespace

std::optional<DateBytes> ParseDateText(const QString& input) {
    const QString text = input.trimmed();
    qsizetype pos = 0;
    const auto day = takeNumber(text, pos, 1, 2);
    if (!day || pos >= text.size() || text[pos++] != u'.') {
        return std::nullopt;
    }
    const auto month = takeNumber(text, pos, 1, 2);
    if (!month || pos >= text.size() || text[pos++] != u'.') {
        return std::nullopt;
    }
    const auto year = takeNumber(text, pos, 4, 4);
    if (!year || pos != text.size()) {
        return std::nullopt;
    }
    if (*month < 1 || *month > 12 || *year < 2000 || *year > 2255 || *day < 1 ||
        *day > daysInMonth(*month, *year)) {
        return std::nullopt;
    }
    return DateBytes{static_cast<std::uint8_t>(*day), static_cast<std::uint8_t>(*month),
                     static_cast<std::uint8_t>(*year - 2000)};
}

DateBytes DateBytesForText(const QString& text) {
    return ParseDateText(text).value_or(DateBytes{});
}

QString DateTextFromBytes(DateBytes date) {
    if (date.day == 0 || date.month == 0) {
        return kNoDate;
    }
    return QStringLiteral("%1.%2.%3")
        .arg(date.day, 2, 10, QLatin1Char('0'))
        .arg(date.month, 2, 10, QLatin1Char('0'))
        .arg(2000 + date.year, 4, 10, QLatin1Char('0'));
}

}  // namespace bp
