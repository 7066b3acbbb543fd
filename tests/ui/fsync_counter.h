#pragma once

// Counts the program's fsync calls: the test executable defines fsync,
// counts and hands each call on to the C library's.

namespace zerbin::test {

int fsync_calls();

}  // namespace zerbin::test
