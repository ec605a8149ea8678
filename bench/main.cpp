/*
 * Runs the bench. main checks the options against the catalogue's row names, printing the usage on
 * a bad argument (exit 2) or on request (exit 0). run builds the application and the real window,
 * runs each chosen row in turn, then prints the report with the run's setting. An exception from
 * run ends the program with exit 1.
 */
#include "bench/benchwindow.h"
#include "bench/kernelsockets.h"
#include "bench/options.h"
#include "bench/report.h"
#include "bench/rowrunners.h"
#include "bench/rows.h"
#include "tests/peers/peers.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>

namespace {

std::vector<std::string> rowNames()
{
    std::vector<std::string> names;
    for (const RowSpec& row : rowCatalogue())
        names.push_back(row.name);
    return names;
}

RunSetting runSetting(int seconds, const BenchWindow& window)
{
    // Holds both the buffer a fresh bench UDP socket is granted and the one the window's socket
    // got at its last bind.
    return RunSetting{seconds, qVersion(), QGuiApplication::platformName().toStdString(),
        std::thread::hardware_concurrency(), kernelsockets::receiveBufferMax(), kProgramReceiveBuffer,
        peers::udpReceiver(kProgramReceiveBuffer).receiveBufferSize(), window.udpReceiveBufferGranted()};
}

int run(int argc, char** argv, const Options& options)
{
    // The real window, drawn off screen, unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondara"));
    // Built once and passed to every row in turn.
    BenchWindow window;

    const std::chrono::seconds duration(options.seconds);
    std::vector<RowResult> results;
    for (const RowSpec& row : rowsToRun(options.rows)) {
        std::fprintf(stderr, "running %s...\n", row.name.c_str());
        results.push_back(runRow(row, window, duration));
    }
    printReport(runSetting(options.seconds, window), results);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Taken before parsing, so the options can be checked against the names and the usage can list
    // them.
    const std::vector<std::string> names = rowNames();
    Options options;
    try {
        options = parseOptions(argc, argv, names);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s\n%s", error.what(), usage(names).c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", usage(names).c_str());
        return 0;
    }
    try {
        return run(argc, argv, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ondara_bench: %s\n", error.what());
        return 1;
    }
}
