#include "platform/select_front_end.h"

#include <cstdlib>
#include <string_view>

#include "platform/headless_front_end.h"

namespace vrz {

Machine::FrontEndFactory SelectFrontEnd() {
  return [](Video& video, KeyboardData& keyboard) -> std::unique_ptr<FrontEnd> {
    return std::make_unique<HeadlessFrontEnd>(video, keyboard);
  };
}

void AttachBackEnds(Machine&) {}

}  // namespace vrz
