#include "dos/archive_desc.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <utility>

#include "dos/files.h"
#include "dos/path.h"

namespace {

struct archive_closer {
    void operator()(archive* a) const { archive_read_free(a); }
};
using archive_ptr = std::unique_ptr<archive, archive_closer>;

constexpr size_t read_block = 16 * 1024;

std::string error_of(archive* a)
{
    const char* text = archive_error_string(a);
    std::string said = text != nullptr ? library_text(text) : std::string();
    return said.empty() ? "unreadable archive" : said;
}

// One search through one archive.
struct search {
    // A compressed file's decompressed stream, read as one raw entry; empty when the
    // file is not compressed.
    archive_ptr stream;
    archive_ptr a;  // the archive: read from `stream`, or from the file itself
    std::int64_t unpacked = 0;
    std::string bound;  // the bound the search stopped at, or empty
};

// Counts `n` more bytes unpacked; false, with the bound recorded, once past it.
bool count_unpacked(search& s, size_t n)
{
    s.unpacked += static_cast<std::int64_t>(n);
    if (s.unpacked <= max_unpacked_bytes)
        return true;
    s.bound = "the search stopped after " + std::to_string(max_unpacked_bytes / (1024 * 1024)) +
              " MiB of unpacked data";
    return false;
}

// The archive's read callback over a compressed file: hands on each block the
// decompressor yields, and counts it. Everything the reader takes in passes here,
// headers and the entries it skips as much as the data it is asked for, so the bound
// holds inside the reader's own calls too.
la_ssize_t pull(archive* a, void* data, const void** block)
{
    auto& s = *static_cast<search*>(data);
    size_t size = 0;
    la_int64_t offset = 0;
    int r = archive_read_data_block(s.stream.get(), block, &size, &offset);
    if (r == ARCHIVE_EOF)
        return 0;
    if (r != ARCHIVE_OK) {
        archive_set_error(a, archive_errno(s.stream.get()), "%s", error_of(s.stream.get()).c_str());
        return -1;
    }
    if (!count_unpacked(s, size)) {
        archive_set_error(a, EFBIG, "%s", s.bound.c_str());
        return -1;
    }
    return static_cast<la_ssize_t>(size);
}

// Each reader works on the archive's own bytes alone: formats whose entries can point
// at host files (mtree) are left out, and so are the filters that would run an
// outside program.
void add_filters(archive* a)
{
    for (auto support : {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
                         archive_read_support_filter_compress, archive_read_support_filter_xz,
                         archive_read_support_filter_lzma, archive_read_support_filter_lzip})
        support(a);
}

// A ZIP archive is read through its central directory only, so that reaching an
// entry never unpacks the ones before it.
void add_formats(archive* a)
{
    for (auto support : {archive_read_support_format_zip_seekable, archive_read_support_format_lha,
                         archive_read_support_format_rar, archive_read_support_format_rar5,
                         archive_read_support_format_7zip, archive_read_support_format_cab,
                         archive_read_support_format_tar})
        support(a);
}

// Opens the file's decompressed stream when the file is compressed as a whole (a
// tar.gz, say); leaves `s.stream` empty when it is not. Returns an empty text or the
// error.
std::string open_stream(const std::string& host_path, search& s)
{
    s.stream.reset(archive_read_new());
    if (!s.stream)
        return "out of memory";
    add_filters(s.stream.get());
    archive_read_support_format_raw(s.stream.get());
    archive_entry* e;
    if (archive_read_open_filename(s.stream.get(), host_path.c_str(), read_block) != ARCHIVE_OK ||
        archive_read_next_header(s.stream.get(), &e) != ARCHIVE_OK)
        return error_of(s.stream.get());
    if (archive_filter_count(s.stream.get()) < 2)
        s.stream.reset();
    return {};
}

// Opens the archive: the compressed file's stream through `pull`, or else the file
// itself, which the readers may seek in. Returns an empty text or the error.
std::string open_archive(const std::string& host_path, search& s)
{
    s.a.reset(archive_read_new());
    if (!s.a)
        return "out of memory";
    add_formats(s.a.get());
    int r = s.stream ? archive_read_open(s.a.get(), &s, nullptr, pull, nullptr)
                     : archive_read_open_filename(s.a.get(), host_path.c_str(), read_block);
    return r == ARCHIVE_OK ? std::string() : error_of(s.a.get());
}

// Whether the reader reaches the next entry without unpacking this one: a ZIP reader
// seeks by the central directory, a tar or LHA reader by the entry's stored size (in
// a compressed tar file through `pull`, which counts it). 7-Zip, RAR and CAB archives
// can keep several entries in one compressed block, where skipping an entry would
// unpack it unseen, so their entries are read to be passed, and counted.
bool skips_without_unpacking(archive* a)
{
    int base = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
    return base == ARCHIVE_FORMAT_ZIP || base == ARCHIVE_FORMAT_TAR || base == ARCHIVE_FORMAT_LHA;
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

// Reads what is left of the entry's data, counting it, and drops it. Returns an
// empty text or why it stopped.
std::string pass_data(search& s)
{
    std::string scratch(read_block, '\0');
    for (;;) {
        la_ssize_t n = archive_read_data(s.a.get(), scratch.data(), scratch.size());
        if (n < 0)
            return error_of(s.a.get());
        if (n == 0)
            return {};
        if (!count_unpacked(s, static_cast<size_t>(n)))
            return s.bound;
    }
}

// The outcome of a last step that gave `err` (empty when it went well): the bound,
// when the search stopped at one.
desc_outcome outcome_of(const search& s, std::string err)
{
    if (!s.bound.empty())
        return {s.bound, true};
    return {std::move(err)};
}

}  // namespace

desc_outcome read_archive_desc(const std::string& host_path, std::string& desc)
{
    search s;
    if (std::string err = open_stream(host_path, s); !err.empty())
        return {err};
    if (std::string err = open_archive(host_path, s); !err.empty())
        return outcome_of(s, err);
    // DESC.SDI counts only when no FILE_ID.DIZ follows it, so it is held until the end.
    std::string sdi;
    bool have_sdi = false;
    long entries = 0;
    archive_entry* e;
    int r;
    while ((r = archive_read_next_header(s.a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        if (++entries > max_archive_entries)
            return {"the search stopped after " + std::to_string(max_archive_entries) + " entries", true};
        std::string_view name = entry_name(e);
        if (same_dos_name(name, "FILE_ID.DIZ"))
            return outcome_of(s, read_data(s.a.get(), desc));
        std::string err;
        if (!have_sdi && same_dos_name(name, "DESC.SDI")) {
            err = read_data(s.a.get(), sdi);
            have_sdi = err.empty();
        }
        // An encrypted entry cannot be read; the reader skips it as it can.
        if (err.empty() && !skips_without_unpacking(s.a.get()) && !archive_entry_is_data_encrypted(e))
            err = pass_data(s);
        if (!err.empty())
            return outcome_of(s, err);
    }
    if (r != ARCHIVE_EOF)
        return outcome_of(s, error_of(s.a.get()));
    if (!have_sdi)
        return {"no FILE_ID.DIZ or DESC.SDI at its top level"};
    desc = std::move(sdi);
    return {};
}
