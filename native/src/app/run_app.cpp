// Start-up: the state, the registrations in their order, the context built on
// its own thread, then the shell's event loop.
#include "app/run_app.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>

#include "platform/end_signal_watch.h"
#endif

#include "app/context_thread.h"
#include "app/display_loss.h"
#include "app/environment.h"
#include "app/session_bus_choice.h"
#include "app/startup_notices.h"
#include "commands/dispatcher.h"
#include "core/data_files.h"
#include "core/error_line.h"
#include "core/main_window.h"
#include "core/save_retries.h"
#include "core/startup.h"
#include "engine/setup.h"
#include "platform/platform.h"
#include "release/release_settings.h"
#include "shell/qt/asset_scheme.h"
#include "shell/qt/asset_source.h"
#include "shell/qt/main_thread.h"
#include "shell/qt/qt_shell.h"
#include "shell/qt/session_manager.h"
#include "shell/qt/single_instance.h"
#include "updater/relaunch_watch.h"
#include "updater/start_watch.h"

namespace wempo {
namespace {

[[noreturn]] void end_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Background threads run until the end; static destructors must not pull
    // the state out from under them.
    std::_Exit(code);
}

Registrations make_registrations(std::shared_ptr<TivoloState> state) {
    Registrations r;
    r.on_second_instance = handle_second_instance;
    r.updater = true;
    r.process_control = true;
    r.url_opener = true;
    r.autostart_arguments = {"--autostart"};
    r.window_event = handle_window_event;
    r.state = std::move(state);
    r.dispatcher = invoke_dispatcher;
    r.setup = [](Shell& shell) -> std::string {
        auto state = shell.lookup_app_state();
        if (!state) {
            std::fprintf(stderr, "state not managed for the type TivoloState\n");
            end_process(101);
        }
        return setup_app(shell, state);
    };
    return r;
}

}  // namespace

int run_app(int argc, char** argv) {
#ifndef _WIN32
    // Before anything below sets a variable for this run only.
    platform::keep_start_environment();
    // Asked by a copy that left the session bus out whether it answers now.
    if (argc == 2 && argv[1] == kSessionBusCheck) return check_the_session_bus();
    // The old program after an update, watching the new copy it started.
    if (const auto watch = updater::read_watch_arguments(argc, argv))
        return updater::run_watcher(*watch, platform::start_detached);
    // Asked to end while it starts, the program ends with exit code 0 as its
    // Quit would, never by the signal; the event loop takes the signals over.
    platform::end_at_once_on_signals();
#endif
    // Before anything asks Qt for anything.
    filter_qt_messages();
    // Started held by a copy that is restarting: it goes first.
    platform::pass_start_gate();
    // Where this program was started from, read once: an update later swaps
    // another program in at this path and moves this one's file away.
    const std::filesystem::path executable = platform::running_executable();
    // A start that lacks what it needs around it ends before it looks for an
    // update to watch: an update's first start without a display must not
    // count against the new version, which would fail no differently from
    // the old one.
    const DisplayChoice display = find_display();
    if (!display.missing.empty()) {
        std::fprintf(stderr, "%s\n", display.missing.c_str());
        return 1;
    }
#ifndef _WIN32
    // A tree swapped in and not yet confirmed: this start watches the copy
    // that runs, whoever made it; once the single instance has what it needs.
    if (const updater::StartCheck check = updater::check_start(executable); check.watch) {
        bool copy_runs = false;
        const std::string missing = check_single_instance(app_identity().identifier, copy_runs);
        if (!missing.empty()) {
            close(check.lock);
            std::fprintf(stderr, "error while running the application: %s\n", missing.c_str());
            return 101;
        }
        if (!copy_runs)
            return updater::watch_this_start(check, executable,
                                             std::vector<std::string>(argv + 1, argv + argc),
                                             updater::kNewCopyTimeLimit, platform::start_detached);
        // A running copy takes this start, so no part of the new version
        // shows: nothing to watch. The next start looks again.
        close(check.lock);
    }
#endif
    const EnvironmentChoices choices = prepare_environment(display);
    quiet_startup_notices(choices.x11_gl_turned_off);
    // Before anything of Qt can wait on the bus; not for a start that only
    // hands over to the running copy, which needs no bus.
    bool copy_runs = false;
    const bool bus_asked = !check_single_instance(app_identity().identifier, copy_runs).empty() || !copy_runs;
    bool bus_left_out = bus_asked && leave_out_a_silent_session_bus();
    std::vector<std::string> arguments(argv, argv + argc);
    // Without the program: what a start of this program again is given.
    const std::vector<std::string> given(argv + 1, argv + argc);

    // The scheme must be known before the application object exists.
    register_app_scheme();
    QCoreApplication::setApplicationName(QStringLiteral("Wempo"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(release::version()));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    watch_display_connection();
    // Its sign-in entry starts Wempo; a copy the session manager restored
    // from a session saved before ends at once, showing nothing.
    if (restored_by_session_manager()) end_process(0);
    ask_not_to_be_restarted();

    // Cells, data folder, both files, the reminder table.
    const DataPaths paths = resolve_data_folder(platform::roaming_app_data_folder());
    RealClock clock;
    std::shared_ptr<TivoloState> state = load_initial_state(paths, clock);
    // A save that fails (a full or read-only disk) is written again once it can be.
    if (!start_save_retries())
        write_error_line(
            "cannot start the thread that tries failed saves again; a save that fails is "
            "tried again only with the next change and at the end");

    Registrations registrations = make_registrations(std::move(state));

    AppContext context = build_context_on_own_thread(compiled_asset_table());

    // Lives until the process ends: detached threads hold on to it.
    auto* shell = new QtShell(std::move(context), std::move(registrations), std::move(arguments), executable);
    bool handed_over = false;
    const std::string error = shell->build(handed_over);
    if (handed_over) end_process(0);
    if (!error.empty()) {
        std::fprintf(stderr, "error while running the application: %s\n", error.c_str());
        end_process(101);
    }
    // The running copy ended between the look above and the claim: this start
    // asks the bus now, before the tray and the accessibility bridge need it.
    if (!bus_asked) bus_left_out = leave_out_a_silent_session_bus();
    come_back_with_the_display({executable, given, [shell] { return shell->start_choice_now(); },
                                [shell] { shell->let_go_of_socket(); }});
    if (bus_left_out)
        take_up_the_session_bus_when_it_answers(executable, [shell] {
            write_error_line("the session bus answers now: Wempo starts again by itself to use it");
            run_on(shell, [shell] { shell->end_to_start_again(); });
        });

    const int code = shell->run_event_loop();
    shell->tear_down();
#ifndef _WIN32
    platform::ending_goes_on("saving its files");
#endif
    retry_failed_saves_at_the_end();
#ifndef _WIN32
    if (const std::optional<StartChoice>& again = shell->start_again()) {
        std::fflush(stdout);
        std::fflush(stderr);
        write_error_line(platform::replace_program(executable, arguments_to_resume(given, *again)));
    }
#endif
    end_process(code);
}

}  // namespace wempo
