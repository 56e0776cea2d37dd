#include "listing/reread.h"

#include <cerrno>

#include "dos/files.h"
#include "dos/screen_text.h"
#include "listing/name_field.h"

void reread_for_lists(run_state& run, const folder& lf, const pass_paths& p, const listing_table& table,
                      area_summary& sum)
{
    restart_summary(sum);
    text_in in;
    int err = folder_open_text(lf, p.listfile, in);
    if (err == 0) {
        reserve_summary(sum, in.size);
        std::string spill;
        std::string_view line;
        bool ended;
        utf8_scan text;
        while (text_read_view(in, spill, line, ended)) {
            scan_utf8(text, line);
            listing_line l = classify_line(line);
            const name_use* use =
                l.kind == line_kind::named ? find_name(table.names, l.name) : nullptr;
            note_listing_line(sum, without_mark(line), l, use, true, true);
        }
        err = in.err;
        sum.utf8 = shown_as_utf8(text);
    }
    // A listing that is gone is an empty one, as for the pass.
    note_listing_end(sum, err == 0 || err == ENOENT, true);
    if (err != 0 && err != ENOENT)
        log_line(run.log, "! %s changed during the pass and could not be read again for the file lists: %s.\n",
                 {p.filename, dos_error_text(err)});
}
