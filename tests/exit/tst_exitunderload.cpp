#include "tests/peers/peers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// The real program closed through File, Exit, again and again, while its workers are blocked in
// the socket calls or data floods in: every time it must end at once with status 0, and under a
// sanitizer build with no report.
namespace {

using namespace std::chrono_literals;

constexpr int kRunsPerCase = 17;
constexpr int kPromptlyMs = 3000;

/// Runs `send` from a thread of its own until stopped; it returns false once its peer is gone.
class Sender {
public:
    explicit Sender(std::function<bool()> send)
        : thread_([this, send = std::move(send)] {
            while (!stop_ && send())
                std::this_thread::sleep_for(100us);
        })
    {
    }
    ~Sender()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool sendAll(const peers::Socket& socket, const char* bytes)
{
    return ::send(socket.fd(), bytes, std::strlen(bytes), MSG_NOSIGNAL) > 0;
}

/// The program under test, with what it has logged so far.
class Probe {
public:
    Probe(const QString& mode, std::uint16_t port)
    {
        process_.start(QStringLiteral(EXIT_PROBE), {mode, QString::number(port)});
    }
    ~Probe()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    /// Waits until the program has logged `count` lines that start with `prefix`.
    bool waitForLog(const QString& prefix, int count = 1, int timeoutMs = 20000)
    {
        QElapsedTimer waiting;
        waiting.start();
        while (log_.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix))).size() < count) {
            if (waiting.elapsed() > timeoutMs || (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning))
                return false;
            while (process_.canReadLine())
                log_.append(QString::fromLatin1(process_.readLine()).trimmed());
        }
        return true;
    }

    /// Asks for File, Exit; the time it took to end, or -1 when it did not end in time.
    qint64 close()
    {
        QElapsedTimer closing;
        closing.start();
        process_.write("close\n");
        if (!process_.waitForFinished(kPromptlyMs))
            return -1;
        return closing.elapsed();
    }

    QString report() const
    {
        return QStringLiteral("status %1, exit %2, log: %3\nstderr: %4")
            .arg(process_.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal") : QStringLiteral("crashed"))
            .arg(process_.exitCode())
            .arg(log_.join(QLatin1Char('|')))
            .arg(QString::fromLocal8Bit(const_cast<QProcess&>(process_).readAllStandardError()));
    }
    bool exitedCleanly() const { return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0; }

private:
    QProcess process_;
    QStringList log_;
};

} // namespace

class ExitUnderLoadTest final : public QObject {
    Q_OBJECT

private slots:
    void closes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("flooded");
        QTest::newRow("UDP, receive blocked") << "udp" << false;
        QTest::newRow("UDP, flooded") << "udp" << true;
        QTest::newRow("server, 15 clients idle and one waiting") << "server" << false;
        QTest::newRow("server, 15 clients flooding") << "server" << true;
        QTest::newRow("client, receive blocked") << "client" << false;
        QTest::newRow("client, flooded") << "client" << true;
    }

    void closes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, flooded);
        qint64 slowest = 0;
        for (int run = 0; run < kRunsPerCase; ++run) {
            peers::TcpServer server;
            const std::uint16_t port = mode == QLatin1String("udp") ? peers::freePort(SOCK_DGRAM)
                : mode == QLatin1String("server")                   ? peers::freePort(SOCK_STREAM)
                                                                    : server.port();
            std::vector<std::unique_ptr<peers::TcpClient>> clients;
            peers::Socket accepted;
            peers::UdpPeer datagrams;
            std::vector<std::unique_ptr<Sender>> senders;
            // Last, so that it goes first: a sender blocked on a program that stopped reading is
            // freed when the program is killed.
            Probe probe(mode, port);

            if (mode == QLatin1String("udp")) {
                QVERIFY2(probe.waitForLog(QStringLiteral("Listening for incoming UDP data...")), qPrintable(probe.report()));
                if (flooded)
                    senders.push_back(std::make_unique<Sender>([&] { datagrams.sendTo(port, "flood\r\n"); return true; }));
            } else if (mode == QLatin1String("server")) {
                QVERIFY2(probe.waitForLog(QStringLiteral("Listening for incoming TCP connection...")), qPrintable(probe.report()));
                for (int client = 0; client < 16; ++client)
                    clients.push_back(std::make_unique<peers::TcpClient>(port));
                QVERIFY2(probe.waitForLog(QStringLiteral("Connection from: 127.0.0.1"), 15), qPrintable(probe.report()));
                if (flooded) {
                    for (int client = 0; client < 15; ++client)
                        senders.push_back(std::make_unique<Sender>([&, client] {
                            clients[client]->send("flood\r\n");
                            return true;
                        }));
                }
            } else {
                QVERIFY2(probe.waitForLog(QStringLiteral("connection successful to 127.0.0.1")), qPrintable(probe.report()));
                accepted = server.accept();
                QVERIFY(accepted.fd() >= 0);
                if (flooded)
                    senders.push_back(std::make_unique<Sender>([&] { return sendAll(accepted, "flood\r\n"); }));
            }
            QTest::qWait(20);

            const qint64 took = probe.close();
            QVERIFY2(took >= 0, qPrintable(QStringLiteral("run %1 still running %2 ms after Exit; %3")
                                               .arg(run).arg(kPromptlyMs).arg(probe.report())));
            QVERIFY2(probe.exitedCleanly(), qPrintable(QStringLiteral("run %1: %2").arg(run).arg(probe.report())));
            slowest = std::max(slowest, took);
            senders.clear();
        }
        qInfo("%d runs, each ended within %lld ms of File, Exit", kRunsPerCase, slowest);
    }
};

QTEST_MAIN(ExitUnderLoadTest)
#include "tst_exitunderload.moc"
