// Bad input: binary data in the configuration, the Maximus file and the listing,
// values longer than their fields, numbers that overflow, bytes above 127. Each gets a
// clear message and changes nothing it should not; a listing line is copied byte for
// byte whatever it holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "harness.h"

namespace {

using namespace std::string_literals;

const std::time_t recent = local_noon(2024, 3, 20);
const std::time_t ancient = local_noon(2001, 6, 1);
const std::string listing = "KEEP.ZIP  kept\r\nOTHER.ZIP  other\r\n";

// Area A: a listing last written long ago and two recent files. Nothing may harm them.
struct bad_input_run {
    temp_dir t;
    run_result r;

    bad_input_run(const std::string& area_listing = listing)
    {
        write_file(t / "A/FILES.BBS", area_listing, ancient);
        write_file(t / "A/KEEP.ZIP", "keep", recent);
        write_file(t / "A/OTHER.ZIP", "other", recent);
        write_file(t / "ZORVANE.LOG", "", local_noon(2024, 3, 27));
    }
    // Runs with a configuration of these bytes after a LOG and a NEWLOG line.
    void run(const std::string& cfg, const std::vector<std::string>& args = {})
    {
        write_file(t / "ZORVANE.CFG", "LOG ZORVANE.LOG\r\nNEWLOG\r\n" + cfg);
        r = run_zorvane(t.path, args);
        EXPECT_EQ(read_file(t / "A/KEEP.ZIP"), "keep");
        EXPECT_EQ(read_file(t / "A/OTHER.ZIP"), "other");
    }
    std::vector<std::string> errors() const { return lines_with(log_lines(t / "ZORVANE.LOG"), "!"); }
};

// Bytes without a line end or a Ctrl-Z, from a fixed seed.
std::string binary(size_t n)
{
    std::mt19937 random(1994);
    std::string bytes;
    while (bytes.size() < n) {
        char c = static_cast<char>(random() & 0xff);
        if (c != '\n' && c != '\r' && c != '\x1a')
            bytes += c;
    }
    return bytes;
}

const std::string twenty_mb(20 * 1024 * 1024, 'x');

}  // namespace

TEST(BadInput, BinaryDataInTheConfigurationOrTheMaximusFile)
{
    struct {
        const char* what;
        std::string cfg;  // after the LOG and NEWLOG lines
        std::string ctl;  // the Maximus file MAX.CTL
        std::vector<std::string> errors;
        bool maintained;  // whether area A got its new listing
    } cases[] = {
        {"NUL bytes", "\0KILLOLD\0\r\nDIR 30 A\0\r\nDIR 30 A\r\n"s, "",
         {"! Unable to open A^@\\ZORVANE.$$$ temp file...", "! A^@\\: Invalid argument. The directory is left as it was."},
         true},
        {"no line end at all", "\xff" + binary(64 * 1024), "", {}, false},
        {"a line of 20 MB", twenty_mb + "\r\nDIR 30 A\r\n", "", {}, true},
        {"lone CRs, which are dropped", "DIR 30 \rA\r\n", "", {}, true},
        {"Ctrl-Zs that pad the end", "DIR 30 A\r\n" + std::string(300, '\x1a'), "", {}, true},
        {"a Maximus file with NUL bytes", "MAX MAX.CTL\r\n", "Download A\0B\r\nEnd Area\r\n\0\0\0"s,
         {"! Unable to open A^@B\\ZORVANE.$$$ temp file...", "! A^@B\\: Invalid argument. The directory is left as it was."},
         false},
        {"a Maximus file without line ends", "MAX MAX.CTL\r\n", "\x80" + binary(64 * 1024), {}, false},
        {"a Maximus file of one line of 20 MB", "MAX MAX.CTL\r\n", "Download " + twenty_mb,
         {"! Maximus area without a name, line 1: no end line before the file ends, so the area is not added."},
         false},
        {"a Maximus file of CR line ends", "MAX MAX.CTL\r\n", "Down\rload A\r\rEnd Area\r",
         {"! Maximus files configuration, line 4: an end line outside any area ignored."}, false},
        {"a Maximus file with a Ctrl-Z in the middle", "MAX MAX.CTL\r\n", "Download A\r\nEnd Area\r\n\x1a" "Download B",
         {"! Unable to read Maximus files configuration: text goes on after a Ctrl-Z"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bad_input_run b;
        write_file(b.t / "MAX.CTL", c.ctl);
        b.run(c.cfg);
        EXPECT_EQ(b.r.exit_code, 0);
        EXPECT_EQ(read_file(b.t / "A/FILES.BBS"), listing);
        EXPECT_EQ(file_exists(b.t / "A/FILES.NEW"), c.maintained);
        EXPECT_EQ(b.errors(), c.errors);
    }
}

TEST(BadInput, ACutConfigurationEndsTheRunBeforeAnythingIsDone)
{
    bad_input_run b;
    b.run("DIR 30 A\r\n\x1aKILLOLD\r\n");
    EXPECT_EQ(b.r.exit_code, 10);
    EXPECT_NE(b.r.out.find("Unable to read configuration file: text goes on after a Ctrl-Z\n"), std::string::npos);
    EXPECT_EQ(read_file(b.t / "ZORVANE.LOG"), "");
}

TEST(BadInput, AListingLineIsCopiedByteForByteWhateverItHolds)
{
    std::string bytes = binary(64 * 1024);
    struct {
        const char* what;
        std::string listing;
        std::string copied;  // the new listing, or nothing when the area is left alone
    } cases[] = {
        {"NUL bytes and bytes above 127", "KEEP.ZIP  \0\x80\xff\0 kept\r\n\0\0\r\n\xfe\r\n"s,
         "KEEP.ZIP  \0\x80\xff\0 kept\r\n\0\0\r\n\xfe\r\n"s},
        {"no line end at all", bytes, bytes + "\r\n"},
        {"a line of 20 MB", "KEEP.ZIP  " + twenty_mb, "KEEP.ZIP  " + twenty_mb + "\r\n"},
        {"lone CRs, which are dropped", "KEEP.ZIP  ke\rpt\r\r\n\r", "KEEP.ZIP  kept\r\n"},
        {"Ctrl-Zs that pad the end", listing + std::string(300, '\x1a'), listing},
        {"a Ctrl-Z in the middle", "KEEP.ZIP  kept\r\n\x1aOTHER.ZIP  other\r\n", ""},
        // The text after the padding comes only in a later chunk of the file's reading.
        {"text after Ctrl-Zs that fill the first 64 KiB", listing + std::string(200 * 1024, '\x1a') + "OTHER.ZIP\r\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bad_input_run b(c.listing);
        b.run("KILLOLD\r\nDIR 30 A\r\n");
        EXPECT_EQ(b.r.exit_code, 0);
        EXPECT_EQ(read_file(b.t / "A/FILES.BBS"), c.listing);
        if (c.copied.empty()) {
            EXPECT_FALSE(file_exists(b.t / "A/FILES.NEW"));
            EXPECT_EQ(b.errors(), std::vector<std::string>{"! Unable to read A\\FILES.BBS file: text goes on after "
                                                           "a Ctrl-Z. The directory is left as it was."});
        } else {
            EXPECT_EQ(read_file(b.t / "A/FILES.NEW"), c.copied);
            EXPECT_EQ(b.errors(), std::vector<std::string>{});
        }
    }

    // With WRITE the listing is rewritten from the same lines.
    bad_input_run b("KEEP.ZIP  \0\x80\xff kept\r\n\xfe\rx\r\n"s);
    b.run("WRITE\r\nDIR 30 A\r\n");
    EXPECT_EQ(read_file(b.t / "A/FILES.BBS"), "KEEP.ZIP  \0\x80\xff kept\r\n\xfex\r\n"s);
}

TEST(BadInput, ValuesFarLongerThanTheirFields)
{
    const std::string long_name(300, 'N');
    const std::string long_path(5000, 'p');
    struct {
        const char* what;
        std::string cfg;
        std::vector<std::string> errors;
        const char* target;  // where the new listing was written
    } cases[] = {
        // The listing would be read, but the scan would see it as a file of the area
        // and KILLOLD would delete it.
        {"a listing name with a path", "FILE ./FILES.BBS\r\nWRITE\r\nKILLOLD\r\nDIR 30 A\r\n",
         {"! FILE line without a DOS file name ignored: FILE ./FILES.BBS"}, "FILES.BBS"},
        {"a listing name with a NUL byte", "FILE FILES.BBS\0X\r\nWRITE\r\nKILLOLD\r\nDIR 30 A\r\n"s,
         {"! FILE line without a DOS file name ignored: FILE FILES.BBS^@X"}, "FILES.BBS"},
        {"a listing name of 300 characters", "FILE " + long_name + "\r\nDIR 30 A\r\n",
         {"! FILE line without a DOS file name ignored: FILE " + long_name}, "FILES.NEW"},
        {"an ignore name of 300 characters", "IGNORE " + long_name + "\r\nDIR 30 A\r\n",
         {"! IGNORE line without a DOS file name ignored: IGNORE " + long_name}, "FILES.NEW"},
        {"a directory path of 5000 characters", "DIR 30 " + long_path + "\r\nDIR 30 A\r\n",
         {"! Unable to open " + long_path + "\\ZORVANE.$$$ temp file...",
          "! " + long_path + "\\: File name too long. The directory is left as it was."},
         "FILES.NEW"},
        {"a Maximus path of 5000 characters", "MAX " + long_path + "\r\nDIR 30 A\r\n",
         {"! Unable to open Maximus files configuration..."}, "FILES.NEW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bad_input_run b;
        b.run(c.cfg);
        EXPECT_EQ(b.r.exit_code, 0);
        EXPECT_EQ(b.errors(), c.errors);
        EXPECT_EQ(read_file(b.t / "A/FILES.BBS"), listing);
        EXPECT_EQ(lines_with(log_lines(b.t / "ZORVANE.LOG"), "# Writing"),
                  std::vector<std::string>{"# Writing A\\ZORVANE.$$$ to A\\" + std::string(c.target) + "."});
    }

    bad_input_run b;
    b.run("LOG " + long_path + "\r\nDIR 30 A\r\n");
    EXPECT_EQ(b.r.exit_code, 13);
    EXPECT_NE(b.r.out.find("Unable to open log file...\n" + long_path + ": File name too long\n"),
              std::string::npos);
    b.run("DIR 30 A\r\n", {long_path});
    EXPECT_EQ(b.r.exit_code, 10);
    EXPECT_EQ(b.r.out, "Unable to open configuration file...\n" + long_path + ": File name too long\n");
    EXPECT_FALSE(file_exists(b.t / "A/FILES.NEW"));
}

TEST(BadInput, NumbersThatOverflowTheirFields)
{
    // Cut to its five characters, 99999999999 would be 9999 days, which ages out a file
    // of 2001 against 2024.
    for (const std::string dir : {"DIR 99999999999 A", "DIR -99999999999 A"}) {
        SCOPED_TRACE(dir);
        bad_input_run b;
        write_file(b.t / "A/OLD.ZIP", "old", ancient);
        b.run("KILLOLD\r\n" + dir + "\r\n");
        EXPECT_EQ(read_file(b.t / "A/OLD.ZIP"), "old");
        EXPECT_EQ(b.errors(),
                  std::vector<std::string>{"! DIR age longer than its five characters, the area is never aged: " + dir});
    }
    {
        // DIR, four blanks and 30 reads as 3, as the field gives it; the log says so.
        bad_input_run b;
        write_file(b.t / "A/OLD.ZIP", "old", ancient);
        b.run("DIR    30 A\r\n");
        EXPECT_EQ(b.errors(),
                  std::vector<std::string>{"! DIR age runs past its five characters, read as 3: DIR    30 A"});
    }

    bad_input_run b;
    write_file(b.t / "A/OLD.ZIP", "old", ancient);
    write_file(b.t / "MAX.CTL", "Download A\r\n%Days 30\r\n%Days 99999999999\r\nEnd Area\r\n");
    b.run("KILLOLD\r\nMAX MAX.CTL\r\n");
    EXPECT_EQ(read_file(b.t / "A/OLD.ZIP"), "old");
    EXPECT_EQ(b.errors(), std::vector<std::string>{"! Maximus area without a name, line 3: %Days age longer than its "
                                                   "five characters, so the area is never aged: %Days 99999999999"});

    // An indent only places the descriptions of adopted entries: it is taken as read.
    write_file(b.t / "A/NEW.ZIP", "new", recent);
    b.run("ADOPT\r\nINDENT -99999\r\nDIR 30 A\r\n");
    EXPECT_EQ(b.errors(),
              std::vector<std::string>{"! INDENT value longer than three characters, read as -9: INDENT -99999"});
    EXPECT_EQ(read_file(b.t / "A/FILES.NEW"), listing + "OLD.ZIP Description missing\r\nNEW.ZIP Description missing\r\n");
}

TEST(BadInput, PathsAndNamesWithBytesAbove127)
{
    temp_dir t;
    // A line that begins with such a byte is a comment to the BBS, which names no file.
    write_file(t / "\xc4REA\xe9/FILES.BBS",
               "\x81" "BER.ZIP  a comment\r\nB\x81R.ZIP  \xfc\xe4 kept\r\nGONE.ZIP  gone\r\n");
    write_file(t / "\xc4REA\xe9/B\x81R.ZIP", "listed");
    write_file(t / "\xc4REA\xe9/T\xe9T.ZIP", "unlisted");
    write_file(t / "\xc4REA\xe9/\x81" "BER.ZIP", "unlisted, and no line can name it");
    write_file(t / "ZORVANE.CFG", "LOG L\xf6G.LOG\r\nMISSING\r\nADOPT\r\nDIR 30 \xc4rea\xe9\r\n");
    run_result r = run_zorvane(t.path);
    EXPECT_EQ(r.exit_code, 0);
    // The console shows the bytes as they are.
    EXPECT_NE(r.out.find("\nReading file listing: \xc4rea\xe9\\FILES.BBS...\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(t / "\xc4REA\xe9/FILES.NEW"), "\x81" "BER.ZIP  a comment\r\nB\x81R.ZIP  \xfc\xe4 kept\r\n"
                                                      "T\xe9T.ZIP       Description missing\r\n");
    // The log shows the bytes as their code page 437 characters, in UTF-8.
    std::vector<std::string> log = log_lines(t / "L\xf6G.LOG");
    EXPECT_EQ(std::vector<std::string>(log.begin() + 5, log.end() - 1),
              (std::vector<std::string>{"* Missing file: GONE.ZIP  gone", "+ Adopted file: TΘT.ZIP",
                                        "+ Not adopted, since a listing line cannot begin with its name: üBER.ZIP",
                                        "# Writing ─reaΘ\\ZORVANE.$$$ to ─reaΘ\\FILES.NEW."}));
}
