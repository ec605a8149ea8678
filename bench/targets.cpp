/*
 * Judges each row against the bars it lists and prints one line per row and bar, grouped by bar in
 * the order of rules(). Each rule pairs a bar with its target text and a judge. The judge turns a
 * row, and the other rows it may be compared with, into a figure, a verdict and an optional note.
 * A verdict is MET, MISSED, or NOT JUDGED when a comparison row did not run or did not finish.
 */
#include "bench/targets.h"

#include "bench/figureformat.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using Rows = std::vector<RowResult>;

/// A row's figure for one bar, and whether it met the bar; no verdict when the row it is measured
/// against is missing from the run.
struct Judgement {
    std::string figure;
    // Empty when no verdict can be given; false also covers a figure that was never measured.
    std::optional<bool> met;
    /// A line more about the figure, if any.
    std::string note;
};

const RowResult* find(const Rows& rows, const std::string& name)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const RowResult& row) { return row.name == name; });
    // nullptr when no row in the run has that name.
    return it == rows.end() ? nullptr : &*it;
}

Judgement noDrops(const RowResult& row, const Rows& rows)
{
    // A missing count misses the bar instead of going unjudged.
    if (!row.drops)
        return {"no count", false, ""};
    std::string figure = formatCount(*row.drops) + " drops";
    // The bare loop's count is added only when bareLoop names a row in the run that has a count.
    if (const RowResult* bare = find(rows, row.bareLoop); bare && bare->drops)
        figure += " (bare loop: " + formatCount(*bare->drops) + ")";
    return {figure, *row.drops == 0, ""};
}

/// A figure that must stay under `limit`; `missing` names its absence, which misses the bar.
Judgement under(const std::optional<double>& figure, const char* pattern, double limit, const char* missing)
{
    if (!figure)
        return {missing, false, ""};
    return {formatNumber(pattern, *figure), *figure < limit, ""};
}

Judgement loopP99(const RowResult& row, const Rows& rows)
{
    Judgement judgement = under(row.lagP99Ms, "%.2f ms", bars::kLoopP99Ms, "not measured");
    // The floor is added only beside a measured p99.
    if (const std::optional<double> floor = floorP99Ms(rows); floor && row.lagP99Ms)
        judgement.figure += formatNumber(" (floor %.2f ms)", *floor);
    return judgement;
}

Judgement streamRate(const RowResult& row, const Rows&)
{
    if (!row.drainSeconds)
        return {"not all shown", false, ""};
    // shownPerSecond counts bytes on TCP rows, so the MB/s target is scaled by kMega before the
    // comparison.
    return {formatRate(row, row.shownPerSecond), row.shownPerSecond >= bars::kStreamMBps * kMega, ""};
}

Judgement bareShare(const RowResult& row, const Rows& rows)
{
    const RowResult* bare = find(rows, row.bareLoop);
    if (!bare)
        return {"no figure: " + row.bareLoop + " did not run", std::nullopt, ""};
    // A bare row that never drained, or showed nothing, gives no base to divide by.
    if (!bare->drainSeconds || bare->shownPerSecond <= 0)
        return {"no figure: " + row.bareLoop + " did not finish", std::nullopt, ""};
    if (!row.drainSeconds)
        return {"not all shown", false, ""};
    // A row showing 400k/s against a bare 500k/s has a share of 0.8, printed as 80.0%.
    const double share = row.shownPerSecond / bare->shownPerSecond;
    Judgement judgement{formatRate(row, row.shownPerSecond) + " of " + formatRate(*bare, bare->shownPerSecond) + " = "
            + formatNumber("%.1f%%", share * 100),
        share >= bars::kBareShare, ""};
    // True only when the bare row's drop count is present and zero.
    if (bare->drops == 0U)
        judgement.note = "the bare loop dropped nothing: the sender set its rate, the machine's limit lies higher";
    return judgement;
}

Judgement drain(const RowResult& row, const Rows&)
{
    return under(row.drainSeconds, "%.3f s", bars::kDrainSeconds, "never (time-out)");
}

Judgement peakMemory(const RowResult& row, const Rows&)
{
    return under(row.peakMB, "%.1f MB", bars::kPeakMB, "not measured");
}

struct Rule {
    Bar bar;
    std::string target;
    Judgement (*judge)(const RowResult&, const Rows&);
};

/// The bars a few rows are held to first, then those every window row is held to.
std::vector<Rule> rules()
{
    return {
        {Bar::NoDrops, "zero kernel drops", noDrops},
        {Bar::LoopP99, formatNumber("event-loop p99 < %.0f ms", bars::kLoopP99Ms), loopP99},
        {Bar::BareShare, formatNumber("max rate >= %.0f%% of bare loop's", bars::kBareShare * 100), bareShare},
        {Bar::StreamRate, formatNumber(">= %.0f MB/s shown", bars::kStreamMBps), streamRate},
        {Bar::Drain, formatNumber("drain < %.0f s", bars::kDrainSeconds), drain},
        {Bar::PeakMemory, formatNumber("peak RSS < %.0f MB", bars::kPeakMB), peakMemory},
    };
}

const char* verdict(const std::optional<bool>& met)
{
    if (!met)
        return "NOT JUDGED";
    return *met ? "MET" : "MISSED";
}

} // namespace

std::optional<double> floorP99Ms(const Rows& rows)
{
    const auto floor = std::find_if(rows.begin(), rows.end(), [](const RowResult& row) { return row.floor; });
    // The first row flagged as floor; nothing when none ran or when its p99 is missing.
    return floor == rows.end() ? std::nullopt : floor->lagP99Ms;
}

void printTargets(const Rows& rows)
{
    std::printf("\ntargets (bare rows measure the machine and are held to none)\n");
    const char* pattern = "  %-34s %-26s %-44s %s\n";
    std::printf(pattern, "target", "row", "figure", "verdict");
    // Rules in the outer loop and rows in the inner one keep each target's lines together, with
    // rows in run order. A row without that bar is skipped.
    for (const Rule& rule : rules()) {
        for (const RowResult& row : rows) {
            if (std::find(row.bars.begin(), row.bars.end(), rule.bar) == row.bars.end())
                continue;
            const Judgement judgement = rule.judge(row, rows);
            std::printf(pattern, rule.target.c_str(), row.label.c_str(), judgement.figure.c_str(), verdict(judgement.met));
            if (!judgement.note.empty())
                std::printf("    (%s)\n", judgement.note.c_str());
        }
    }
}
