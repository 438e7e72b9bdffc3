// A program started to outlive this one: a restart must not hand the new copy
// the files and sockets the old one still has open, nor tie it to our session.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "temp_folder.h"

namespace wempo::platform {
namespace {

namespace fs = std::filesystem;
using wempo::testing::read_bytes;
using wempo::testing::TempFolder;

// Waits for a file the started program writes last.
std::string wait_for(const fs::path& p) {
    for (int i = 0; i < 500 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(p) ? read_bytes(p) : std::string("(never written)");
}

TEST(StartDetached, PassesArgumentsAndNoOpenFileBeyondTheStandardThree) {
    TempFolder dir;
    // Its open descriptors, whether it leads a session, and its arguments one per line. Given
    // with -c, so that the shell holds no script file open.
    const std::string script =
                "out=\"$1\"; shift\n"
                "ls /proc/$$/fd | sort -n | tr '\\n' ' ' > \"$out.tmp\"\n"
                "echo >> \"$out.tmp\"\n"
                "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$$\" ] && echo leader >> \"$out.tmp\"\n"
                "for a in \"$@\"; do echo \"[$a]\" >> \"$out.tmp\"; done\n"
                "mv \"$out.tmp\" \"$out\"\n";
    // Open without close-on-exec, as a library may leave its descriptors.
    const int leaked = ::open((dir.path() / "held").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(leaked, 3);
    const fs::path out = dir.path() / "out";
    const std::string error =
        start_detached("/bin/sh", {"-c", script, "report", out.string(), "--autostart", "two words", "", "José \"q\""});
    ::close(leaked);
    ASSERT_EQ(error, "");
    EXPECT_EQ(wait_for(out), "0 1 2 \nleader\n[--autostart]\n[two words]\n[]\n[José \"q\"]\n");
}

TEST(StartDetached, SaysWhenTheProgramCannotStart) {
    TempFolder dir;
    const std::string error = start_detached(dir.path() / "missing", {});
    EXPECT_NE(error.find("cannot start"), std::string::npos) << error;
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
}  // namespace wempo::platform
