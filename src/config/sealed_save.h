// Writing a data file the user relies on so that it is either complete and sealed or not touched:
// the writers run on a temporary file in the target's folder, which is sealed and then renamed
// over the target in one step.
#pragma once

#include <QString>
#include <functional>

namespace bp {

enum class ExistingFile {
    Replace,  // start from an empty file (an upload replaces what was there)
    Update,   // start from a copy of the existing file (writers update it in place)
};

// Runs `writers` on a temporary path (they return false on failure), seals the result and moves
// it over `path`. True only when everything succeeded; otherwise `path` is exactly as before and
// the temporary file is gone.
bool WriteSealedFile(const QString& path, ExistingFile existing,
                     const std::function<bool(const QString& tempPath)>& writers);

}  // namespace bp
