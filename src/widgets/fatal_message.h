// Fatal messages: a plain message box titled with the executable's name, and the end of the
// program that follows the problems start-up cannot recover from.
#pragma once

#include <QString>

#include <functional>

namespace bp {

// Shows `text` in a message box titled with the executable's file name without folder and
// extension. `style` 0 is a plain information box; 1 a warning; 2 a critical error.
void ShowFatalMessage(const QString& text, int style = 0);

// Shows `text` as above and ends the program (exit code 1). With a hook installed the hook gets
// the text instead and the call returns, so callers must stop their work after it.
void FatalExit(const QString& text);

// Replaces both the box and the end of the program (tests capture the text). An empty function
// restores the normal behaviour. Returns the previous hook.
using FatalMessageHook = std::function<void(const QString& text)>;
FatalMessageHook SetFatalMessageHook(FatalMessageHook hook);

// The title used for the box: the executable's name without folder and extension.
QString ExecutableTitle();

}  // namespace bp
