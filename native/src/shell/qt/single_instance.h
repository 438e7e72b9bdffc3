#pragma once
// One running copy per user: the first copy listens on a local socket that
// only its user can reach; a later copy hands over its arguments and working
// folder and ends.
#include <QLocalServer>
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
    using OnSecondStart = std::function<void(const std::vector<std::string>&, const std::filesystem::path&)>;

    SingleInstance(const std::string& identifier, QObject* parent);

    // True when a running copy took the arguments: this copy should end.
    bool hand_over_to_running(const std::vector<std::string>& arguments, const std::filesystem::path& cwd);
    // Removes a socket left by a crashed copy and listens. False when it cannot.
    bool listen(OnSecondStart on_second_start);
    void close();
    const QString& socket_path() const { return path_; }

private:
    void accept_connection();

    QString path_;
    QLocalServer server_;
    OnSecondStart on_second_start_;
};

}  // namespace wempo
