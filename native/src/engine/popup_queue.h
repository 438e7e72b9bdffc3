#pragma once
// The popups the settings page asks for (the preview and one-time popups) wait
// here for the one popup thread that shows them in turn, so a burst of
// requests costs neither a thread each nor half an hour of popups:
//   - at most one preview waits; a newer one takes its place;
//   - at most kMaxWaitingOncePopups one-time popups wait; beyond that the
//     oldest waiting one is dropped, with one line on the error stream;
//   - a stop of the reminders drops every waiting popup; the one the thread
//     has already taken (on screen, or waiting for its turn and the gap)
//     follows the popup sequence's own rules;
//   - when the popup thread cannot be started, the popup is dropped with one
//     line on the error stream; the program goes on.
#include <cstddef>
#include <functional>

#include "core/shell.h"

namespace wempo {

enum class QueuedPopupKind { Preview, Once };

inline constexpr std::size_t kMaxWaitingOncePopups = 10;

// `show` makes one show_popup_window call; it holds its own copies of the
// popup's values, which is all a waiting popup costs.
void queue_popup(Shell& shell, QueuedPopupKind kind, std::function<void()> show);
void drop_waiting_popups();
std::size_t waiting_popup_count();

// Forgets every waiting popup and the popup thread (tests only).
void reset_popup_queue();

}  // namespace wempo
