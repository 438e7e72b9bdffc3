#pragma once
// One running copy per user: the first copy listens on a local socket that
// only its user can reach (in a folder private to the user); a later copy
// hands over its arguments and working folder, to a copy of its own user
// only, and ends.
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace wempo {

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // True when the running copy's window is on its way.
    using OnSecondStart = std::function<bool(const std::vector<std::string>&, const std::filesystem::path&)>;

    SingleInstance(const std::string& identifier, QObject* parent);

    // Either hands the arguments over to the running copy (`handed_over`:
    // this copy should end) or becomes the running copy and listens. Under a
    // lock, so of two starts at once exactly one listens. Empty on success,
    // else why this start cannot go on.
    std::string claim(const std::vector<std::string>& arguments, const std::filesystem::path& cwd,
                      OnSecondStart on_second_start, bool& handed_over);
    // Stops listening and removes the socket file.
    void close();
    const QString& socket_path() const { return path_; }

private:
    // Empty when the copy at the other end of `socket` runs as this user,
    // else why nothing may be handed to it.
    std::string foreign_listener(QLocalSocket& socket) const;
    // What became of a start handed to the running copy.
    enum class HandOver {
        taken,      // it answered: its window is on its way
        gone,       // the copy went away before it answered
        no_window,  // it took the start but has no window to show
        no_answer,  // it took the message and said nothing within the wait
    };
    HandOver hand_over(QLocalSocket& socket, const std::vector<std::string>& arguments,
                       const std::filesystem::path& cwd);
    // Whether the copy at the other end of an accepted connection runs as
    // this user; one that does not is dropped, with one line.
    bool peer_is_own(QLocalSocket& socket) const;
    void accept_connection();

    // Why no private place was found for the socket; empty when one was.
    std::string place_error_;
    QString path_;
    QString lock_path_;
    QLocalServer server_;
    OnSecondStart on_second_start_;
};

// What the single instance needs of this start's surroundings, looked at
// without listening or handing anything over (and before the application
// object exists): a private folder for the socket, its lock within the
// bound, and no program of another user listening there. Empty when all is
// there, else the line the claim would give. `copy_runs`: a copy of this
// user's own answers there, to which the claim would hand this start.
std::string check_single_instance(const std::string& identifier, bool& copy_runs);

}  // namespace wempo
