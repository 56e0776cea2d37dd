#include "dos/archive_desc.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string_view>
#include <utility>

#include "dos/path.h"

namespace {

struct archive_closer {
    void operator()(archive* a) const { archive_read_free(a); }
};
using archive_ptr = std::unique_ptr<archive, archive_closer>;

std::string error_of(archive* a)
{
    const char* text = archive_error_string(a);
    return text != nullptr ? text : "unreadable archive";
}

// The formats that files of an area come in. Each reader works on the archive's own
// bytes alone: formats whose entries can point at host files (mtree) are left out,
// and so are the filters that would run an outside program. Returns an empty text
// or the error.
std::string open_reader(const std::string& host_path, archive_ptr& a)
{
    a.reset(archive_read_new());
    if (!a)
        return "out of memory";
    for (auto support : {archive_read_support_format_zip, archive_read_support_format_lha,
                         archive_read_support_format_rar, archive_read_support_format_rar5,
                         archive_read_support_format_7zip, archive_read_support_format_cab,
                         archive_read_support_format_tar, archive_read_support_filter_gzip,
                         archive_read_support_filter_bzip2, archive_read_support_filter_compress,
                         archive_read_support_filter_xz, archive_read_support_filter_lzma,
                         archive_read_support_filter_lzip})
        support(a.get());
    if (archive_read_open_filename(a.get(), host_path.c_str(), 16 * 1024) != ARCHIVE_OK)
        return error_of(a.get());
    return {};
}

// The entry's path without a leading "./", for a plain file; empty otherwise. Its
// whole path is compared with the description names, so a file in a subdirectory
// never counts.
std::string_view entry_name(archive_entry* e)
{
    const char* path = archive_entry_pathname(e);
    if (path == nullptr || archive_entry_filetype(e) != AE_IFREG)
        return {};
    std::string_view name = path;
    while (name.substr(0, 2) == "./")
        name.remove_prefix(2);
    return name;
}

// The entry's data, up to max_desc_bytes. Returns an empty text or the error.
std::string read_data(archive* a, std::string& data)
{
    data.assign(max_desc_bytes, '\0');
    size_t got = 0;
    while (got < data.size()) {
        la_ssize_t n = archive_read_data(a, data.data() + got, data.size() - got);
        if (n < 0)
            return error_of(a);
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    return {};
}

}  // namespace

std::string read_archive_desc(const std::string& host_path, std::string& desc)
{
    archive_ptr a;
    if (std::string err = open_reader(host_path, a); !err.empty())
        return err;
    // DESC.SDI counts only when no FILE_ID.DIZ follows it, so it is held until the end.
    std::string sdi;
    bool have_sdi = false;
    archive_entry* e;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        std::string_view name = entry_name(e);
        if (same_dos_name(name, "FILE_ID.DIZ"))
            return read_data(a.get(), desc);
        if (!have_sdi && same_dos_name(name, "DESC.SDI")) {
            if (std::string err = read_data(a.get(), sdi); !err.empty())
                return err;
            have_sdi = true;
        }
    }
    if (r != ARCHIVE_EOF)
        return error_of(a.get());
    if (!have_sdi)
        return "no FILE_ID.DIZ or DESC.SDI at its top level";
    desc = std::move(sdi);
    return {};
}
