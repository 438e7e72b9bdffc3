#pragma once
// How a verified update takes over from the running program, and what a
// restart that the page asks for (relaunch_app) does after it. On Windows the
// installer replaces the program and starts it again itself: the program
// ends as soon as the installer has started, and a restart asked for after
// that never starts a second copy. Elsewhere the new install tree has been
// swapped in, and the restart starts the copy from it, watched until it has
// shown its page.
namespace wempo::updater {

enum class Handover { SwapTree, RunInstaller };

// This build's way.
Handover platform_handover();

enum class UpdateStage { None, TreeSwapped, InstallerStarted };

struct AfterHandover {
    UpdateStage stage = UpdateStage::None;
    bool end_program = false;  // at once: the installer must find it gone
};

// Once the handover has succeeded.
AfterHandover after_handover(Handover handover);

struct RestartPlan {
    bool start_copy = false;     // a new copy is started (held) before this one ends
    bool from_new_tree = false;  // from the swapped-in tree, and watched
    bool end_program = true;
};

RestartPlan plan_restart(UpdateStage stage);

}  // namespace wempo::updater
