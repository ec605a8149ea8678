#include "tests/soak/logwatch.h"

#include <QRegularExpression>

#include <array>
#include <set>
#include <utility>

namespace soak {

namespace {

struct Format {
    LineKind kind;
    QRegularExpression pattern;
};

/// Every line the program logs after start-up, by its format; the one capture is the code or text.
const std::array<Format, 19>& formats()
{
    static const std::array<Format, 19> all{{
        {LineKind::UdpListening, QRegularExpression(QStringLiteral("^Listening for incoming UDP data\\.\\.\\.()$"))},
        {LineKind::TcpListening, QRegularExpression(QStringLiteral("^Listening for incoming TCP connection\\.\\.\\.()$"))},
        {LineKind::Connected, QRegularExpression(QStringLiteral("^connection successful to (.*)$"))},
        {LineKind::ConnectFailed, QRegularExpression(QStringLiteral("^connect failed: (\\d+)$"))},
        {LineKind::BindFailed, QRegularExpression(QStringLiteral("^bind failed: (\\d+)$"))},
        {LineKind::SocketFailed, QRegularExpression(QStringLiteral("^Socket Failed\\.()$"))},
        {LineKind::CloseFailed, QRegularExpression(QStringLiteral("^Socket close failed (\\d+)\r$"))},
        {LineKind::RecvError, QRegularExpression(QStringLiteral("^Recv Error Winsock Error:(\\d+)$"))},
        {LineKind::SocketError, QRegularExpression(QStringLiteral("^Socket Error Winsock Error:(\\d+)$"))},
        {LineKind::Disconnect, QRegularExpression(QStringLiteral("^Disconnect from: (.*)$"))},
        {LineKind::Connection, QRegularExpression(QStringLiteral("^Connection from: (.*)$"))},
        {LineKind::AcceptFailed, QRegularExpression(QStringLiteral("^accept failed: (\\d+)$"))},
        {LineKind::SentTo, QRegularExpression(QStringLiteral("^Sent to (.*)\r$"))},
        {LineKind::SendtoFailed, QRegularExpression(QStringLiteral("^sendto failed: (\\d+)\r$"))},
        {LineKind::SendFail, QRegularExpression(QStringLiteral("^send fail: (\\d+)\r$"))},
        {LineKind::BytesTo, QRegularExpression(QStringLiteral("^\\d+ bytes to (.*)\r$"))},
        {LineKind::InvalidAddress, QRegularExpression(QStringLiteral("^Invalid IP address: (.*)\r$"))},
        {LineKind::NotAnInteger, QRegularExpression(QStringLiteral("^'(.*)' is not a valid integer value$"))},
        {LineKind::SettingFailed, QRegularExpression(QStringLiteral("^socket setting failed (\\d+) $"))},
    }};
    return all;
}

/// The error codes each failure line may carry in the soak: what the peers and the operator's
/// steps can cause (Linux errno numbers).
const std::map<LineKind, std::set<int>>& allowedCodes()
{
    static const std::map<LineKind, std::set<int>> codes{
        // Refused; given up by a later press or a mode change; a pending connect timed out.
        {LineKind::ConnectFailed, {111, 125, 110}},
        // The port is taken (a second Bind on it).
        {LineKind::BindFailed, {98}},
        // A datagram longer than the receive area.
        {LineKind::RecvError, {90}},
        // A reset by the peer; a Disconnect closing the socket under the receive (or before it
        // began); a datagram too long for the stream loop that went on with the UDP socket.
        {LineKind::SocketError, {104, 4, 9, 90}},
        // Not connected (a connect pending); the peer gone; no connection in the chosen slot;
        // MainSocket a UDP socket with no destination; a press given up by a mode change, or
        // refused by a full queue of presses.
        {LineKind::SendFail, {107, 104, 32, 9, 4, 89, 125, 105}},
        // No broadcast permission; no route for a broadcast; no socket; MainSocket a TCP socket;
        // given up, or refused, as above.
        {LineKind::SendtoFailed, {13, 101, 9, 32, 107, 22, 125, 105}},
        // No socket yet, or a closed one.
        {LineKind::SettingFailed, {9}},
    };
    return codes;
}

} // namespace

LogWatch::LogWatch(const QPlainTextEdit* log)
    : tail_(log)
{
}

LogLine LogWatch::classify(const QString& line)
{
    for (const Format& format : formats()) {
        const QRegularExpressionMatch match = format.pattern.match(line);
        if (match.hasMatch())
            return LogLine{format.kind, match.captured(1).toInt(), match.captured(1), line};
    }
    return LogLine{LineKind::Unknown, 0, QString(), line};
}

bool LogWatch::expected(const LogLine& line)
{
    switch (line.kind) {
    case LineKind::Unknown:
    case LineKind::SocketFailed:
    case LineKind::CloseFailed:
    case LineKind::AcceptFailed:
        return false;
    default:
        break;
    }
    const auto codes = allowedCodes().find(line.kind);
    return codes == allowedCodes().end() || codes->second.count(line.code) > 0;
}

std::vector<LogLine> LogWatch::read()
{
    std::vector<LogLine> lines;
    for (const QString& text : tail_.next()) {
        LogLine line = classify(text);
        ++linesRead_;
        ++counts_[line.kind];
        ++codeCounts_[{line.kind, line.code}];
        if (line.kind == LineKind::SentTo)
            ++sentTo_[line.text];
        if (!expected(line) && !fault_)
            fault_ = "unexpected log line '" + line.line.toStdString() + "'";
        lines.push_back(std::move(line));
    }
    return lines;
}

int LogWatch::count(LineKind kind) const
{
    const auto found = counts_.find(kind);
    return found == counts_.end() ? 0 : found->second;
}

int LogWatch::count(LineKind kind, int code) const
{
    const auto found = codeCounts_.find({kind, code});
    return found == codeCounts_.end() ? 0 : found->second;
}

int LogWatch::sendAnswers() const
{
    return count(LineKind::SentTo) + count(LineKind::SendtoFailed) + count(LineKind::SendFail)
        + count(LineKind::BytesTo) + count(LineKind::InvalidAddress) + count(LineKind::NotAnInteger);
}

int LogWatch::connectAnswers() const
{
    return count(LineKind::Connected) + count(LineKind::ConnectFailed);
}

int LogWatch::sentTo(const QString& address) const
{
    const auto found = sentTo_.find(address);
    return found == sentTo_.end() ? 0 : found->second;
}

} // namespace soak
