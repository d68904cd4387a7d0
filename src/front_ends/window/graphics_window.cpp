/*
 * Adapts a WindowHost to the GraphicsWindow interface, so that the terminal front end can show the
 * graph beside its text. Input and pictures pass straight through to the host, which this object
 * owns; the video and keyboard are only referenced and must outlive it.
 */
#include "front_ends/graphics_window.h"

#include "front_ends/window/window_host.h"

namespace vrz {

namespace {

// The graph surface in a desktop window beside the terminal.
class TerminalGraphWindow : public GraphicsWindow {
 public:
  TerminalGraphWindow(Video& video, KeyboardData& keyboard, std::unique_ptr<WindowHost> host)
      : video_(video), keyboard_(keyboard), host_(std::move(host)) {}

  int WakeFd() const override { return host_->WakeFd(); }
  void PumpInput() override { host_->PumpInput(keyboard_); }
  void Show() override { host_->Show(video_); }

 private:
  Video& video_;
  KeyboardData& keyboard_;
  std::unique_ptr<WindowHost> host_;
};

}  // namespace

std::unique_ptr<GraphicsWindow> OpenGraphicsWindow(Video& video, KeyboardData& keyboard,
                                                   const DesktopDisplay& display) {
  WindowHost::Options options;
  options.sound = false;  // the terminal rings its own bell
  options.display = display;
  std::unique_ptr<WindowHost> host = WindowHost::Open(options);
  // No host means no graph window: the caller has to handle nullptr.
  if (!host) return nullptr;
  return std::make_unique<TerminalGraphWindow>(video, keyboard, std::move(host));
}

}  // namespace vrz
