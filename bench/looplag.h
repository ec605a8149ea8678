#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <vector>

/// How late the UI thread's event loop runs a 5 ms timer: each firing's lateness is the time since
/// the previous one beyond the interval.
class LoopLag final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kInterval{5};

    explicit LoopLag(QObject* parent = nullptr);

    void start();
    void stop();
    /// The `fraction` quantile (0.5, 0.99) of the latenesses recorded, in milliseconds; 0 when none.
    double quantileMs(double fraction) const;

private:
    void fired();

    QTimer timer_;
    std::chrono::steady_clock::time_point previous_;
    std::vector<double> latenessMs_;
};
