// Library start-up and shutdown.
#include "host/host.h"

namespace velk {

// Nothing is started yet, so there is nothing to shut down; math_error relies
// on this being safe to call at any time.
void libvelk_call_me_last(void) {}

} // namespace velk
