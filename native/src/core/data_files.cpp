#include "core/data_files.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "core/error_line.h"
#include "core/json_strict.h"
#include "core/read_regular_file.h"
#include "core/settings_format.h"
#include "core/tracking_format.h"
#include "core/write_file_durably.h"

namespace wempo {

namespace fs = std::filesystem;

fs::path temporary_twin(const fs::path& target) {
    fs::path tmp = target;
    tmp.replace_extension("json.tmp");
    return tmp;
}

namespace {

// What the saves of one file left behind: whether the last one failed (so
// that only a change of that shows on the error stream) and the content of
// the newest save that failed, kept to be written again.
struct FileSaves {
    bool failing = false;
    std::string failure;
    std::optional<std::string> unsaved;
    FlushMode flush = FlushMode::ToDisk;
};

// One lock for every file, held through each write too: a retry of an older
// content never lands after a newer save of the same file. Never destroyed:
// the retry thread runs while the process exits.
struct Saves {
    std::mutex lock;
    std::condition_variable failed;
    std::map<fs::path, FileSaves> files;
};

Saves& saves() {
    static auto* s = new Saves;
    return *s;
}

// One line when saving a file starts failing, one when it works again, and
// nothing for the saves in between. `failure` is empty for a save that
// worked. The caller holds the lock.
void note_save(const fs::path& target, FileSaves& file, const std::string& failure) {
    const bool failed = !failure.empty();
    if (failed && !file.failing) {
        write_error_line("could not save " + target.string() + ": " + failure +
                         "; changes are kept in memory until a save works");
    } else if (!failed && file.failing) {
        write_error_line("saved " + target.string() + " again");
    }
    file.failing = failed;
    file.failure = failure;
}

// The write itself; the caller holds the lock. A content that could not be
// written is kept for the next try, in place of any older one.
bool write_and_note(const fs::path& target, std::string_view contents, FlushMode flush, FileSaves& file) {
    const bool to_disk = flush == FlushMode::ToDisk;
    // The first save makes the data folder (and the configuration folder above
    // it, on a new account): flushed too, or a power cut could lose the folder
    // with the file. A failed folder creation shows up as a failed write
    // below. A data file that is a link (to a dotfiles folder, say) stays
    // one; the folder of the file it leads to is not made.
    if (target.has_parent_path()) make_folders(target.parent_path(), to_disk);
    const std::error_code error = write_file_durably(target, contents, to_disk);
    if (error) {
        if (!file.unsaved || *file.unsaved != contents) file.unsaved = std::string(contents);
        file.flush = flush;
        note_save(target, file, error.message());
        saves().failed.notify_all();
        return false;
    }
    file.unsaved.reset();
    note_save(target, file, {});
    return true;
}

}  // namespace

void write_json_atomic(const fs::path& target, std::string_view contents, FlushMode flush) {
    Saves& all = saves();
    std::lock_guard<std::mutex> guard(all.lock);
    FileSaves& file = all.files[target];
    // Start-up reads no file above the limit, and moves such a file aside:
    // writing it would lose every setting at the next start. The file on disk
    // is older but whole. Tried again it would fail again, so it is not kept;
    // an older content that failed to save is still newer than the file.
    if (contents.size() > kDataFileSizeLimit) {
        note_save(target, file,
                  "it would hold " + std::to_string(contents.size()) + " bytes, more than the " +
                      std::to_string(kDataFileSizeLimit) + " that are read back at start");
        return;
    }
    write_and_note(target, contents, flush, file);
}

bool retry_failed_saves() {
    Saves& all = saves();
    std::lock_guard<std::mutex> guard(all.lock);
    bool saved = true;
    for (auto& [target, file] : all.files) {
        if (!file.unsaved) continue;
        const std::string contents = *file.unsaved;
        if (!write_and_note(target, contents, file.flush, file)) saved = false;
    }
    return saved;
}

void wait_until_a_save_failed() {
    Saves& all = saves();
    std::unique_lock<std::mutex> lock(all.lock);
    all.failed.wait(lock, [&all] {
        for (const auto& [target, file] : all.files)
            if (file.unsaved) return true;
        return false;
    });
}

void retry_failed_saves_at_the_end() {
    if (retry_failed_saves()) return;
    Saves& all = saves();
    std::lock_guard<std::mutex> guard(all.lock);
    for (const auto& [target, file] : all.files)
        if (file.unsaved)
            write_error_line("could not save " + target.string() + " before the end: " + file.failure +
                             "; the changes since its last save are lost");
}

void forget_failed_saves() {
    Saves& all = saves();
    std::lock_guard<std::mutex> guard(all.lock);
    all.files.clear();
}

std::optional<std::string> read_utf8_file(const fs::path& path) {
    std::string text;
    if (!read_regular_file(path, kDataFileSizeLimit, text) || !is_valid_utf8(text)) return std::nullopt;
    // Editors on Windows, and some elsewhere, start a UTF-8 file with a
    // byte-order mark; the record after it is the user's all the same.
    if (text.rfind(kUtf8ByteOrderMark, 0) == 0) text.erase(0, kUtf8ByteOrderMark.size());
    return text;
}

std::optional<SavedData> load_settings(const fs::path& path) {
    auto text = read_utf8_file(path);
    if (!text) return std::nullopt;
    return read_saved_data(*text);
}

SavedData saved_data_from_state(TivoloState& state, const ReminderTable& reminders) {
    SavedData d;
    d.popup_duration = state.popup_duration->get();
    d.popup_position = state.popup_position->get();
    d.snooze_duration = state.snooze_duration->get();
    {
        Schedule s = state.schedule->get();
        d.schedule_enabled = s.enabled;
        d.schedule_start = std::move(s.start);
        d.schedule_end = std::move(s.end);
        d.schedule_days = std::move(s.days);
    }
    for (const auto& [key, r] : reminders) {
        d.reminder_enabled[key] = r.enabled;
        d.reminder_intervals[key] = r.interval_secs;
        if (r.custom_title && r.custom_subtitle)
            d.custom_reminders.push_back(
                {key, *r.custom_title, *r.custom_subtitle, r.interval_secs, r.enabled});
    }
    {
        // Held together, taken in this order and released in reverse.
        auto popup_size = state.popup_size->lock();
        d.popup_size = *popup_size;
        d.dark_mode = state.dark_mode->load();
        d.sound_enabled = state.sound_enabled->load();
        d.idle_pause = state.idle_pause->load();
        auto idle_minutes = state.idle_minutes->lock();
        d.idle_minutes = *idle_minutes;
        d.fullscreen_pause = state.fullscreen_pause->load();
        auto language = state.language->lock();
        d.language = *language;
        auto sound_volume = state.sound_volume->lock();
        d.sound_volume = *sound_volume;
    }
    return d;
}

void save_settings(TivoloState& state, FlushMode flush) {
    // `reminders` stays locked through the write, so two saves never overlap.
    auto reminders = state.reminders->lock();
    SavedData d = saved_data_from_state(state, *reminders);
    fs::path path = state.settings_path->get();
    write_json_atomic(path, write_saved_data(d, JsonForm::Pretty), flush);
}

namespace {
std::mutex& tracking_save_lock() {
    static std::mutex m;
    return m;
}
}  // namespace

void save_tracking(const Cell<TrackingData>& tracking, const Cell<fs::path>& tracking_path) {
    std::lock_guard<std::mutex> one_writer(tracking_save_lock());
    TrackingData copy = tracking->get();
    fs::path path = tracking_path->get();
    write_json_atomic(path, write_tracking_data(copy, JsonForm::Pretty));
}

}  // namespace wempo
