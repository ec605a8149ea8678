/*
 * Starts and stops what runs beside a row in the window's data display. For a capture, it listens
 * to the display's capture reports and starts writing to a file in a temporary folder. For find,
 * it opens the find bar with a query that every line holds. finish stops these and writes their
 * findings into the result. The destructor stops both again and drops the connection, so they end
 * even when finish never ran.
 */
#include "bench/besiderow.h"

#include "bench/capturedfile.h"
#include "display/datadisplay.h"
#include "display/findbar.h"

#include <QLineEdit>

#include <filesystem>
#include <system_error>

namespace {

/// Every shown line of the words stream holds it: a line is wider than two words.
const QString kEveryLine = QStringLiteral("abcdefg");

DataDisplay& displayOf(BenchWindow& window)
{
    return *window.form().DataRichEdit;
}

} // namespace

BesideRow::BesideRow(const RowSpec& row, BenchWindow& window)
    : row_(row)
    , window_(window)
{
    DataDisplay& display = displayOf(window);
    if (row.beside == RowSpec::Beside::Capture) {
        path_ = folder_.filePath(QStringLiteral("capture.bin")).toStdString();
        // Keeps each reported line; the last one tells how the capture ended.
        reports_ = QObject::connect(&display, &DataDisplay::captureReported,
            [this](const std::string& line) { lines_.push_back(line); });
        display.startCapture(QString::fromStdString(path_));
    } else if (row.beside == RowSpec::Beside::Find) {
        display.openFind();
        display.findBar()->field()->setText(kEveryLine);
    }
}

BesideRow::~BesideRow()
{
    DataDisplay& display = displayOf(window_);
    display.stopCapture();
    display.closeFind();
    QObject::disconnect(reports_);
}

void BesideRow::finish(RowResult& result)
{
    DataDisplay& display = displayOf(window_);
    result.plainRow = row_.plainRow;
    if (row_.beside == RowSpec::Beside::Capture) {
        display.stopCapture();
        const std::string ended = lines_.empty() ? std::string("no line") : lines_.back();
        // A last line other than "Capture ended: ..." (or "no line") becomes the capture check as
        // it stands, and the file is not compared.
        if (!ended.starts_with("Capture ended: "))
            result.captureCheck = ended;
        else
            result.captureCheck = compareCapturedFile(path_, row_, result);
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path_, error);
        // A missing or unreadable file counts as 0 bytes instead of throwing.
        result.capturedBytes = error ? 0 : size;
    } else if (row_.beside == RowSpec::Beside::Find) {
        display.refresh();
        // A query in every line matches at least once per line.
        if (display.matchCount() < static_cast<std::size_t>(display.buffer().lineCount()) && result.check == "ok")
            result.check = "find: " + std::to_string(display.matchCount()) + " matches in "
                + std::to_string(display.buffer().lineCount()) + " lines";
        display.closeFind();
    }
}
