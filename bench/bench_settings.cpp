// Cost of one settings save (with and without the flush to disk) and of
// reading the file back, for the built-in table plus 50 custom reminders.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/catalogue.h"
#include "core/data_files.h"
#include "core/settings_format.h"

namespace {

using namespace wempo;

// The built-in table plus 50 reminders named custom_herinnering_0 to custom_herinnering_49, with
// intervals 900u + i, from 900 to 949; settings go to folder/Wempo/settings.json.
std::shared_ptr<TivoloState> large_state(const std::filesystem::path& folder) {
    auto state = make_default_state();
    ReminderTable table = builtin_reminder_table();
    for (int i = 0; i < 50; ++i) {
        std::string n = std::to_string(i);
        table["custom_herinnering_" + n] = Reminder{
            {}, "Eigen herinnering " + n, "Een wat langere ondertitel voor herinnering " + n, 900u + i, true};
    }
    state->reminders->set(std::move(table));
    state->settings_path->set(folder / "Wempo" / "settings.json");
    return state;
}

// mkdtemp fills in the XXXXXX of the pattern in place, which is why it gets the string's own
// buffer; when it fails, the temporary directory itself is used.
std::filesystem::path bench_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wempo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::filesystem::temp_directory_path();
    return pattern;
}

// Every iteration saves the same state to the same file, so only the save is timed; the file's
// size is reported afterwards as a counter.
void run_save(benchmark::State& st, FlushMode mode) {
    auto folder = bench_folder();
    auto state = large_state(folder);
    for (auto _ : st) save_settings(*state, mode);
    // The error_code forms keep a missing file or a failed removal from throwing after the timed
    // loop.
    std::error_code ec;
    st.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(folder / "Wempo" / "settings.json", ec));
    std::filesystem::remove_all(folder, ec);
}

void BM_save_settings_flushed(benchmark::State& st) { run_save(st, FlushMode::ToDisk); }
void BM_save_settings_unflushed(benchmark::State& st) { run_save(st, FlushMode::None); }

// The file is saved once, before timing, so only the parsing of the text read back is measured;
// value_or("") makes an unreadable file an empty text.
void BM_read_saved_data(benchmark::State& st) {
    auto folder = bench_folder();
    auto state = large_state(folder);
    save_settings(*state);
    auto text = read_utf8_file(folder / "Wempo" / "settings.json").value_or("");
    for (auto _ : st) {
        auto d = read_saved_data(text);
        benchmark::DoNotOptimize(d);
    }
    st.counters["file_bytes"] = static_cast<double>(text.size());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

// Five repetitions each; only the aggregates over them are reported, not every run.
BENCHMARK(BM_save_settings_flushed)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_save_settings_unflushed)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_read_saved_data)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
