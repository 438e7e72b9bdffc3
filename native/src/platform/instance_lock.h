#pragma once
// A lock that one start of the program holds while it asks whether another
// copy runs and, finding none, begins to answer for the user itself; so two
// starts can never both find nobody. The lock file is the user's alone, and
// the system lets go of the lock when its holder ends, however it ends.
#include <cstdint>
#include <filesystem>
#include <string>

namespace wempo::platform {

class InstanceLock {
public:
    // Waits until this process holds the lock at `path`.
    explicit InstanceLock(const std::filesystem::path& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Empty when the lock is held, else why it is not.
    const std::string& error() const { return error_; }

private:
    std::intptr_t handle_ = -1;
    std::string error_;
};

}  // namespace wempo::platform
