#include "listing/reader.h"

// Comparing every pair of lines gives, for line i, one message for every later line
// of the same name, and with NODUPE a single one, since a removed line matches
// nothing after it. Counting the later lines gives the same messages in the same order.
void find_dupes(run_state& run, const run_settings& s, listing_table& table)
{
    for (size_t i = 0; i < table.files.size(); ++i) {
        name_use& use = table.names.uses[table.use[i]];
        std::uint32_t later = use.lines - ++use.passed;
        if (later == 0)
            continue;
        if (s.dupe) {
            log_line(run.log, "%% Duplicate description removed: %s\n", {table.files[i]});
            table.dup_removed[i] = true;
            continue;
        }
        for (std::uint32_t k = 0; k < later; ++k)
            log_line(run.log, "%% Duplicate description noted: %s\n", {table.files[i]});
    }
}
