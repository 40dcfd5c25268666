// Language loader on arbitrary bytes (odd lengths, lone surrogates, no line ends).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bp::LanguageTable table;
    const int n = table.loadBytes(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (n != table.size() || n < 0 || static_cast<std::size_t>(n) > size / 4 + 1)
        std::abort();
    (void)table.lookup(QStringLiteral("MainTitle"));
    return 0;
}
