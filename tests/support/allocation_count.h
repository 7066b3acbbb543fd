#pragma once

// Calls of operator new counted on this thread while counting is on. A test
// program that compiles allocation_count.cpp in has the global operator new
// replaced to count them (one such program per kind of check, since the
// replacement is the whole program's).

namespace zerbin::test {

void count_allocations(bool on);
long counted_allocations();
void reset_counted_allocations();

}  // namespace zerbin::test
