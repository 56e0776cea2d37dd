#include "listing/first_read.h"

#include <cerrno>

#include "config/values.h"
#include "dos/files.h"
#include "listing/reader.h"

namespace {

void read_first(const folder& dir, const pass_paths& p, listing_table& table, first_read& got)
{
    // Emptied first, because read_area may come here twice and nothing of the earlier read may
    // remain.
    table = listing_table{};
    got = first_read{};
    got.host = folder_host_name(dir, p.listfile);
    text_in in;
    got.open_err = got.host.empty() ? ENOENT : folder_open_text(dir, got.host, in);
    if (got.open_err != 0)
        return;
    got.read_err = read_listing(in, table);
}

}  // namespace

int read_area(area_folders& a, const pass_paths& p, listing_table& table, first_read& first)
{
    read_first(listing_folder(a), p, table, first);
    int err = read_area_folders(a);
    // If no listing was found at first but the directory now shows one, the hosts differ and
    // everything is read again, once only.
    if (err != 0 || folder_host_name(listing_folder(a), p.listfile) == first.host)
        return err;
    read_first(listing_folder(a), p, table, first);
    return read_area_folders(a);
}

bool report_first_read(run_state& run, const run_settings& s, const dir_entry& entry, const pass_paths& p,
                       const first_read& first)
{
    if (first.open_err != 0)
        log_line(run.log, "! Unable to open %s file...\n", {p.filename});
    if (first.open_err != 0 && first.open_err != ENOENT) {
        log_line(run.log, "! %s: %s. The directory is left as it was.\n", {p.filename, dos_error_text(first.open_err)});
        return false;
    }
    if (s.verbose)
        log_line(run.log, "~ Reading file listing: %s...\n", {p.filename});
    if (!s.quiet)
        console_line("Reading file listing: %s...\n", {p.filename});
    // Only where files may be deleted: not in a read-only area, on a CD-ROM or over
    // another area's directory.
    if (s.killold)
        log_line(run.log, "~ Killing files old %d days old.\n", {read_int(entry.cfg_day)});
    if (first.read_err != 0) {
        log_line(run.log, "! Unable to read %s file: %s. The directory is left as it was.\n",
                 {p.filename, dos_error_text(first.read_err)});
        return false;
    }
    return true;
}
