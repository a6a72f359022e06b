// Host settings: process-wide flags a host sets before start-up.
#include "host/host.h"

namespace velk {

int allow_custom = 0;

} // namespace velk
