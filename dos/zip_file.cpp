#include "dos/zip_file.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>

// An archive still open is ended first, into `packed`, which is thrown away: only
// the end of an entry frees its compressor.
void archive_writer_free::operator()(archive* a) const
{
    archive_write_free(a);
}

namespace {

// The largest size and offset the 32-bit fields of an archive without Zip64 hold.
constexpr std::uint64_t zip32_limit = 0xffffffffu;

struct entry_free {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// The archive writer's output: kept until the archive file takes it.
la_ssize_t take_packed(archive*, void* data, const void* bytes, size_t size)
{
    static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), size);
    return static_cast<la_ssize_t>(size);
}

// Hands what the writer made to the archive file; keeps the file's error, and EFBIG
// once the archive outgrows its offsets.
void hand_packed(zip_file& z)
{
    whole_write(z.file, *z.packed);
    z.packed->clear();
    if (z.err == 0)
        z.err = z.file.out.err;
    if (z.err == 0 && z.file.written > zip32_limit)
        z.err = EFBIG;
}

// Sets the writer up, unblocked (no padding after the end of the archive), and
// writes the entry's header. Returns whether it went well.
bool begin_archive(zip_file& z, const std::string& entry_name, std::time_t when)
{
    z.packed = std::make_unique<std::string>();
    z.writer.reset(archive_write_new());
    std::unique_ptr<archive_entry, entry_free> e(archive_entry_new());
    if (!z.writer || !e)
        return false;
    archive* a = z.writer.get();
    if (archive_write_set_format_zip(a) != ARCHIVE_OK ||
        archive_write_set_options(a, "zip:compression=deflate,zip:compression-level=2,zip:!zip64") != ARCHIVE_OK ||
        archive_write_set_bytes_per_block(a, 0) != ARCHIVE_OK ||
        archive_write_open2(a, z.packed.get(), nullptr, take_packed, nullptr, nullptr) != ARCHIVE_OK)
        return false;
    // No size: the writer puts the entry's CRC and sizes after its data.
    archive_entry_set_pathname(e.get(), entry_name.c_str());
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0644);
    archive_entry_set_mtime(e.get(), when, 0);
    // A warning tells of a name the locale cannot convert: it is written as it is.
    return archive_write_header(a, e.get()) >= ARCHIVE_WARN;
}

}  // namespace

int zip_open(const std::string& target, const std::string& entry_name, std::time_t when, zip_file& z)
{
    z = zip_file{};
    z.err = whole_open(target, z.file);
    if (z.err != 0)
        return z.err;
    if (!begin_archive(z, entry_name, when))
        z.err = EIO;
    else
        hand_packed(z);
    if (z.err != 0)
        zip_drop(z);
    return z.err;
}

void zip_write(zip_file& z, std::string_view bytes)
{
    if (z.err == 0 && bytes.size() > zip32_limit - z.text)
        z.err = EFBIG;
    if (z.err != 0)
        return;
    z.text += bytes.size();
    while (!bytes.empty()) {
        la_ssize_t n = archive_write_data(z.writer.get(), bytes.data(), bytes.size());
        if (n <= 0) {
            z.err = EIO;
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    hand_packed(z);
}

void zip_start(zip_file& z)
{
    whole_start(z.file);
}

int zip_commit(zip_file& z)
{
    if (z.err == 0 && archive_write_close(z.writer.get()) != ARCHIVE_OK)
        z.err = EIO;
    if (z.err == 0)
        hand_packed(z);
    if (z.err != 0) {
        zip_drop(z);
        return z.err;
    }
    z.writer.reset();
    z.packed.reset();
    z.err = whole_commit(z.file);
    return z.err;
}

void zip_drop(zip_file& z)
{
    z.writer.reset();
    z.packed.reset();
    whole_drop(z.file);
}

std::string zip_entry_name(std::string_view dos_path)
{
    size_t sep = dos_path.find_last_of("\\/");
    std::string_view base = sep == std::string_view::npos ? dos_path : dos_path.substr(sep + 1);
    return std::string(base.substr(0, base.rfind('.'))) + ".TXT";
}
