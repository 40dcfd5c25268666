// Any bytes as a .tds file: the load checks refuse or accept without fault, and every image that
// gets through decodes, re-encodes to valid pages and decodes to the same fields again.
#include "teds/teds_files.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bp::TedsFileLoad load = bp::CheckTedsFileBytes(bytes, size % 2 == 0, "0011223344556677");
    if (load.result == 1 && load.romId.size() != bp::kTedsRomIdLength)
        std::abort();
    if (size < bp::kTedsImageSize)
        return 0;
    bp::TedsRecord record;
    std::memcpy(record.image.data(), data, bp::kTedsImageSize);
    bp::DecodeTedsImage(record);
    (void)bp::TedsCsvText(record, load.romId, "unit");
    bp::TedsRecord again = record;
    bp::EncodeTedsImage(again);
    for (int page = 0; page < bp::kTedsPageCount; ++page) {
        if (!bp::TedsPageValid(again.image, page))
            std::abort();
    }
    if (!bp::TedsCrcMatches(again.image))
        std::abort();
    bp::TedsRecord back;
    back.image = again.image;
    bp::DecodeTedsImage(back);
    // Compare the re-encoded images: floats may be NaN, images compare bit for bit.
    bp::EncodeTedsImage(back);
    if (back.image != again.image)
        std::abort();
    return 0;
}
