#include "platform/graphics_window.h"

namespace vrz {

// No window yet: terminal users get no graph.
std::unique_ptr<GraphicsWindow> OpenGraphicsWindow(Video&, KeyboardData&) { return nullptr; }

}  // namespace vrz
