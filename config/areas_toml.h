// The file areas of today's Maximus, which keeps them in config/areas/file/areas.toml:
// [[area]] tables (name, description, acs, division, download, upload, filelist,
// barricade, types) and [[division]] tables (name, key, description, acs,
// display_file, level), nested by their dotted keys (utils.dos lies in utils).
#pragma once

#include "config/run_state.h"
#include "dos/text_file.h"

// Reads the file to its end and adds each area that names a download directory to the
// table, in file order, as the import adds those of a FILEAREA.CTL: its description
// is its title, its filelist its listing, its types CD and NoNew count, and an ACS of
// the staff, its own or that of a division it lies in, keeps it out of the lists. Its
// areas are never aged. A file that is no valid TOML adds nothing, said with its line
// and column; so does one that cannot be read to its end.
void read_toml_areas(run_state& run, text_in& fp_max);
