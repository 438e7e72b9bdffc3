/*
 * Tests choose_display, which picks the Qt platform plugin and, when no display can be used, a
 * message saying what is missing. As the rows' labels and messages read them, the environment's
 * fields are the program's own choice, DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM. Unless the
 * program chooses for itself, the answer is xcb whatever QT_QPA_PLATFORM asks for.
 */
#include "shell/display_choice.h"

#include <gtest/gtest.h>

namespace wempo {
namespace {

TEST(DisplayChoice, X11WheneverAnXServerAnswersWhateverQtIsAskedFor) {
    struct Row {
        const char* what;
        DisplayEnvironment env;
        bool x_answers;
        const char* platform;
        const char* missing;  // a part of the message, or "" for none
    };
    const Row rows[] = {
        {"X11 session", {"", ":0", "", ""}, true, "xcb", ""},
        {"Wayland session with XWayland", {"", ":0", "wayland-0", ""}, true, "xcb", ""},
        {"QT_QPA_PLATFORM=wayland set for every program",
         {"", ":0", "wayland-0", "wayland"},
         true,
         "xcb",
         ""},
        {"QT_QPA_PLATFORM=wayland;xcb", {"", ":1", "wayland-1", "wayland;xcb"}, true, "xcb", ""},
        {"QT_QPA_PLATFORM=offscreen", {"", ":0", "", "offscreen"}, true, "xcb", ""},
        {"Wayland without XWayland", {"", "", "wayland-0", "wayland"}, false, "xcb", "XWayland"},
        {"XWayland gone",
         {"", ":0", "wayland-0", ""},
         false,
         "xcb",
         "cannot open the X display \":0\" of XWayland"},
        {"no display at all", {"", "", "", ""}, false, "xcb", "DISPLAY is not set"},
        {"an X display that does not answer",
         {"", ":9", "", ""},
         false,
         "xcb",
         "cannot open the X display \":9\""},
        {"the program's own choice: wayland", {"wayland", ":0", "wayland-0", "xcb"}, true, "wayland", ""},
        {"the program's own choice: wayland, no compositor",
         {"wayland", ":0", "", ""},
         true,
         "wayland",
         "WAYLAND_DISPLAY is not set"},
        {"the program's own choice: offscreen", {"offscreen", "", "", ""}, false, "offscreen", ""},
        {"the program's own choice: xcb, no X", {"xcb", "", "wayland-0", ""}, false, "xcb", "XWayland"},
    };
    for (const Row& row : rows) {
        int asked = 0;
        // The probe stands in for opening the X server; counting its calls lets the test check
        // when and how often the server is asked.
        const DisplayChoice choice = choose_display(row.env, [&] {
            ++asked;
            return row.x_answers;
        });
        EXPECT_EQ(choice.qt_platform, row.platform) << row.what;
        // An empty expected part means no message at all. Otherwise the message must start with
        // the fixed prefix and contain that part.
        if (*row.missing == '\0') {
            EXPECT_EQ(choice.missing, "") << row.what;
        } else {
            EXPECT_EQ(choice.missing.rfind("Wempo needs a display: ", 0), 0u)
                << row.what << ": " << choice.missing;
            EXPECT_NE(choice.missing.find(row.missing), std::string::npos)
                << row.what << ": " << choice.missing;
        }
        // The X server is asked once at most, and only when a display is named for X11.
        EXPECT_LE(asked, 1) << row.what;
        // For example, the program's own "wayland" choice with ":0" set has x_answers true, yet
        // the X server must never be asked.
        if (row.env.display.empty() || row.platform != std::string("xcb")) {
            EXPECT_EQ(asked, 0) << row.what;
        }
    }
}

}  // namespace
}  // namespace wempo
