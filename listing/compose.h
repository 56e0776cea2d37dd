// The new listing in its parts. The copy writes what it keeps of the listing up to its
// last entry, or up to its first line beginning with '@'; the rest, the listing's last
// line where that has no line end yet, and the entries the pass adopts wait, so that
// they are put together once the pass knows what the BBS added meanwhile:
//
//   the lines the copy kept above the first '@' line
//   the lines the BBS added since the copy       (where the listing has no '@' line)
//   the adopted entries
//   the lines from the first '@' line on, then the lines the BBS added
//   a last line that its writer has not finished: without a line end
//
// So an adopted entry is shown to callers, a line the BBS adds stays with the entry it
// carries on, and a line its writer is still writing stays one line. Where a writer
// may still add to the listing's last entry (its last line stays open, or no lease can
// tell), the adopted entries go above that entry instead, so that what the writer adds
// still carries it on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/run_state.h"
#include "dos/text_file.h"
#include "listing/summary.h"

// What the pass found of a file the listing does not name.
struct adoption {
    enum class kind : std::uint8_t {
        adopted,    // its entry is `written`
        reported,   // ADOPT is off: it is only reported
        unnamable,  // a line beginning with its name would be a comment line
    };
    kind what = kind::adopted;
    std::uint32_t file = 0;  // in the directory list
    std::string name;        // its DOS name
    std::string written;     // its entry: the name, at least one blank, the description, each line ended by "\n"
};

struct listing_parts {
    std::string last_entry;  // the last entry the copy kept above the first '@' line, its lines ended by CR LF
    bool staff = false;      // a line beginning with '@' was kept: `below` begins with it
    std::string below;       // the lines kept from there on, each ended by CR LF
    bool open_end = false;  // the listing's last line, which has no line end, is kept
    std::int64_t open_at = 0;  // where that line begins in the listing
    std::string open_line;     // that line as the copy read it, without its CRs
    bool cr_ends = false;      // the listing's lines end in a CR alone (dos/text_file.h)
    std::vector<adoption> adoptions;  // in the order of the directory list
};

// What the pass knows of writers at work on the listing.
struct writer_at_work {
    bool keep_open = false;  // one was at work: its last line, where open, stays so
    bool unwatched = false;  // no lease can tell: one may add to the last entry yet
};

// Where the pass adopts no file, nothing goes between the parts that wait: they are
// written to `fp_out` at once, after the lines the copy wrote, so that the new listing
// can be on its way to the disk before the lease, which then holds only for what the
// BBS added meanwhile. Where it adopts files, they keep waiting.
void compose_ahead(listing_parts& parts, text_out& fp_out);

// Writes the new listing's parts that wait to `fp_out`, after the lines the copy wrote.
// `added` is what the listing holds from the beginning of its open last line on (from
// the end of what the copy read where there is none): that line as the listing holds
// it now and the lines the BBS appended. Its last line stays without a line end where
// `at_work.keep_open`, and is ended otherwise. A file that a line of `added` names is not
// adopted. Each adoption is logged, and each adopted entry noted in the summary.
void compose_listing(run_state& run, const listing_parts& parts, std::string_view added,
                     const writer_at_work& at_work, text_out& fp_out, area_summary* sum);

// The new listing's parts where the listing is not looked at again: as the copy read
// them, its open last line ended.
inline void compose_as_read(run_state& run, const listing_parts& parts, text_out& fp_out, area_summary* sum)
{
    compose_listing(run, parts, parts.open_line, {}, fp_out, sum);
}
