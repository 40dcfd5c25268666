// Start-up shared by the build-time drawing tools: offscreen platform, quiet about the missing
// user session of a build machine.
#pragma once

namespace bp {

// Call before the QGuiApplication is created.
void PrepareOffscreenTool();

}  // namespace bp
