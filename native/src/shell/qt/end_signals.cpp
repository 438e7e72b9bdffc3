#include "shell/qt/end_signals.h"

#ifndef _WIN32
#include <unistd.h>

#include <QSocketNotifier>
#include <memory>

#include "platform/end_signal_watch.h"
#include "platform/platform.h"
#endif

namespace wempo {

std::string end_on_signals(QObject* owner, std::function<void()> on_end) {
#ifdef _WIN32
    // Windows ends a program by its windows' messages, not by these signals.
    (void)owner;
    (void)on_end;
    return {};
#else
    std::string error;
    const int fd = platform::catch_end_signals(error);
    if (fd < 0) return error;
    // The handler only writes to the pipe; reading it here, between the
    // loop's other events, is where the program may do anything again.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, owner);
    auto done = std::make_shared<bool>(false);
    QObject::connect(notifier, &QSocketNotifier::activated, owner,
                     [notifier, done, on_end = std::move(on_end)] {
                         unsigned char bytes[16];
                         while (::read(static_cast<int>(notifier->socket()), bytes, sizeof bytes) > 0) {
                         }
                         if (*done) return;
                         *done = true;
                         platform::end_signal_taken();
                         on_end();
                     });
    return {};
#endif
}

}  // namespace wempo
