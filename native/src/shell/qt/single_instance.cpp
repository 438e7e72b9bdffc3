#include "shell/qt/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <nlohmann/json.hpp>

#include "core/error_line.h"
#include "platform/instance_lock.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace wempo {
namespace {

// The running copy's answer to a start: a line.
constexpr char kShownAnswer[] = "ok\n";
constexpr char kNoWindowAnswer[] = "no window\n";
// How long a start waits for that answer, in milliseconds.
constexpr int kAnswerWait = 3000;

QString user_id() {
#ifdef _WIN32
    return qEnvironmentVariable("USERNAME");
#else
    return QString::number(static_cast<qulonglong>(::getuid()));
#endif
}

QString instance_name(const std::string& identifier) {
    return QString::fromStdString(identifier) + "-" + user_id();
}

std::filesystem::path native_path(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

#ifndef _WIN32
QString from_native(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// The folder the socket and its lock live in: the user's runtime folder when
// it is private to the user, else a folder of the program's own under the
// user's cache folder; never the shared temporary folder. Empty, with the
// reason in `error`, when neither can be had.
QString private_folder_for(const std::string& identifier, std::string& error) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    std::string runtime_error = "XDG_RUNTIME_DIR is not set";
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        const platform::PrivateFolder checked = platform::check_private_folder(native_path(runtime), false);
        if (checked.error.empty()) return from_native(checked.path);
        runtime_error = checked.error;
    }
    // Asked of the environment alone: this runs before the application object exists too.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        error = "no folder of this user's own to check for a running copy in (" + runtime_error +
                ", and there is no cache folder)";
        return {};
    }
    const QString own = QDir::cleanPath(cache) + "/" + QString::fromStdString(identifier);
    const platform::PrivateFolder checked = platform::check_private_folder(native_path(own), true);
    if (!checked.error.empty()) {
        error = "no folder of this user's own to check for a running copy in (" + runtime_error + "; " +
                checked.error + ")";
        return {};
    }
    return from_native(checked.path);
}
#endif

QString socket_path_for(const std::string& identifier, std::string& error) {
    const QString name = instance_name(identifier);
#ifdef _WIN32
    (void)error;
    return name;
#else
    // The socket's own mode (user only) guards it too.
    const QString folder = private_folder_for(identifier, error);
    return folder.isEmpty() ? QString() : folder + "/" + name + ".sock";
#endif
}

QString lock_path_for(const std::string& identifier, const QString& socket_path) {
#ifdef _WIN32
    // The socket is a named pipe; the lock goes to the user's own temporary folder.
    (void)socket_path;
    return QDir::tempPath() + "/" + instance_name(identifier) + ".lock";
#else
    (void)identifier;
    return socket_path + ".lock";
#endif
}

}  // namespace

SingleInstance::SingleInstance(const std::string& identifier, QObject* parent)
    : QObject(parent),
      path_(socket_path_for(identifier, place_error_)),
      lock_path_(lock_path_for(identifier, path_)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept_connection);
}

std::string SingleInstance::claim(const std::vector<std::string>& arguments, const std::filesystem::path& cwd,
                                  OnSecondStart on_second_start, bool& handed_over) {
    handed_over = false;
    if (!place_error_.empty()) return place_error_;
    // A running copy that goes away between our connecting and our message
    // leaves the place free: look again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QLocalSocket socket;
        {
            const platform::InstanceLock lock(native_path(lock_path_), platform::kInstanceLockWait);
            if (!lock.error().empty()) return "cannot check for a running copy: " + lock.error();
            socket.connectToServer(path_);
            if (!socket.waitForConnected(1000)) {
                // Nobody answered on the socket, so whatever is there is stale.
                QLocalServer::removeServer(path_);
                if (!server_.listen(path_))
                    return "cannot listen for later starts at " + path_.toStdString() + ": " +
                           server_.errorString().toStdString();
                on_second_start_ = std::move(on_second_start);
                return {};
            }
        }
        // Only a copy of this user's own gets the arguments. In a folder
        // private to the user no other user can listen, but the check costs
        // nothing and holds wherever the folder is.
        if (std::string foreign = foreign_listener(socket); !foreign.empty()) return foreign;
        // The running copy answers; the message needs no lock.
        switch (hand_over(socket, arguments, cwd)) {
            case HandOver::taken:
                handed_over = true;
                return {};
            case HandOver::gone:
                continue;
            case HandOver::no_window:
                return "the running copy at " + path_.toStdString() +
                       " took this start but has no window to show";
            case HandOver::no_answer:
                return "the running copy at " + path_.toStdString() +
                       " took this start but did not answer within " + std::to_string(kAnswerWait / 1000) +
                       " s (stopped, or held in a debugger?): no window comes";
        }
    }
    return "the running copy at " + path_.toStdString() + " accepts starts but does not take them";
}

std::string SingleInstance::foreign_listener(QLocalSocket& socket) const {
#ifdef _WIN32
    (void)socket;
    return {};
#else
    const std::optional<unsigned> peer = platform::peer_user_id(static_cast<int>(socket.socketDescriptor()));
    if (peer && *peer == platform::own_user_id()) return {};
    socket.abort();
    return platform::foreign_listener_text(path_.toStdString(), peer);
#endif
}

SingleInstance::HandOver SingleInstance::hand_over(QLocalSocket& socket,
                                                   const std::vector<std::string>& arguments,
                                                   const std::filesystem::path& cwd) {
    const std::string message = nlohmann::json{{"args", arguments}, {"cwd", cwd.string()}}.dump() + "\n";
    socket.write(message.data(), static_cast<qint64>(message.size()));
    if (!socket.waitForBytesWritten(2000)) return HandOver::gone;
    // Wait for the running copy to confirm, so its window is on its way.
    QByteArray answer;
    QDeadlineTimer deadline(kAnswerWait);
    while (!answer.contains('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
        answer += socket.readAll();
    }
    // Hung up without a word: the copy ended meanwhile, and the place may be free.
    const bool hung_up = socket.state() != QLocalSocket::ConnectedState;
    socket.disconnectFromServer();
    if (answer.startsWith(kShownAnswer)) return HandOver::taken;
    if (answer.startsWith(kNoWindowAnswer)) return HandOver::no_window;
    return answer.isEmpty() && hung_up ? HandOver::gone : HandOver::no_answer;
}

void SingleInstance::close() {
    // Closing a listening server removes its socket file; a server that
    // stopped listening earlier (a restart) leaves the new copy's alone.
    if (server_.isListening()) server_.close();
}

bool SingleInstance::peer_is_own(QLocalSocket& socket) const {
#ifdef _WIN32
    (void)socket;
    return true;
#else
    const std::optional<unsigned> peer = platform::peer_user_id(static_cast<int>(socket.socketDescriptor()));
    if (peer && *peer == platform::own_user_id()) return true;
    write_error_line("a start of " +
                     (peer ? "user id " + std::to_string(*peer) : std::string("an unknown user")) +
                     " connected at " + path_.toStdString() + ": it was dropped, not heard");
    return false;
#endif
}

void SingleInstance::accept_connection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Only a start of this user's own is heard. In a folder private to
        // the user no other user can connect, but the check holds wherever
        // the socket is.
        if (!peer_is_own(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64 * 1024) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(64 * 1024);
            std::vector<std::string> args;
            std::filesystem::path cwd;
            auto message =
                nlohmann::json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
            if (message.is_object()) {
                if (auto a = message.find("args"); a != message.end() && a->is_array())
                    for (const auto& v : *a)
                        if (v.is_string()) args.push_back(v.get<std::string>());
                if (auto c = message.find("cwd"); c != message.end() && c->is_string())
                    cwd = c->get<std::string>();
            }
            const bool shown = on_second_start_ && on_second_start_(args, cwd);
            socket->write(shown ? kShownAnswer : kNoWindowAnswer);
            socket->flush();
        });
    }
}

std::string check_single_instance(const std::string& identifier, bool& copy_runs) {
    copy_runs = false;
#ifdef _WIN32
    (void)identifier;
    return {};
#else
    std::string error;
    const QString path = socket_path_for(identifier, error);
    if (path.isEmpty()) return error;
    // As the claim looks, under the lock: not while another start swaps a
    // stale socket for its own.
    const platform::InstanceLock lock(native_path(lock_path_for(identifier, path)),
                                      platform::kInstanceLockWait);
    if (!lock.error().empty()) return "cannot check for a running copy: " + lock.error();
    const platform::Listener listener = platform::listener_at(native_path(path));
    if (!listener.answers) return {};
    if (listener.user && *listener.user == platform::own_user_id()) {
        copy_runs = true;
        return {};
    }
    return platform::foreign_listener_text(path.toStdString(), listener.user);
#endif
}

}  // namespace wempo
