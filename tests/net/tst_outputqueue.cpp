/*
 * Tests net::OutputQueue, which worker threads feed through post and append while one thread
 * drains it into a net::Console. The Drainer stands in for the UI thread: the wake callback the
 * queue is built with counts requests and signals a condition variable, and run drains after each
 * signal or every 20 ms until a stop condition holds. The cases check that each worker's order
 * survives in both lines and appends, that a full backlog blocks workers until drained, that a
 * drain stops at its time budget and asks to be woken again, and that close drops pending work and
 * frees blocked workers.
 */
#include "net/outputqueue.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

/// Records what reaches the window; only lines and appends matter here.
class RecordingConsole final : public net::Console {
public:
    void logLine(const std::string& line) override { lines.push_back(line); }
    void appendToDisplay(const std::string& text) override { appends.push_back(text); }
    // The other notifications are ignored by these tests.
    void refused(const std::string&) override {}
    void socketCreated() override {}
    void awaitingFirstClient() override {}
    void connected(const std::string&, const std::string&) override {}
    void connectionEnded(const std::string&) override {}
    void clientJoined(const std::string&) override {}
    void clientLeft(int, int, bool, const std::string&) override {}

    std::vector<std::string> lines;
    std::vector<std::string> appends;
};

/// Plays the UI thread: drains whenever the queue asks for it.
class Drainer {
public:
    // Each call of the returned callback counts one wake and one outstanding request, and keeps
    // the highest outstanding count seen, which the first test expects to be 1.
    std::function<void()> wake()
    {
        return [this] {
            {
                std::lock_guard guard(lock_);
                ++wakes_;
                ++outstanding_;
                maxOutstanding_ = std::max(maxOutstanding_, outstanding_);
            }
            woken_.notify_one();
        };
    }

    /// Drains until `done` holds.
    void run(net::OutputQueue& queue, net::Console& console, const std::function<bool()>& done)
    {
        while (!done()) {
            std::unique_lock guard(lock_);
            // Waits at most 20 ms so done is rechecked even when no wake comes; the predicate
            // keeps a spurious wakeup from ending the wait early.
            woken_.wait_for(guard, std::chrono::milliseconds(20), [this] { return wakes_ > 0; });
            wakes_ = 0;
            // Zeroed before draining, so a wake raised during the drain counts as a new request
            // and not a second outstanding one.
            outstanding_ = 0;
            // Unlocked before draining so workers, and the queue asking to be woken again, can
            // take the lock in wake while the drain runs.
            guard.unlock();
            queue.drain(console);
        }
    }

    int maxOutstanding() const { return maxOutstanding_; }

private:
    std::mutex lock_;
    std::condition_variable woken_;
    int wakes_ = 0;
    int outstanding_ = 0;
    int maxOutstanding_ = 0;
};

} // namespace

class OutputQueueTest final : public QObject {
    Q_OBJECT

private slots:
    void keepsEachWorkersOrderAndEachLineWhole()
    {
        constexpr int kThreads = 8;
        constexpr int kLines = 2000;
        Drainer drainer;
        // Room for 64 items, so eight workers posting 2000 each must often wait for the drainer.
        net::OutputQueue queue(drainer.wake(), 64);
        RecordingConsole console;
        std::atomic<int> finished{0};
        std::vector<std::thread> workers;
        for (int worker = 0; worker < kThreads; ++worker) {
            workers.emplace_back([&, worker] {
                for (int line = 0; line < kLines; ++line) {
                    // Each text is WORKER:LINE followed by 40 x's, so its order and wholeness can
                    // be read back.
                    const std::string text = std::to_string(worker) + ":" + std::to_string(line) + std::string(40, 'x');
                    // Even lines go through post as a logged line, odd ones through append, so
                    // both paths are exercised.
                    if (line % 2 == 0)
                        queue.post([text](net::Console& c) { c.logLine(text); });
                    else
                        queue.append(text);
                }
                ++finished;
            });
        }
        drainer.run(queue, console, [&] {
            // Stops only when every worker is done and all 8 × 2000 = 16000 items have reached the
            // console.
            return finished == kThreads && console.lines.size() + console.appends.size() == std::size_t(kThreads * kLines);
        });
        for (std::thread& worker : workers)
            worker.join();

        // Lines and appends each keep every worker's order; check both.
        for (const auto* outputs : {&console.lines, &console.appends}) {
            std::vector<int> expected(kThreads, -1);
            for (const std::string& text : *outputs) {
                const auto colon = text.find(':');
                const int worker = std::stoi(text.substr(0, colon));
                const int line = std::stoi(text.substr(colon + 1));
                QVERIFY(line > expected[worker]);
                expected[worker] = line;
                // The length must be exactly the prefix plus 40, so a text cut short or joined
                // with another fails.
                QCOMPARE(text.size(), text.substr(0, colon + 1).size() + std::to_string(line).size() + 40);
            }
        }
        // Never more than one request to drain outstanding, however many workers post.
        QCOMPARE(drainer.maxOutstanding(), 1);
    }

    void fullBacklogMakesWorkersWait()
    {
        std::atomic<int> wakes{0};
        // Room for 4 items and nothing draining, so the fifth append blocks.
        net::OutputQueue queue([&] { ++wakes; }, 4);
        std::atomic<int> posted{0};
        std::thread worker([&] {
            for (int item = 0; item < 10; ++item) {
                queue.append("x");
                ++posted;
            }
        });
        QTRY_COMPARE(posted.load(), 4);
        QTest::qWait(50);
        // Still 4 after 50 ms, showing the worker is blocked and not merely slow.
        QCOMPARE(posted.load(), 4);
        RecordingConsole console;
        // The comma operator makes every retry drain first and then check, freeing room for the
        // blocked appends.
        QTRY_VERIFY_WITH_TIMEOUT((queue.drain(console), posted.load() == 10), 5000);
        worker.join();
        // One more drain takes whatever was appended after the last one.
        queue.drain(console);
        QCOMPARE(console.appends.size(), std::size_t(10));
    }

    void drainKeepsToItsBudgetAndOrder()
    {
        int wakes = 0;
        // Room for 100, more than the 21 items posted, so nothing blocks.
        net::OutputQueue queue([&] { ++wakes; }, 100);
        RecordingConsole console;
        std::vector<int> ran;
        // Costly steps, as appends that wrap into many lines are: a whole batch of them must not
        // hold the UI thread past the budget.
        for (int step = 0; step < 20; ++step)
            queue.post([&ran, step](net::Console&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
                ran.push_back(step);
            });
        queue.post([](net::Console& c) { c.logLine("last"); });

        // With a 10 ms budget and 4 ms steps, the drain runs some steps but stops well before all
        // 20, which would take about 80 ms.
        queue.drain(console, std::chrono::milliseconds(10));
        QVERIFY(!ran.empty() && ran.size() < 20u);
        QCOMPARE(wakes, 2); // the first post, and the drain asking to go on
        // The logged line was posted after the 20 steps, so once it appears every step has run.
        while (console.lines.empty())
            queue.drain(console, std::chrono::milliseconds(10));
        QCOMPARE(ran.size(), 20u);
        // Steps ran in the order they were posted, across several drains.
        for (int step = 0; step < 20; ++step)
            QCOMPARE(ran[std::size_t(step)], step);
    }

    void nothingRunsOnceClosedAndWaitersGoOn()
    {
        // Room for 2, which the post and append just below fill.
        net::OutputQueue queue([] {}, 2);
        std::atomic<bool> ran{false};
        queue.post([&](net::Console&) { ran = true; });
        queue.append("a");
        std::atomic<bool> done{false};
        std::thread worker([&] {
            // Blocks, since the queue is already full.
            queue.append("waits for room");
            queue.post([&](net::Console&) { ran = true; });
            done = true;
        });
        QTest::qWait(20);
        QVERIFY(!done);
        // Closing must free the blocked append and let the post after it return without waiting.
        queue.close();
        QTRY_VERIFY(done.load());
        worker.join();
        RecordingConsole console;
        queue.drain(console);
        // Neither the queued post nor the one made after close runs, and no append reaches the
        // console.
        QVERIFY(!ran);
        QVERIFY(console.appends.empty());
    }
};

QTEST_APPLESS_MAIN(OutputQueueTest)
#include "tst_outputqueue.moc"
