#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

struct archive_closer {
    void operator()(archive* a) const { archive_write_free(a); }
};

enum class kind { zip, zip_stored, zip_encrypted, seven_zip, tar, tar_gz, tar_bz2, tar_xz };

struct member {
    std::string name;
    std::string data;
};

// Writes an archive of the given kind, its members in order.
void write_archive(const std::string& path, kind k, const std::vector<member>& members)
{
    std::unique_ptr<archive, archive_closer> a(archive_write_new());
    switch (k) {
    case kind::zip:
        ASSERT_EQ(archive_write_set_format_zip(a.get()), ARCHIVE_OK);
        break;
    case kind::zip_stored:
        ASSERT_EQ(archive_write_set_format_zip(a.get()), ARCHIVE_OK);
        ASSERT_EQ(archive_write_set_options(a.get(), "zip:compression=store"), ARCHIVE_OK);
        break;
    case kind::zip_encrypted:
        ASSERT_EQ(archive_write_set_format_zip(a.get()), ARCHIVE_OK);
        ASSERT_EQ(archive_write_set_options(a.get(), "zip:encryption=traditional"), ARCHIVE_OK);
        ASSERT_EQ(archive_write_set_passphrase(a.get(), "sysop"), ARCHIVE_OK);
        break;
    case kind::seven_zip:
        ASSERT_EQ(archive_write_set_format_7zip(a.get()), ARCHIVE_OK);
        break;
    case kind::tar:
    case kind::tar_gz:
    case kind::tar_bz2:
    case kind::tar_xz:
        ASSERT_EQ(archive_write_set_format_pax_restricted(a.get()), ARCHIVE_OK);
        if (k == kind::tar_gz) {
            ASSERT_EQ(archive_write_add_filter_gzip(a.get()), ARCHIVE_OK);
        } else if (k == kind::tar_bz2) {
            ASSERT_EQ(archive_write_add_filter_bzip2(a.get()), ARCHIVE_OK);
        } else if (k == kind::tar_xz) {
            ASSERT_EQ(archive_write_add_filter_xz(a.get()), ARCHIVE_OK);
        }
        break;
    }
    ASSERT_EQ(archive_write_open_filename(a.get(), path.c_str()), ARCHIVE_OK) << archive_error_string(a.get());
    for (const member& m : members) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(e.get(), m.name.c_str());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        archive_entry_set_size(e.get(), static_cast<la_int64_t>(m.data.size()));
        ASSERT_EQ(archive_write_header(a.get(), e.get()), ARCHIVE_OK) << archive_error_string(a.get());
        ASSERT_EQ(archive_write_data(a.get(), m.data.data(), m.data.size()),
                  static_cast<la_ssize_t>(m.data.size()));
    }
    ASSERT_EQ(archive_write_close(a.get()), ARCHIVE_OK) << archive_error_string(a.get());
}

// Makes every header of the ZIP archive at `path`, which holds one member written by
// libarchive (a local header, a data descriptor and a central directory entry), say
// that the member unpacks to one byte more than it does.
void misstate_unpacked_size(const std::string& path)
{
    std::string zip = read_file(path);
    auto add_one = [&](size_t at) {
        ASSERT_LE(at + 4, zip.size());
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(zip[at + i]);
        ++v;
        for (int i = 0; i < 4; ++i)
            zip[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The unpacked size's place in each kind of header.
    for (auto [signature, offset] : {std::pair<std::string, size_t>{"PK\3\4", 22}, {"PK\7\x08", 12}, {"PK\1\2", 24}}) {
        size_t at = zip.find(signature);
        ASSERT_NE(at, std::string::npos) << signature;
        add_one(at + offset);
    }
    write_file(path, zip);
}

// The entries of a listing: each line that begins with a name, with the lines that
// carry its description on.
std::vector<std::vector<std::string>> entries_of(const std::string& listing)
{
    std::vector<std::vector<std::string>> entries;
    for (const std::string& line : split_lines(listing)) {
        if (line.empty() || line[0] != ' ' || entries.empty())
            entries.push_back({});
        entries.back().push_back(line);
    }
    return entries;
}

// The entry of the listing whose line begins with `name`, or nothing.
std::vector<std::string> entry_of(const std::string& listing, const std::string& name)
{
    for (const auto& e : entries_of(listing)) {
        if (e[0].rfind(name, 0) == 0)
            return e;
    }
    return {};
}

// An entry as adopted: the name at the indent, then the description's lines.
std::vector<std::string> adopted(const std::string& name, const std::vector<std::string>& desc, int indent = 14)
{
    std::vector<std::string> lines;
    int pad = std::max(indent - static_cast<int>(name.size()), 1);
    lines.push_back(name + std::string(static_cast<size_t>(pad), ' ') + desc[0]);
    for (size_t i = 1; i < desc.size(); ++i)
        lines.push_back(std::string(indent > 1 ? indent : 1, ' ') + desc[i]);
    return lines;
}

const std::vector<std::string> placeholder{"Description missing"};

std::string upper(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Runs the program over the area AREA with these configuration lines after the log's.
run_result run_area(const temp_dir& t, const std::string& config)
{
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nQUIET\n" + config + "DIR 0 AREA\n"));
    return run_zorvane(t.path);
}

}  // namespace

// The archives of a real file area, each holding the File_id.diz that the area's
// listing carries for it.
TEST(Diz, RealArchivesAreDescribedByTheirOwnDescriptions)
{
    const fs::path realdata = fs::path(ZORVANE_REALDATA) / "bfds";
    if (!fs::exists(realdata / "archives"))
        GTEST_SKIP() << "no real data at " << realdata;

    // The real listing's description of each file: the lines after its name line,
    // without the blanks that indent them.
    std::map<std::string, std::vector<std::string>> described;
    for (const auto& e : entries_of(read_file((realdata / "FILES.BBS").string()))) {
        std::vector<std::string> lines;
        for (size_t i = 1; i < e.size(); ++i)
            lines.push_back(e[i].substr(std::min(e[i].find_first_not_of(' '), e[i].size())));
        described.emplace(upper(e[0].substr(0, e[0].find(' '))), lines);
    }
    // Where the listing's text was not taken from the archive as it is.
    described["CALENDAR.ZIP"].back() += "!";

    for (bool diz : {true, false}) {
        SCOPED_TRACE(diz ? "DIZ" : "no DIZ");
        temp_dir t;
        make_dir(t / "AREA");
        std::vector<std::string> names;  // as the directory spells them, which the entries keep
        for (const auto& f : fs::directory_iterator(realdata / "archives")) {
            fs::copy_file(f.path(), t / ("AREA/" + f.path().filename().string()));
            names.push_back(f.path().filename().string());
        }
        run_result r = run_area(t, diz ? "ADOPT\nDIZ\n" : "ADOPT\n");
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

        std::string listing = read_file(t / "AREA/FILES.NEW");
        for (const std::string& name : names) {
            const std::vector<std::string>& description = described[upper(name)];
            ASSERT_FALSE(description.empty()) << name;
            EXPECT_EQ(entry_of(listing, name), adopted(name, diz ? description : placeholder)) << name;
        }
        std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
        EXPECT_EQ(lines_with(log, "+ Adopted file: ").size(), names.size());
        std::vector<std::string> modes = lines_with(log, "~ ");
        auto adopt_mode = std::find(modes.begin(), modes.end(), "~ Adopt mode on.");
        ASSERT_NE(adopt_mode, modes.end());
        EXPECT_EQ(adopt_mode + 1 != modes.end() && adopt_mode[1] == "~ Diz mode on.", diz);
    }
}

// Archives of every kind the area may hold, and the description each gives; the
// placeholder, with a line in the log that says why, wherever none can be had.
TEST(Diz, DescriptionsAreCleanedAndEveryFailureFallsBackToThePlaceholder)
{
    std::string art =
        "\r\n   \r\n"
        "\x1b[1;33m\xdb\xdb\xb2\xb1\xb0 DOOR KIT \xb0\xb1\xb2\xdb\xdb\x1b[0m   \r\n"
        "\x1b[0;36mVersion\t2.1\x07\x1b[K\r\n"
        "\r\n"
        "by a sysop \x1b[5m\x01\x1b[0m\r\n"
        "\r\n\r\n\x1a" "SAUCE00DOOR KIT";
    std::string twelve;
    std::vector<std::string> first_ten;
    for (int i = 1; i <= 12; ++i) {
        twelve += "Line " + std::to_string(i) + "\r\n";
        if (i <= 10)
            first_ten.push_back("Line " + std::to_string(i));
    }

    struct {
        const char* name;
        kind k;
        std::vector<member> members;
        std::vector<std::string> desc;  // the placeholder when none can be had
    } cases[] = {
        {"SDI.ZIP", kind::zip, {{"README.TXT", "x"}, {"DESC.SDI", "The older kind\r\n"}}, {"The older kind"}},
        {"BOTH.ZIP", kind::zip, {{"desc.sdi", "Not this one"}, {"File_Id.Diz", "This one\r\n"}}, {"This one"}},
        {"ART.ZIP", kind::seven_zip, {{"FILE_ID.DIZ", art}},
         {"\xdb\xdb\xb2\xb1\xb0 DOOR KIT \xb0\xb1\xb2\xdb\xdb", "Version 2.1", "", "by a sysop"}},
        {"LONG.TGZ", kind::tar_gz, {{"./file_id.diz", twelve}}, first_ten},
        {"EMPTY.ZIP", kind::zip, {{"FILE_ID.DIZ", "\r\n   \r\n\x1b[0m\r\n"}}, placeholder},
        {"NESTED.ZIP", kind::zip, {{"DOCS/FILE_ID.DIZ", "Not at the top\r\n"}}, placeholder},
        {"SECRET.ZIP", kind::zip_encrypted, {{"FILE_ID.DIZ", "Locked away\r\n"}}, placeholder},
        {"DAMAGED.ZIP", kind::zip_stored, {{"FILE_ID.DIZ", "A damaged description\r\n"}}, placeholder},
        // libarchive's message for it ends in a line end.
        {"BADSIZE.ZIP", kind::zip, {{"FILE_ID.DIZ", "A description\r\n"}}, placeholder},
    };

    temp_dir t;
    make_dir(t / "AREA");
    for (const auto& c : cases)
        write_archive(t / ("AREA/" + std::string(c.name)), c.k, c.members);
    std::string damaged = read_file(t / "AREA/DAMAGED.ZIP");
    damaged[damaged.find("damaged")] = 'D';  // the stored text no longer matches its CRC
    write_file(t / "AREA/DAMAGED.ZIP", damaged);
    misstate_unpacked_size(t / "AREA/BADSIZE.ZIP");
    write_file(t / "AREA/NOTZIP.ZIP", "This is no archive, whatever its name says.\r\n");

    run_result r = run_area(t, "ADOPT\nDIZ\nVERBOSE\n");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::string listing = read_file(t / "AREA/FILES.NEW");
    std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
    auto check = [&](const std::string& name, const std::vector<std::string>& desc) {
        EXPECT_EQ(entry_of(listing, name), adopted(name, desc)) << name;
        EXPECT_EQ(lines_with(log, "~ No description for " + name + ": ").size(), desc == placeholder ? 1u : 0u)
            << name;
        EXPECT_EQ(lines_with(log, "+ Adopted file: " + name).size(), 1u) << name;
    };
    for (const auto& c : cases)
        check(c.name, c.desc);
    check("NOTZIP.ZIP", placeholder);
    // What a library says never breaks a line of the log: each begins with its mark.
    for (const std::string& line : log)
        EXPECT_TRUE(line.size() >= 2 && std::string("~!%-*+#").find(line[0]) != std::string::npos && line[1] == ' ')
            << line;
    std::vector<std::string> wrong = lines_with(log, "~ No description for BADSIZE.ZIP: ");
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_EQ(wrong[0].find('^'), std::string::npos) << wrong[0];
    EXPECT_EQ(wrong[0].substr(wrong[0].size() - 2), ").") << wrong[0];
}

// A description carried on keeps at least one blank before it, so that it never
// reads as a file name, at whatever indent.
TEST(Diz, ContinuationLinesBeginAtTheIndent)
{
    for (int indent : {0, 1, 20}) {
        SCOPED_TRACE(indent);
        temp_dir t;
        make_dir(t / "AREA");
        write_archive(t / "AREA/TWO.ZIP", kind::zip, {{"FILE_ID.DIZ", "First line\r\nSecond line\r\n"}});
        run_result r = run_area(t, "ADOPT\nDIZ\nINDENT " + std::to_string(indent) + "\n");
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(entry_of(read_file(t / "AREA/FILES.NEW"), "TWO.ZIP"),
                  adopted("TWO.ZIP", {"First line", "Second line"}, indent));
    }
}

namespace {

struct reader_closer {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Whether every entry of the ZIP archive at `path` unpacks without error when the
// archive is read from its start, as a stream.
bool unpacks_as_stream(const std::string& path)
{
    std::unique_ptr<archive, reader_closer> a(archive_read_new());
    archive_read_support_format_zip_streamable(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), 16 * 1024) != ARCHIVE_OK)
        return false;
    archive_entry* e;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        const void* block;
        size_t size;
        la_int64_t offset;
        int d;
        while ((d = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK) {
        }
        if (d != ARCHIVE_EOF)
            return false;
    }
    return r == ARCHIVE_EOF;
}

}  // namespace

// An uploaded archive can pack gigabytes of zeros, or millions of empty entries,
// before its description. The search stops past 16 MiB of unpacked data or 10,000
// entries: the file keeps the placeholder, and the log says so whether VERBOSE is on
// or not. A ZIP archive is read through its central directory and a plain tar file
// by its entries' sizes, so the data before their descriptions is never unpacked.
TEST(Diz, TheSearchForADescriptionStopsAtItsBounds)
{
    const std::string over(17 << 20, '\0');
    const std::string under(15 << 20, '\0');
    const member diz{"FILE_ID.DIZ", "Packed away\r\n"};
    const std::vector<std::string> read{"Packed away"};
    auto empties = [&](int n) {
        std::vector<member> members;
        for (int i = 0; i < n; ++i)
            members.push_back({"EMPTY" + std::to_string(i) + ".TXT", ""});
        members.push_back(diz);
        return members;
    };
    const std::string by_size = "the search stopped after 16 MiB of unpacked data";
    const std::string by_count = "the search stopped after 10000 entries";

    struct {
        const char* name;
        kind k;
        std::vector<member> members;
        std::string bound;  // empty when the description is read
    } cases[] = {
        {"BOMB.TGZ", kind::tar_gz, {{"ZEROS.DAT", over}, diz}, by_size},
        {"BOMB.TBZ", kind::tar_bz2, {{"ZEROS.DAT", over}, diz}, by_size},
        {"BOMB.TXZ", kind::tar_xz, {{"ZEROS.DAT", over}, diz}, by_size},
        {"BOMB.7Z", kind::seven_zip, {{"ZEROS.DAT", over}, diz}, by_size},
        // A DESC.SDI counts only when no FILE_ID.DIZ follows, which is not known here.
        {"SDI.TGZ", kind::tar_gz, {{"DESC.SDI", "The older kind\r\n"}, {"ZEROS.DAT", over}}, by_size},
        {"MANY.TGZ", kind::tar_gz, empties(10000), by_count},
        {"MANY.ZIP", kind::zip, empties(10000), by_count},
        {"WITHIN.TXZ", kind::tar_xz, {{"ZEROS.DAT", under}, diz}, ""},
        {"WITHIN.7Z", kind::seven_zip, {{"ZEROS.DAT", under}, diz}, ""},
        {"FULL.TGZ", kind::tar_gz, empties(9999), ""},
        {"PLAIN.TAR", kind::tar, {{"ZEROS.DAT", over}, diz}, ""},
        {"LARGE.ZIP", kind::zip, {{"ZEROS.DAT", over}, diz}, ""},
    };

    temp_dir t;
    make_dir(t / "AREA");
    for (const auto& c : cases)
        write_archive(t / ("AREA/" + std::string(c.name)), c.k, c.members);
    // The zeros before the ZIP archive's description no longer unpack: only a reader
    // that never unpacks them reaches the description.
    std::string large = read_file(t / "AREA/LARGE.ZIP");
    large.replace(large.size() / 2, 64, 64, '\0');
    write_file(t / "AREA/LARGE.ZIP", large);
    ASSERT_FALSE(unpacks_as_stream(t / "AREA/LARGE.ZIP"));

    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "VERBOSE" : "not VERBOSE");
        fs::remove(t / "ZORVANE.LOG");
        run_result r = run_area(t, verbose ? "ADOPT\nDIZ\nVERBOSE\n" : "ADOPT\nDIZ\n");
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        std::string listing = read_file(t / "AREA/FILES.NEW");
        std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
        for (const auto& c : cases) {
            std::vector<std::string> stopped;
            if (!c.bound.empty())
                stopped.push_back("! No description taken from AREA\\" + std::string(c.name) + ": " + c.bound + ".");
            EXPECT_EQ(entry_of(listing, c.name), adopted(c.name, c.bound.empty() ? read : placeholder)) << c.name;
            EXPECT_EQ(lines_with(log, "! No description taken from AREA\\" + std::string(c.name) + ":"), stopped)
                << c.name;
            EXPECT_EQ(lines_with(log, "~ No description for " + std::string(c.name) + ":").size(), 0u) << c.name;
        }
    }
}
