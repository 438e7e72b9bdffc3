/*
 * Fields are set in order: start_copy, from_new_tree, end_program.
 */
#include "updater/handover.h"

namespace wempo::updater {

Handover platform_handover() {
#ifdef _WIN32
    return Handover::RunInstaller;
#else
    return Handover::SwapTree;
#endif
}

AfterHandover after_handover(Handover handover) {
    if (handover == Handover::RunInstaller) return {UpdateStage::InstallerStarted, true};
    return {UpdateStage::TreeSwapped, false};
}

RestartPlan plan_restart(UpdateStage stage) {
    switch (stage) {
        case UpdateStage::InstallerStarted:
            // The installer starts the program again once it is done.
            return {false, false, true};
        case UpdateStage::TreeSwapped:
            return {true, true, true};
        case UpdateStage::None:
            break;
    }
    // No update yet: a new copy from the current tree, then this one ends.
    return {true, false, true};
}

}  // namespace wempo::updater
