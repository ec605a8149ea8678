#pragma once

#include "bench/benchwindow.h"
#include "bench/rows.h"

#include <QMetaObject>
#include <QTemporaryDir>

#include <string>
#include <vector>

/// What runs in the window beside a row's flood, from before its clients connect until all it sent
/// is shown: a capture to a file in a temporary folder, or the find bar open with a query that
/// every shown line of the words stream holds.
class BesideRow final {
public:
    BesideRow(const RowSpec& row, BenchWindow& window);
    ~BesideRow();
    BesideRow(const BesideRow&) = delete;
    BesideRow& operator=(const BesideRow&) = delete;

    /// Once the row is over: ends what runs and adds to the result what it shows (the capture's
    /// file beside the bytes sent, the find bar's count).
    void finish(RowResult& result);

private:
    const RowSpec& row_;
    BenchWindow& window_;
    QTemporaryDir folder_;
    std::string path_;
    /// The capture's lines for the log, as the display reported them.
    std::vector<std::string> lines_;
    QMetaObject::Connection reports_;
};
