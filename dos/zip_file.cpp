#include "dos/zip_file.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "dos/clock.h"
#include "dos/path.h"

namespace {

// The largest size and offset the 32-bit fields of an archive without Zip64 hold.
constexpr std::uint64_t zip32_limit = 0xffffffffu;
constexpr size_t piece_size = 256 * 1024;
constexpr size_t primer_size = 32 * 1024;  // the window deflate looks back in
constexpr int level = 4;

// What every ZIP reader since PKZIP 2 extracts: deflate, a data descriptor (flag bit 3).
constexpr std::uint16_t version_needed = 20;
constexpr std::uint16_t flags = 0x0008;
constexpr std::uint16_t method_deflate = 8;

void put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// The fields a local header and the central directory's entry share, from the version
// needed on.
void put_common(std::string& out, const zip_file& z, std::uint32_t crc, std::uint64_t deflated,
                std::uint64_t text)
{
    put16(out, version_needed);
    put16(out, flags);
    put16(out, method_deflate);
    put16(out, z.dos_time);
    put16(out, z.dos_date);
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(deflated));
    put32(out, static_cast<std::uint32_t>(text));
    put16(out, static_cast<std::uint32_t>(z.name.size()));
    put16(out, 0);  // no extra field
}

// Deflates one piece as raw deflate, primed with the text before it, and ends it on a
// byte boundary (a sync flush), or, the last, with the stream's end: the pieces'
// outputs written one after the other are one deflate stream.
deflated_piece deflate_piece(const piece_job& job)
{
    const std::string& text = job.text;
    const std::string& primer = job.primer;
    bool last = job.last;
    deflated_piece out;
    out.size = text.size();
    out.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                                               static_cast<uInt>(text.size())));
    z_stream s{};
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return out;
    if (!primer.empty() && deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(primer.data()),
                                                static_cast<uInt>(primer.size())) != Z_OK) {
        deflateEnd(&s);
        return out;
    }
    // Room for a list's text, which deflates to a fifth or less; more where it takes it.
    out.data.resize(text.size() / 4 + 1024);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));  // only read
    s.avail_in = static_cast<uInt>(text.size());
    int r;
    // Called again only while it filled the room it had: then it has more to give.
    do {
        if (out.data.size() - s.total_out < 64)
            out.data.resize(out.data.size() * 2);
        s.next_out = reinterpret_cast<Bytef*>(&out.data[s.total_out]);
        s.avail_out = static_cast<uInt>(out.data.size() - s.total_out);
        r = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
    } while (r == Z_OK && s.avail_out == 0);
    out.ok = last ? r == Z_STREAM_END : r == Z_OK && s.avail_in == 0;
    out.data.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// As many pieces are deflated at once as the host has processors to spare, four at most.
size_t deflaters()
{
    unsigned n = std::thread::hardware_concurrency();
    return std::clamp<size_t>(n > 1 ? n - 1 : 1, 1, 4);
}

void keep_file_error(zip_file& z)
{
    if (z.err == 0)
        z.err = z.file.out.err;
    if (z.err == 0 && z.file.written > zip32_limit)
        z.err = EFBIG;
}

// Writes the first piece still being deflated once it is done.
void write_front(zip_file& z)
{
    deflated_piece p;
    try {
        p = z.deflating.front().done.get();
    } catch (const std::exception&) {
        p.ok = false;  // no memory for it
    }
    z.deflating.pop_front();
    if (z.err != 0)
        return;
    if (!p.ok) {
        z.err = EIO;
        return;
    }
    z.crc = static_cast<std::uint32_t>(crc32_combine(z.crc, p.crc, static_cast<z_off_t>(p.size)));
    z.deflated += p.data.size();
    whole_write(z.file, p.data);
    keep_file_error(z);
}

// Hands the text gathered to a deflater of its own.
void hand_piece(zip_file& z, bool last)
{
    std::string primer = std::move(z.primer);
    std::string seen = primer + z.piece.substr(z.piece.size() - std::min(z.piece.size(), primer_size));
    z.primer = seen.substr(seen.size() - std::min(seen.size(), primer_size));
    z.deflating.push_back({std::move(z.piece), std::move(primer), last, {}});
    z.piece = std::string();
    z.piece.reserve(piece_size);
    // Where no thread is to be had, the piece is deflated here and now.
    piece_job& job = z.deflating.back();
    try {
        job.done = std::async(std::launch::async, deflate_piece, std::cref(job));
    } catch (const std::system_error&) {
        std::promise<deflated_piece> now;
        now.set_value(deflate_piece(job));
        job.done = now.get_future();
    }
    while (z.deflating.size() > deflaters())
        write_front(z);
}

}  // namespace

int zip_open(const std::string& target, const std::string& entry_name, std::time_t when, zip_file& z)
{
    zip_file fresh;
    std::swap(z, fresh);
    z.err = whole_open(target, z.file);
    if (z.err != 0)
        return z.err;
    z.name = entry_name;
    dos_datetime t = dos_local_time(when);
    z.dos_time = pack_time(t);
    z.dos_date = pack_date(t);
    std::string header;
    put32(header, 0x04034b50);
    put_common(header, z, 0, 0, 0);  // the CRC and sizes follow the data
    header += z.name;
    whole_write(z.file, header);
    keep_file_error(z);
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
        size_t n = std::min(bytes.size(), piece_size - z.piece.size());
        z.piece.append(bytes.data(), n);
        bytes.remove_prefix(n);
        if (z.piece.size() == piece_size)
            hand_piece(z, false);
    }
}

void zip_start(zip_file& z)
{
    whole_start(z.file);
}

int zip_commit(zip_file& z)
{
    if (z.err == 0)
        hand_piece(z, true);
    while (!z.deflating.empty())
        write_front(z);
    if (z.err == 0) {
        std::string end;
        put32(end, 0x08074b50);  // the data descriptor
        put32(end, z.crc);
        put32(end, static_cast<std::uint32_t>(z.deflated));
        put32(end, static_cast<std::uint32_t>(z.text));
        std::uint64_t directory_at = z.file.written + end.size();
        std::string entry;
        put32(entry, 0x02014b50);
        put16(entry, version_needed);  // made by: MS-DOS, as the version needed
        put_common(entry, z, z.crc, z.deflated, z.text);
        put16(entry, 0);  // no comment
        put16(entry, 0);  // disk 0
        put16(entry, 1);  // a text file
        put32(entry, 0);  // no host attributes
        put32(entry, 0);  // the local header's offset
        entry += z.name;
        end += entry;
        put32(end, 0x06054b50);  // the end of the central directory
        put16(end, 0);
        put16(end, 0);
        put16(end, 1);
        put16(end, 1);
        put32(end, static_cast<std::uint32_t>(entry.size()));
        put32(end, static_cast<std::uint32_t>(directory_at));
        put16(end, 0);  // no comment
        whole_write(z.file, end);
        keep_file_error(z);
    }
    if (z.err != 0) {
        zip_drop(z);
        return z.err;
    }
    z.err = whole_commit(z.file);
    return z.err;
}

void zip_drop(zip_file& z)
{
    while (!z.deflating.empty())
        z.deflating.pop_front();  // each waits for its deflater
    whole_drop(z.file);
}

std::string zip_entry_name(std::string_view dos_path)
{
    size_t sep = dos_path.find_last_of("\\/");
    std::string_view base = sep == std::string_view::npos ? dos_path : dos_path.substr(sep + 1);
    base = base.substr(0, base.rfind('.'));
    std::string name;
    for (char c : base) {
        if (name.size() == 8)
            break;
        c = ascii_upper(c);
        if (c != '.' && valid_dos_name(std::string_view(&c, 1)))
            name += c;
    }
    return (name.empty() ? std::string("FILES") : name) + ".TXT";
}
