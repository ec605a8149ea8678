/*
 * Tests that output posted from other threads through the engine's output queue reaches the window
 * whole and in order. Log lines go as callbacks through post, and display text goes through
 * append. Six workers each post 400 log lines and their first 40 appends, and the test gathers the
 * log until all 2400 lines have arrived. A second test shows workers that keep posting after the
 * window has closed still finish and join.
 */
#include "tests/support/testwindow.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Few enough appends, one line each, that the display's trim leaves them all.
constexpr int kAppendsPerWorker = 40;

/// Workers' outputs reach the window through the engine's output queue only.
void postFromWorker(net::Engine& engine, int worker, int count)
{
    for (int item = 0; item < count; ++item) {
        const std::string tag = std::to_string(worker) + "." + std::to_string(item);
        // tag is captured by value because the callback runs later, on the window's side, after
        // this loop has moved on.
        engine.output->post([tag](net::Console& console) { console.logLine("line " + tag); });
        if (item < kAppendsPerWorker)
            engine.output->append("<" + tag + ">\n");
    }
}

} // namespace

class WorkerPathTest final : public QObject {
    Q_OBJECT

private slots:
    void manyWorkersReachTheWindowWholeAndInOrder()
    {
        constexpr int kWorkers = 6;
        constexpr int kItems = 400;
        TestWindow window;
        LogTail tail(window->WinsockMemo);
        QStringList logged;
        std::vector<std::thread> workers;
        for (int worker = 0; worker < kWorkers; ++worker)
            workers.emplace_back([&, worker] { postFromWorker(*window->engine(), worker, kItems); });
        // Each poll adds the log's new lines to logged until 6 × 400 = 2400 have arrived.
        QVERIFY(waitUntil([&] { return (logged += tail.next()).size() == kWorkers * kItems; }, 20000));
        for (std::thread& worker : workers)
            worker.join();

        std::vector<int> lastLine(kWorkers, -1);
        for (const QString& line : logged) {
            const QStringList parts = line.mid(5).split(QLatin1Char('.'));
            QVERIFY2(line.startsWith(QLatin1String("line ")) && parts.size() == 2, qPrintable(line));
            const int worker = parts[0].toInt();
            QCOMPARE(parts[1].toInt(), lastLine[worker] + 1);
            lastLine[worker] = parts[1].toInt();
        }

        // The display holds every append whole, each worker's in its order.
        const QString shown = QString::fromStdString(window->displayText());
        std::vector<qsizetype> lastAt(kWorkers, -1);
        for (int worker = 0; worker < kWorkers; ++worker) {
            for (int item = 0; item < kAppendsPerWorker; ++item) {
                // The closing '>' keeps "<1.1>" from matching inside "<1.10>", so indexOf finds
                // the right append.
                const qsizetype at = shown.indexOf(QStringLiteral("<%1.%2>").arg(worker).arg(item));
                QVERIFY(at > lastAt[worker]);
                lastAt[worker] = at;
            }
        }
    }

    void workersGoOnHarmlesslyAfterTheWindowCloses()
    {
        std::atomic<bool> stop{false};
        std::vector<std::thread> workers;
        // Held outside the block so the workers' copies keep the engine alive after the window is
        // destroyed.
        std::shared_ptr<net::Engine> engine;
        {
            TestWindow window;
            engine = window->engine();
            for (int worker = 0; worker < 4; ++worker) {
                workers.emplace_back([engine, &stop, worker] {
                    while (!stop)
                        postFromWorker(*engine, worker, 50);
                });
            }
            QTest::qWait(50);
            window->close();
        }
        // The window is gone; the workers keep posting into a closed queue without blocking.
        QTest::qWait(50);
        stop = true;
        for (std::thread& worker : workers)
            worker.join();
    }
};

QTEST_MAIN(WorkerPathTest)
#include "tst_workerpath.moc"
