/*
 * Prints the counts of the soak and the verdict of the check, and decides whether the soak passed.
 * Causes of loss and other faults go through by_kind, which groups messages by kind_of so that
 * many alike take little room. The result rests only on the sums at the end, not on what was
 * printed. The board's counters are read as they stand, so the actors must have stopped.
 */
#include "report.h"

#include <cstdio>
#include <map>

namespace {

// Lost lines shown one by one; the count by cause shows them all.
constexpr size_t losses_shown = 100;

void say(const std::string& text)
{
    std::printf("%s\n", text.c_str());
}

void figure(const char* what, long n, const std::string& more = "")
{
    // The label is padded to 24 characters and the number right-aligned in 8, which lines the
    // figures up; MORE follows directly and must bring its own comma or blank.
    std::printf("  %-24s %8ld%s\n", what, n, more.c_str());
}

// Messages counted by kind, the first of each kind shown where there are more.
struct by_kind {
    std::map<std::string, std::pair<long, std::string>> kinds;
};

void add(by_kind& k, const std::string& text)
{
    // A new kind starts at 0 with an empty text, so n++ == 0 holds for its first message alone,
    // and that one is kept as the example.
    auto& [n, first] = k.kinds[kind_of(text)];
    if (n++ == 0)
        first = text;
}

void show(const by_kind& k)
{
    for (const auto& [kind, seen] : k.kinds) {
        // A kind seen once is shown by its full message; from two on the kind stands for them all.
        std::printf("  %8ld  %s\n", seen.first, (seen.first == 1 ? seen.second : kind).c_str());
        if (seen.first > 1)
            std::printf("            the first: %s\n", seen.second.c_str());
    }
}

}  // namespace

bool report(const board& b, long seconds, std::uint64_t seed, size_t lines_per_area, const verdict& v)
{
    say("soak: " + std::to_string(seconds) + " s on " + std::to_string(b.areas.size()) + " areas of " +
        std::to_string(lines_per_area) + " files, seed " + std::to_string(seed));
    figure("uploads", b.uploads);
    figure("Maximus-style writes", b.maximus_writes);
    figure("writes in two pieces", b.two_piece_writes);
    figure("continuations alone", b.continuations_alone);
    figure("deletions", b.deletions);
    figure("edits in place", b.edits_in_place);
    figure("edits in blocks", b.edits_in_blocks);
    figure("replacements by rename", b.replacements);
    figure("runs", b.runs.started, ", " + std::to_string(b.runs.put_in_place) + " listings put in place by them");
    figure("kills", b.runs.killed, ", and " + std::to_string(b.runs.outlived) + " runs ended before their kill");
    figure("lines lost", v.lost, " of " + std::to_string(v.lines) + " that must be there");
    figure("lines cut", v.cut);
    figure("lines moved", v.moved);
    say("  " + std::to_string(v.placeholders_dropped) + " placeholders dropped by NODUPE, the writer's line kept");
    if (!b.runs.said.empty()) {
        say("  what the runs said, digits as #:");
        for (const auto& [line, n] : b.runs.said)
            std::printf("  %8ld  %s\n", n, line.c_str());
    }

    if (!v.losses.empty()) {
        by_kind causes;
        for (const loss& l : v.losses)
            add(causes, l.cause);
        say("soak: lines lost, cut or moved, by who wrote them and why (a line and the line below it once):");
        // The kind is printed even for a single loss, since the losses follow with their full
        // causes.
        for (const auto& [cause, seen] : causes.kinds)
            std::printf("  %8ld  %s\n", seen.first, cause.c_str());
        for (size_t i = 0; i < v.losses.size() && i < losses_shown; ++i)
            say("soak: lost: " + v.losses[i].text + "; " + v.losses[i].cause);
        // With 130 losses, 100 are shown and this line tells of 30 more.
        if (v.losses.size() > losses_shown)
            say("soak: and " + std::to_string(v.losses.size() - losses_shown) + " more lost lines");
    }
    by_kind faults;
    for (const std::string& s : b.seen)
        add(faults, "while soaking, " + s);
    for (const std::string& f : b.runs.faults)
        add(faults, f);
    for (const std::string& f : v.faults)
        add(faults, f);
    if (!faults.kinds.empty()) {
        say("soak: other faults, by kind, digits as #:");
        show(faults);
    }

    size_t other = b.seen.size() + b.runs.faults.size() + v.faults.size();
    // This counts lines, while v.losses holds a lost line and its continuation as one element, so
    // the two numbers can differ.
    long gone = v.lost + v.cut + v.moved;
    // A single fault from the soak, the runs or the check fails the whole, even with no line lost.
    if (gone == 0 && other == 0) {
        say("soak: all well: " + std::to_string(v.lines) +
            " lines in place, no listing absent or cut, nothing left behind");
        return true;
    }
    say("soak: FAILED: " + std::to_string(v.lost) + " lines lost, " + std::to_string(v.cut) + " cut, " +
        std::to_string(v.moved) + " moved, " + std::to_string(other) + " other faults");
    return false;
}
