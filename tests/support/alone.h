// For tests of tables that only a new process holds in their first state (slot and
// index numbering, listings of everything defined): such a test runs in a process of
// its own, as ctest runs every test, whatever ran before it in this one.
#pragma once

namespace velktest {

// True when this process runs the current test only: the test goes on here.
// Otherwise the test has just run in a new process of this program, filtered to
// it, whose failures are reported here; the caller returns at once.
bool alone();

} // namespace velktest
