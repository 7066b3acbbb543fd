#pragma once

#include <string>
#include <string_view>

namespace zerbin {

// How replacing a file's content can fail, told apart because the user is
// told different things: the file could not be made at all, or writing it
// broke off part-way.
enum class AtomicWriteResult { ok, cannot_create, write_failed };

// Replaces the file's content with `bytes` so that every reader sees either
// the whole old content or the whole new one: the bytes go to a temporary
// file in the same folder, are flushed to the disk and the temporary is
// renamed over the target. On failure the temporary is removed and the
// old file is left as it was.
AtomicWriteResult write_file_atomically(const std::string& file_name,
                                        std::string_view bytes);

}  // namespace zerbin
