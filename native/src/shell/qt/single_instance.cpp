#include "shell/qt/single_instance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <nlohmann/json.hpp>

#include "platform/instance_lock.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace wempo {
namespace {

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

QString socket_path_for(const std::string& identifier) {
    const QString name = instance_name(identifier);
#ifdef _WIN32
    return name;
#else
    // The user's runtime folder is private to the user; the socket's own
    // mode (user only) guards it wherever that folder is.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + "/" + name + ".sock";
#endif
}

QString lock_path_for(const std::string& identifier) {
#ifdef _WIN32
    // The socket is a named pipe; the lock goes to the user's own temporary folder.
    return QDir::tempPath() + "/" + instance_name(identifier) + ".lock";
#else
    return socket_path_for(identifier) + ".lock";
#endif
}

std::filesystem::path native_path(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

}  // namespace

SingleInstance::SingleInstance(const std::string& identifier, QObject* parent)
    : QObject(parent), path_(socket_path_for(identifier)), lock_path_(lock_path_for(identifier)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept_connection);
}

std::string SingleInstance::claim(const std::vector<std::string>& arguments, const std::filesystem::path& cwd,
                                  OnSecondStart on_second_start, bool& handed_over) {
    handed_over = false;
    // A running copy that goes away between our connecting and our message
    // leaves the place free: look again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QLocalSocket socket;
        {
            const platform::InstanceLock lock(native_path(lock_path_));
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
        // The running copy answers; the message needs no lock.
        if (hand_over(socket, arguments, cwd)) {
            handed_over = true;
            return {};
        }
    }
    return "the running copy at " + path_.toStdString() + " accepts starts but does not take them";
}

bool SingleInstance::hand_over(QLocalSocket& socket, const std::vector<std::string>& arguments,
                               const std::filesystem::path& cwd) {
    const std::string message = nlohmann::json{{"args", arguments}, {"cwd", cwd.string()}}.dump() + "\n";
    socket.write(message.data(), static_cast<qint64>(message.size()));
    if (!socket.waitForBytesWritten(2000)) return false;
    // Wait for the running copy to confirm, so its window is on its way.
    socket.waitForReadyRead(3000);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::close() { server_.close(); }

void SingleInstance::accept_connection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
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
            socket->write("ok\n");
            socket->flush();
            if (on_second_start_) on_second_start_(args, cwd);
        });
    }
}

}  // namespace wempo
