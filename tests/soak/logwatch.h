#pragma once

#include "tests/support/logtail.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace soak {

/// What a log line reports.
enum class LineKind {
    UdpListening,
    TcpListening,
    Connected,
    ConnectFailed,
    BindFailed,
    SocketFailed,
    CloseFailed,
    RecvError,
    SocketError,
    Disconnect,
    Connection,
    AcceptFailed,
    SentTo,
    SendtoFailed,
    SendFail,
    BytesTo,
    InvalidAddress,
    NotAnInteger,
    SettingFailed,
    Unknown,
};

struct LogLine {
    LineKind kind = LineKind::Unknown;
    /// The error code of a failure line.
    int code = 0;
    /// The address or text the line names.
    QString text;
    QString line;
};

/// Reads the activity log as it grows and classifies each line by the format it was made from,
/// keeping counts and the first line that no format of the program makes or that reports a
/// failure nothing in the soak can cause.
class LogWatch final {
public:
    explicit LogWatch(const QPlainTextEdit* log);

    /// The lines added since the last look.
    std::vector<LogLine> read();

    int count(LineKind kind) const;
    /// Failure lines of one kind with one code.
    int count(LineKind kind, int code) const;
    /// Transmit presses answered (each press ends in one of these lines).
    int sendAnswers() const;
    /// Connect presses answered.
    int connectAnswers() const;
    /// Datagrams reported sent to an address.
    int sentTo(const QString& address) const;
    const std::optional<std::string>& fault() const { return fault_; }
    std::uint64_t linesRead() const { return linesRead_; }

private:
    static LogLine classify(const QString& line);
    static bool expected(const LogLine& line);

    LogTail tail_;
    std::map<LineKind, int> counts_;
    std::map<std::pair<LineKind, int>, int> codeCounts_;
    std::map<QString, int> sentTo_;
    std::optional<std::string> fault_;
    std::uint64_t linesRead_ = 0;
};

} // namespace soak
