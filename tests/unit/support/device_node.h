#pragma once
// Device nodes of a test's own, made in its scratch folder: a test never
// points a data file at the machine's own devices.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

// Makes a node of `type` (S_IFCHR or S_IFBLK) and device number `rdev` at
// `at`; skips the test where making nodes is not permitted.
#define WEMPO_MAKE_DEVICE_NODE(at, type, rdev)                                               \
    do {                                                                                     \
        if (::mknod(std::filesystem::path(at).c_str(), (type) | 0600, (rdev)) != 0) {        \
            if (errno == EPERM) GTEST_SKIP() << "making device nodes is not permitted here"; \
            FAIL() << "mknod: " << std::strerror(errno);                                     \
        }                                                                                    \
    } while (false)
