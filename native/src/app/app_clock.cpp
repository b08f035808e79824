#include "native/src/app/app_clock.h"

namespace kova {

namespace app_clock_detail {
Clock* g_clock = nullptr;
}

Clock& app_clock() { return app_clock_detail::g_clock ? *app_clock_detail::g_clock : system_clock(); }

void set_app_clock(Clock* clock) { app_clock_detail::g_clock = clock; }

}  // namespace kova
