#pragma once
// Reading and writing the two data files. Every write is a durable write
// (write_file_durably.h): a temporary twin, flushed to disk, given the file's
// mode and renamed over the file at the end of the target's links. A
// document larger than the reader takes is not written. No failure reaches
// the caller; a file whose saving starts or stops failing leaves one line on
// the error stream. The content of a save that failed is kept, the newest of
// each file, and written again (retry_failed_saves) until a save of that file
// works: a disk that was full or read-only for a while loses nothing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/records.h"
#include "core/state.h"

namespace wempo {

// ToDisk forces the temporary file (and, where the system needs it, the
// folder entry) to stable storage around the rename, so a crash or power loss
// leaves the old file or the new one, never a torn one. None exists only to
// measure what the flush costs.
enum class FlushMode { ToDisk, None };

void write_json_atomic(const std::filesystem::path& target, std::string_view contents,
                       FlushMode flush = FlushMode::ToDisk);

// Writes the content of each save that failed once more; true when no failed
// save is left. Safe from any thread.
bool retry_failed_saves();

// Blocks until a save has failed and is still not written.
void wait_until_a_save_failed();

// The last try before the program ends: each file still not saved says so,
// with the reason, in one line.
void retry_failed_saves_at_the_end();

// Tests only: every failed save is forgotten.
void forget_failed_saves();

// "<name>.json.tmp" beside the target: its extension replaced by "json.tmp".
// For a data file (named "*.json") that is the twin a save writes first,
// beside the file itself or beside the end of its links.
std::filesystem::path temporary_twin(const std::filesystem::path& target);

// Far above any real data file (one with 50 custom reminders is 15 kB), and
// low enough that a stray huge file cannot take the memory.
inline constexpr std::uintmax_t kDataFileSizeLimit = 16u * 1024 * 1024;

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The whole file as text when it is a regular file of at most
// kDataFileSizeLimit bytes that can be read and is valid UTF-8, without one
// leading UTF-8 byte-order mark. Anything else (missing, a folder, a FIFO, a
// device) reads as no file, without blocking.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

std::optional<SavedData> load_settings(const std::filesystem::path& path);

// The record save_settings writes, taken from the cells (the caller holds the
// `reminders` lock and passes its table).
SavedData saved_data_from_state(TivoloState& state, const ReminderTable& reminders);

// No caller may hold a settings cell's lock (see the lock order in state.h).
void save_settings(TivoloState& state, FlushMode flush = FlushMode::ToDisk);

// Callers release `tracking` first. Safe to call from several threads at once:
// one process-wide lock is held from the copy of the record to the end of the
// rename, so two saves never write the temporary file together and the newest
// record always lands last.
void save_tracking(const Cell<TrackingData>& tracking, const Cell<std::filesystem::path>& tracking_path);

}  // namespace wempo
