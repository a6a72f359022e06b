// Host environment: library start-up and shutdown, and the host settings a host
// writes before start-up and the library reads.
#pragma once

namespace velk {

// Host settings
extern int allow_custom;

// Start-up and shutdown
void libvelk_call_me_last(void);

} // namespace velk
