#include "shell/qt/updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "release/release_settings.h"
#include "updater/download_file.h"
#include "updater/download_writer.h"
#include "updater/install_tree.h"
#include "updater/installer_command.h"
#include "updater/minisign.h"
#include "updater/signed_release.h"
#include "updater/version.h"

namespace wempo {
namespace {

constexpr int kCheckStallMs = 15000;
constexpr int kCheckDeadlineMs = 30000;
constexpr int kDownloadStallMs = 30000;
constexpr int kDownloadDeadlineMs = 30 * 60 * 1000;
constexpr qint64 kMaxArtifactBytes = 512LL * 1024 * 1024;

// What one transfer has come to beyond the reply's own error.
struct Transfer {
    std::string error;
    qint64 length = -1;  // announced, when known
    qint64 received = 0;
    bool started = false;
    qint64 unreported = 0;  // received since the last progress report
    QElapsedTimer since_report;
};

// A large download arrives in tens of thousands of pieces; one report per
// piece would keep the page busy with them and slow its answers.
constexpr qint64 kReportEveryMs = 50;

// What may wait for the disk: in the writer's queue, and in the reply while
// the writer is full.
constexpr std::size_t kWriteQueueBytes = 16 * 1024 * 1024;
constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;

QNetworkRequest request_for(const std::string& url, int stall_ms) {
    QNetworkRequest req(QUrl(QString::fromStdString(url)));
    req.setTransferTimeout(stall_ms);
    // Never from an http:// redirect, never a cached answer.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Wempo updater"));
    static const QList<QSslCertificate> extra_ca = QSslCertificate::fromData(release::update_extra_ca_pem());
    if (!extra_ca.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extra_ca);
        req.setSslConfiguration(tls);
    }
    return req;
}

// Ends the reply with `error` unless it has one already.
void stop(QNetworkReply* reply, Transfer& t, std::string error) {
    if (t.error.empty()) t.error = std::move(error);
    reply->abort();
}

void arm_deadline(QNetworkReply* reply, const std::shared_ptr<Transfer>& t, int ms, const char* what) {
    QTimer::singleShot(ms, reply, [reply, t, what] {
        if (!reply->isFinished()) stop(reply, *t, std::string("updater: ") + what + " took too long");
    });
}

// The reply's failure in words, or empty when it succeeded with status 200.
std::string reply_failure(QNetworkReply* reply, const Transfer& t) {
    if (!t.error.empty()) return t.error;
    if (reply->error() != QNetworkReply::NoError) return "updater: " + reply->errorString().toStdString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) return "updater: the server answered " + std::to_string(status);
    if (reply->url().scheme() != QLatin1String("https")) return "updater: not fetched over https";
    return {};
}

// Removing a file of hundreds of megabytes (the last close of a nameless
// one) waits for its pages still being written out; not on the window's
// thread.
void discard_now(updater::DownloadFile& file) {
    file.close();
    if (!file.path().empty()) {
        std::error_code ec;
        std::filesystem::remove(file.path(), ec);
    }
}

// Runs `work` on a thread of its own, or here when no thread can be had.
void in_background(const std::function<void()>& work) {
    try {
        std::thread(work).detach();
    } catch (const std::system_error&) {
        work();
    }
}

void discard_in_background(const std::shared_ptr<updater::DownloadFile>& file) {
    in_background([file] { discard_now(*file); });
}

std::string report_json(const char* event, nlohmann::json data = nullptr) {
    nlohmann::json r = {{"event", event}};
    if (!data.is_null()) r["data"] = std::move(data);
    return r.dump();
}

// Runs on the worker thread: nothing downloaded is run or unpacked before the
// signature has passed and named the offered release.
Updater::Verified verify_and_unpack(int fd, const updater::Release& release, const std::string& key,
                                    const updater::Version& current, const std::filesystem::path& root) {
    Updater::Verified v;
    const auto verified = updater::verify_descriptor(fd, release.signature, key);
    if (!verified.ok) {
        v.error = "updater: " + verified.error;
        return v;
    }
    const std::string wrong = updater::check_signed_release(verified.trusted_comment, release.version_text,
                                                            current, updater::current_platform());
    if (!wrong.empty()) {
        v.error = "updater: " + wrong;
        return v;
    }
    if (updater::platform_handover() == updater::Handover::SwapTree) {
        v.installed = updater::install_archive(fd, root);
        if (!v.installed.ok) v.error = "updater: " + v.installed.error;
    }
    return v;
}

}  // namespace

Updater::Updater(UpdaterSettings settings, std::string current_version, std::filesystem::path executable)
    : settings_(std::move(settings)),
      current_version_(std::move(current_version)),
#ifndef _WIN32
      target_(updater::find_install_target(executable)),
#endif
      current_(updater::parse_version(current_version_)) {
#ifdef _WIN32
    (void)executable;  // the installer knows where the program lives
#endif
}

Updater::~Updater() = default;

QNetworkAccessManager& Updater::net() {
    if (!net_) net_ = std::make_unique<QNetworkAccessManager>();
    return *net_;
}

void Updater::check(Done done) {
    if (settings_.endpoints.empty() || !updater::is_https_url(settings_.endpoints.front())) {
        done(false, "updater: no https:// endpoint is configured");
        return;
    }
    if (!current_) {
        done(false, "updater: the program's own version is not a semantic version");
        return;
    }
    const updater::Version current = *current_;
    QNetworkReply* reply = net().get(request_for(settings_.endpoints.front(), kCheckStallMs));
    auto t = std::make_shared<Transfer>();
    auto body = std::make_shared<QByteArray>();
    arm_deadline(reply, t, kCheckDeadlineMs, "the update check");
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, t, body] {
        body->append(reply->readAll());
        if (static_cast<std::size_t>(body->size()) > updater::kMaxManifestBytes)
            stop(reply, *t, "updater: the update manifest is too large");
    });
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, t, body, current, done] {
        reply->deleteLater();
        if (t->error.empty()) body->append(reply->readAll());
        const std::string failure = reply_failure(reply, *t);
        if (!failure.empty()) {
            done(false, failure);
            return;
        }
        const auto m = updater::read_manifest(
            std::string_view(body->constData(), static_cast<std::size_t>(body->size())),
            updater::current_platform(), current);
        if (!m.ok) {
            done(false, m.error);
            return;
        }
        if (!m.newer) {
            done(true, "null");
            return;
        }
        // The manifest is not signed; the signature's trusted comment is, and
        // must name this very release before it is offered.
        const std::string wrong =
            updater::check_release_signature(m.release.signature, settings_.public_key,
                                             m.release.version_text, current, updater::current_platform());
        if (!wrong.empty()) {
            done(false, "updater: " + wrong);
            return;
        }
        offer_ = m.release;
        done(true, nlohmann::json{{"version", m.release.version_text},
                                  {"current_version", current_version_},
                                  {"notes", m.release.notes},
                                  {"date", m.release.pub_date}}
                       .dump());
    });
}

void Updater::download_and_install(const std::string& offer_version, Report report, Done done) {
    if (installing_) {
        done(false, "updater: an update is already being installed");
        return;
    }
    if (stage_ != updater::UpdateStage::None) {
        done(false, "updater: an update is installed already; it runs once Wempo restarts");
        return;
    }
    // Only what this side's own check found is installed; the page merely names it.
    if (!offer_ || offer_->version_text != offer_version) {
        done(false, "updater: no such update offer; check for updates first");
        return;
    }
    // A check makes an offer only when the program's own version is one.
    const updater::Version current = *current_;
    const updater::Release release = *offer_;
#ifdef _WIN32
    const QString folder = QDir::tempPath();
    const QString suffix =
        release.url.size() >= 4 && release.url.compare(release.url.size() - 4, 4, ".msi") == 0
            ? QStringLiteral(".msi")
            : QStringLiteral(".exe");
    const std::filesystem::path root;
#else
    if (!target_.ok) {
        done(false, target_.error);
        return;
    }
    const std::filesystem::path root = target_.root;
    const QString folder = QString::fromStdString(root.parent_path().string());
    const QString suffix = QStringLiteral(".tar.gz");
#endif
    // Made here, then written, checked and unpacked on the writer's thread
    // through this one descriptor; each way out below lets it go there,
    // except an installer that runs from it.
    std::string error;
    std::shared_ptr<updater::DownloadFile> file = updater::DownloadFile::create(
        std::filesystem::path(folder.toStdU16String()), suffix.toStdString(), error);
    if (!file) {
        done(false, "updater: " + error);
        return;
    }
    // Queued onto this thread when the writer has room again after it was full.
    auto resume = std::make_shared<std::function<void()>>();
    auto writer = updater::DownloadWriter::start(
        file->descriptor(), kWriteQueueBytes,
        [this, resume] {
            QMetaObject::invokeMethod(
                this,
                [resume] {
                    if (*resume) (*resume)();
                },
                Qt::QueuedConnection);
        },
        error);
    if (!writer) {
        discard_in_background(file);
        done(false, "updater: " + error);
        return;
    }
    installing_ = true;
    QNetworkReply* reply = net().get(request_for(release.url, kDownloadStallMs));
    // While the writer is full nothing is read, and the reply stops taking
    // from the network once this much waits in it.
    reply->setReadBufferSize(kReadBufferBytes);
    auto t = std::make_shared<Transfer>();
    arm_deadline(reply, t, kDownloadDeadlineMs, "the download");
    auto send_started = [reply, t, report] {
        if (t->started) return;
        t->started = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) t->length = length.toLongLong();
        report(report_json("Started", t->length >= 0 ? nlohmann::json{{"contentLength", t->length}}
                                                     : nlohmann::json::object()));
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, t, send_started] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) return;  // a redirect: the next answer counts
        send_started();
        if (t->length > kMaxArtifactBytes) stop(reply, *t, "updater: the download is too large");
    });
    // Takes what the reply holds to the writer; false once the transfer has failed.
    auto take = [reply, t, writer, send_started] {
        if (!t->error.empty()) return false;
        auto fail = [&](const char* error) {
            stop(reply, *t, error);
            return false;
        };
        if (writer->failed()) return fail("updater: cannot write the download (is the disk full?)");
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty()) return true;
        send_started();
        t->received += chunk.size();
        if (t->received > kMaxArtifactBytes) return fail("updater: the download is too large");
        if (t->length >= 0 && t->received > t->length)
            return fail("updater: the server sent more than it announced");
        writer->push(std::string(chunk.constData(), static_cast<std::size_t>(chunk.size())));
        t->unreported += chunk.size();
        return true;
    };
    *resume = [t, writer, report, take] {
        if (writer->full() || !take()) return;  // a full writer says when it has room
        if (t->unreported == 0) return;
        if (t->since_report.isValid() && t->since_report.elapsed() < kReportEveryMs) return;
        t->since_report.start();
        report(report_json("Progress", {{"chunkLength", t->unreported}}));
        t->unreported = 0;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [resume] { (*resume)(); });
    QObject::connect(reply, &QNetworkReply::finished, this, [=, this] {
        *resume = nullptr;  // it holds the writer, which holds it
        reply->deleteLater();
        // What is left in the reply is at most its read buffer, whether or not
        // the writer is full.
        take();
        std::string failure = reply_failure(reply, *t);
        if (failure.empty() && t->length >= 0 && t->received != t->length)
            failure = "updater: the download ended early";
        if (!failure.empty()) {
            installing_ = false;
            writer->close(true, [file](const std::string&) { discard_now(*file); });
            done(false, failure);
            return;
        }
        if (t->unreported > 0) report(report_json("Progress", {{"chunkLength", t->unreported}}));
        report(report_json("Finished"));
        after_verify_ = [this, file, release, suffix, root, done](const Verified& v) {
            installing_ = false;
            if (!v.error.empty()) {
                done(false, v.error);
                return;
            }
            const updater::Handover handover = updater::platform_handover();
            if (handover == updater::Handover::RunInstaller) {
                const updater::InstallerCommand command = updater::installer_command(
                    QDir::toNativeSeparators(QString::fromStdU16String(file->path().u16string()))
                        .toStdString(),
                    suffix == QStringLiteral(".msi"), settings_.windows_install_mode);
                QStringList args;
                for (const auto& arg : command.arguments) args << QString::fromStdString(arg);
                if (!QProcess::startDetached(QString::fromStdString(command.program), args)) {
                    discard_in_background(file);
                    done(false, "updater: the installer did not start");
                    return;
                }
            } else {
                installed_ = Installed{v.installed.executable, root, v.installed.kept};
                installed_release_ = release;
            }
            const updater::AfterHandover after = updater::after_handover(handover);
            stage_ = after.stage;
            offer_.reset();
            done(true, "null");
            // The installer replaces the running program: it must not be in the way.
            if (after.end_program) QCoreApplication::exit(0);
        };
        // The updater lives as long as the program. The writer's thread goes on
        // to verify and unpack once the last byte is in the file.
        writer->close(false, [this, file, release, key = settings_.public_key, current,
                              root](const std::string& error) {
            Verified v;
            if (!error.empty())
                v.error = "updater: " + error;
            else
                v = verify_and_unpack(file->descriptor(), release, key, current, root);
            // An installer runs from the file, closed; an archive is done with
            // once unpacked.
            if (!v.error.empty() || updater::platform_handover() != updater::Handover::RunInstaller)
                discard_now(*file);
            else
                file->close();
            QMetaObject::invokeMethod(
                this,
                [this, v] {
                    auto after = std::move(after_verify_);
                    after_verify_ = nullptr;
                    if (after) after(v);
                },
                Qt::QueuedConnection);
        });
    });
}

std::string Updater::undo_install(const std::string& why) {
    if (!installed_) return why;
    std::string error;
    const updater::Restore r = updater::restore_kept_tree(installed_->kept, installed_->root, error);
    installed_.reset();
    stage_ = updater::UpdateStage::None;
    if (r == updater::Restore::Failed)
        return why + ", and the previous version could not be put back: " + error;
    // The same offer can be tried again.
    offer_ = installed_release_;
    return why + "; the previous version is back in place";
}

void Updater::remove_leftovers() {
#ifndef _WIN32
    if (target_.ok) updater::remove_leftovers(target_.root);
#endif
}

void Updater::confirm_started() {
#ifndef _WIN32
    if (!target_.ok) return;
    // The claims and the marker are quick renames and flushes, made here;
    // the removal may take a while.
    const auto claimed = updater::confirm_tree(target_.root);
    if (!claimed.empty()) in_background([claimed] { updater::remove_trees(claimed); });
#endif
}

}  // namespace wempo
