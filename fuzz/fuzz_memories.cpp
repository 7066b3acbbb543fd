// The memories' CSV reader on any bytes a file may hold. Whatever it reads
// it takes whole or not at all, and a list it took, written out again,
// reads back as the very same list.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "receiver/memory_list.h"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "fuzz_memories: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<zerbin::Memory> untouched = {{"kept", 7074000, zerbin::Mode::usb}};
  std::vector<zerbin::Memory> read = untouched;
  std::string error;
  if (!zerbin::memories_from_csv(text, read, error)) {
    if (read != untouched) fault("a refused file changed the list");
    if (error.empty()) fault("a refused file gave no reason");
    return 0;
  }
  std::vector<zerbin::Memory> again;
  if (!zerbin::memories_from_csv(zerbin::memories_to_csv(read), again, error)) {
    fault("a written list was refused");
  }
  if (again != read) fault("a written list read back otherwise");
  return 0;
}
