/*
 * Collects a ZIP archive's entries in memory through libarchive, in the order the reader gives
 * them; errors become non-fatal gtest failures, so the caller still gets what was read before
 * them.
 */
#include "zip_read.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <memory>

std::vector<entry_read> read_zip(const std::string& path, bool seekable)
{
    std::vector<entry_read> entries;
    std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
    // Registering one reader alone keeps libarchive from falling back on the other, which could
    // hide a fault in the headers being tested.
    if (seekable)
        archive_read_support_format_zip_seekable(a.get());
    else
        archive_read_support_format_zip_streamable(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), 16 * 1024) != ARCHIVE_OK) {
        ADD_FAILURE() << archive_error_string(a.get());
        return entries;
    }
    archive_entry* e;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        entry_read got{archive_entry_pathname(e), archive_entry_mtime(e), {}};
        std::string block(64 * 1024, '\0');
        la_ssize_t n;
        // 0 ends the entry's data, a negative count is an error: 150000 bytes come as 65536, 65536
        // and 18928, then 0.
        while ((n = archive_read_data(a.get(), block.data(), block.size())) > 0)
            got.data.append(block, 0, static_cast<size_t>(n));
        EXPECT_EQ(n, 0) << archive_error_string(a.get());
        entries.push_back(std::move(got));
    }
    // Any other result than ARCHIVE_OK ends the loop, so even ARCHIVE_WARN on a header fails here.
    EXPECT_EQ(r, ARCHIVE_EOF) << archive_error_string(a.get());
    return entries;
}

