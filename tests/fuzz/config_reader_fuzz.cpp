// Configuration reader on arbitrary bytes: reading never fails, and the record read (whatever
// numbers it holds) encodes into writes that stay inside the adapter's image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/config_adapter.h"
#include "config/config_file.h"
#include "files/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bp::AdapterConfiguration config;
    bp::ReadConfigurationGroups(bp::IniDocument::Parse(bytes), config);
    for (const bp::AdapterWrite& w : bp::ConfigurationWrites(config)) {
        if (w.kind == bp::AdapterWrite::Kind::Word && w.offset + 2u > bp::kImageSize)
            std::abort();
        if (w.kind == bp::AdapterWrite::Kind::Command && !w.command.startsWith(u"sc 0x"))
            std::abort();
    }
    // The image decoder takes any 960 bytes.
    if (size >= bp::kImageSize) {
        bp::AdapterImage image;
        std::copy(data, data + bp::kImageSize, image.bytes.begin());
        bp::DecodeConfiguration(image, config);
    }
    return 0;
}
