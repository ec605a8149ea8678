#include "display/datadisplay.h"

#include "display/capture.h"

#include <QFile>

void DataDisplay::startCapture(const QString& path)
{
    stopCapture();
    const std::uint64_t generation = ++captureGeneration_;
    // The end of a capture comes on its writer's thread: it is handled on this one.
    Capture::Started started = Capture::start(QFile::encodeName(path).toStdString(), [this, generation](const std::string& line) {
        QMetaObject::invokeMethod(this, [this, generation, line] { captureEnded(generation, line); }, Qt::QueuedConnection);
    });
    capture_ = std::move(started.capture);
    emit captureReported(started.line);
}

void DataDisplay::stopCapture()
{
    if (!capture_)
        return;
    const std::string line = capture_->finish();
    capture_.reset();
    // Empty when the capture had ended by itself: its own line is on its way.
    if (!line.empty())
        emit captureReported(line);
}

void DataDisplay::captureEnded(std::uint64_t generation, const std::string& line)
{
    emit captureReported(line);
    // A newer capture may have started since this one ended: it goes on.
    if (generation == captureGeneration_)
        capture_.reset();
}
