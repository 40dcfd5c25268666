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
// Temporary files of an interrupted save (a crash, a kill) are removed at the next save of the
// same file (RemoveStaleSealedTemporaries).
bool WriteSealedFile(const QString& path, ExistingFile existing,
                     const std::function<bool(const QString& tempPath)>& writers);

// A temporary file untouched this long belongs to no save that is still running.
inline constexpr int kStaleTemporarySeconds = 600;
// Removes this user's temporary files of WriteSealedFile for `path` (".<name>.XXXXXX" beside it)
// that are older than kStaleTemporarySeconds; anything else is left alone.
void RemoveStaleSealedTemporaries(const QString& path);

}  // namespace bp
