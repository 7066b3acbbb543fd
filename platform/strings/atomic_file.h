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
// file in the same folder (named ".<name>.XXXXXX") and the temporary is
// renamed over the target. On failure the temporary is removed and the
// old file is left as it was.
//
// With flush_to_disk the temporary and the folder are also flushed to the
// disk (fsync), so the new content survives a power cut; without it the
// replacement is as atomic for a crash of the program but costs far less
// (a save during a slider's move, flushed again at the move's end).
//
// Where the temporary cannot be made (a folder the user cannot write), or
// the rename would change the file's owner or cut its hard links, the file
// is rewritten in place instead, as a plain writer does.
AtomicWriteResult write_file_atomically(const std::string& file_name,
                                        std::string_view bytes,
                                        bool flush_to_disk = true);

// Removes the temporaries that write_file_atomically leaves behind when
// the program is killed during a save: files in the file's folder named
// ".<name>." followed by six letters or digits, and nothing else.
void remove_stale_temporaries(const std::string& file_name);

}  // namespace zerbin
