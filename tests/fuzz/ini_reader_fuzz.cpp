// Settings-file reader on arbitrary bytes: parsing never fails, and writing what was read gives a
// file that reads back to the same document (rewrite is a fixed point after one round).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bp::IniDocument doc = bp::IniDocument::Parse(bytes);
    for (const bp::IniGroup& g : doc.groups()) {
        for (const bp::IniItem& item : g.items)
            (void)bp::ParseIniInt(item.value);
        (void)doc.value(doc.findGroup(g.name), u"Key");
    }
    for (const bool separator : {false, true}) {
        const QByteArray once = doc.serialize(separator);
        const QByteArray twice = bp::IniDocument::Parse(once).serialize(separator);
        if (once != twice)
            std::abort();
    }
    return 0;
}
