#pragma once
// A time zone in force for one test, with the one before put back after it.
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace wempo {

class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* before = ::getenv("TZ")) before_ = before;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (before_)
            ::setenv("TZ", before_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> before_;
};

}  // namespace wempo
