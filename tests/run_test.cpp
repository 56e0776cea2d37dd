/*
 * Runs the program as a process of its own and checks what it leaves: exit code, console text, log
 * and listings. The tests build a temporary directory with a configuration, a log and areas as
 * needed, call run_zorvane there, and read the files back afterwards. File times are set by hand
 * wherever an outcome hangs on a date, because the program takes its reference date from the log
 * file's own time. Two runs in one directory see each other's files, and some tests depend on that
 * while others put the files back in between.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "dos/clock.h"
#include "harness.h"
#include "zip_read.h"

namespace {

const std::string start_line = "~ Zorvane .98 beta by Dremholt started at";
const std::string end_line = "~ Zorvane .98 beta by Dremholt ended at";

std::string date_line(std::uint16_t packed)
{
    // The value is a packed DOS date printed as a plain decimal number: 27 March 2024 gives 22651.
    return "~ Current date value: " + std::to_string(packed) + ".";
}

std::uint16_t today()
{
    return pack_date(dos_now());
}

}  // namespace

// Exit code 10 stands for a configuration that cannot be opened, 13 for a log that cannot. In the
// cases with 13 the configuration has been read by then, so its echoed lines come before the
// message.
TEST(Run, ExitCodes)
{
    // What the console says: which file could not be opened, and why.
    struct {
        const char* what;
        // The first argument names the configuration file; with none, the program looks for
        // ZORVANE.CFG.
        std::vector<std::string> args;
        const char* cfg;  // ZORVANE.CFG's lines, or nothing for no such file
        int exit_code;
        std::string out;
    } cases[] = {
        {"no configuration file", {}, nullptr, 10,
         "Unable to open configuration file...\nZORVANE.CFG: No such file or directory\n"},
        {"a configuration file that is a directory", {"AREA"}, nullptr, 10,
         "Unable to open configuration file...\nAREA: Is a directory\n"},
        {"no LOG line", {}, "% no LOG line\n", 13,
         "% no LOG line\nUnable to open log file...\nNo LOG line in ZORVANE.CFG names a log file.\n"},
        {"no LOG line in a configuration named", {"OTHER.CFG"}, "QUIET\n", 13,
         "QUIET\nUnable to open log file...\nNo LOG line in OTHER.CFG names a log file.\n"},
        {"a trailing blank: no log name", {}, "QUIET\nLOG ZORVANE.LOG \n", 13,
         "QUIET\nUnable to open log file...\nNo LOG line in ZORVANE.CFG names a log file.\n"},
        {"no such directory", {}, "QUIET\nLOG NOWHERE\\ZORVANE.LOG\n", 13,
         "QUIET\nUnable to open log file...\nNOWHERE\\ZORVANE.LOG: No such file or directory\n"},
        {"a read-only log", {}, "QUIET\nLOG READONLY.LOG\n", 13,
         "QUIET\nUnable to open log file...\nREADONLY.LOG: Permission denied\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir t;
        make_dir(t / "AREA");
        write_file(t / "READONLY.LOG", "");
        // The read-only case needs an account bound by mode bits: root may open a 0444 file for
        // writing all the same.
        ASSERT_EQ(::chmod((t / "READONLY.LOG").c_str(), 0444), 0);
        // The directory case leaves cfg null, so that nothing is written to AREA, which its
        // argument names.
        if (c.cfg != nullptr)
            write_file(t / (c.args.empty() ? "ZORVANE.CFG" : c.args[0]), crlf(c.cfg));
        run_result r = run_zorvane(t.path, c.args);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(Run, ALogThatCannotBeWrittenIsSaidOnceAndEndsWith13)
{
    // A few lines fail only when the log is closed; many fail in the middle of the run.
    for (int files : {1, 3000}) {
        SCOPED_TRACE(std::to_string(files) + " files to adopt");
        temp_dir t;
        for (int i = 0; i < files; ++i)
            write_file(t / "A/F" + std::to_string(i) + ".ZIP", "", local_noon(2024, 3, 20));
        write_file(t / "ZORVANE.CFG", crlf("LOG /dev/full\nQUIET\nADOPT\nDIR 30 A\n"));
        run_result r = run_zorvane(t.path);
        EXPECT_EQ(r.exit_code, 13);
        std::vector<std::string> err = split_lines(r.err);
        // Sorted, so that the order of the two messages does not matter. Comparing the whole list
        // is what proves "once": a message repeated for each failed write would make it longer.
        std::sort(err.begin(), err.end());
        EXPECT_EQ(err, (std::vector<std::string>{"remove: No such file or directory",
                                                 "zorvane: log /dev/full: No space left on device"}));
        // The run went on: the area was done.
        EXPECT_EQ(split_lines(read_file(t / "A/FILES.NEW")).size(), static_cast<size_t>(files));
    }
}

TEST(Run, ALogLineAloneGivesTheFourLines)
{
    temp_dir t;
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\n"));
    run_result r = run_zorvane(t.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "LOG ZORVANE.LOG\n");
    // The indent line appears though no INDENT line asks for it: the mode is on by default.
    EXPECT_EQ(log_lines(t / "ZORVANE.LOG"),
              (std::vector<std::string>{start_line, "~ Indent mode on.", date_line(today()), end_line}));
    // Read raw, since log_lines gives the first line without its clock, as the comparison above
    // shows.
    std::string raw = read_file(t / "ZORVANE.LOG");
    EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
    // The clock fields: HH:MM:SS and MM/DD/YY.
    std::string first = raw.substr(0, raw.find("\r\n"));
    // The 21 characters are a blank, 8 for the time, 4 for " on " and 8 for the date. The first
    // colon is thus at offset 3, after the blank and two digits, and " on " at offset 9.
    EXPECT_TRUE(first.size() == start_line.size() + 21 && first[start_line.size() + 3] == ':' &&
                first.substr(start_line.size() + 9, 4) == " on " && first[first.size() - 3] == '/')
        << first;
}

TEST(Run, ModeLinesInTheirOrderThenHeldMessages)
{
    temp_dir t;
    // The modes stand here in another order than the log gives them, and one in lower case. The
    // DIR line without a path comes before the LOG line, so its message has to wait until there is
    // a log to take it.
    write_file(t / "my.cfg", crlf("killold\nADOPT\nMISSING\nWRITE\nNEWLOG\nVERBOSE\nNODUPE\nDIR 30 \n"
                                  "LOG RUN.LOG\n"));
    run_result r = run_zorvane(t.path, {"my.cfg", "ignored.cfg"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(log_lines(t / "RUN.LOG"),
              (std::vector<std::string>{start_line, "~ Verbose mode on.", "~ Overwrite mode on.",
                                        "~ Indent mode on.", "~ Write mode on.", "~ Missing mode on.",
                                        "~ Adopt mode on.", "! DIR line without a path ignored: DIR 30 ",
                                        "~ Killold mode on.", date_line(today()), end_line}));

    // INDENT 0 takes the indent line away, and NEWLOG drops the earlier run's lines, so only this
    // run's remain.
    write_file(t / "my.cfg", crlf("LOG RUN.LOG\nINDENT 0\nNEWLOG\n"));
    run_zorvane(t.path, {"my.cfg"});
    EXPECT_EQ(log_lines(t / "RUN.LOG"), (std::vector<std::string>{start_line, "~ Overwrite mode on.",
                                                                   date_line(today()), end_line}));
}

TEST(Run, TheReferenceDateIsTheLogsDateBeforeTheRun)
{
    // With NEWLOG the old log is overwritten, so its date must be taken before that happens.
    for (bool newlog : {false, true}) {
        temp_dir t;
        write_file(t / "ZORVANE.CFG", crlf(std::string("LOG ZORVANE.LOG\n") + (newlog ? "NEWLOG\n" : "")));
        write_file(t / "ZORVANE.LOG", crlf("~ an earlier run\n"), local_noon(2024, 3, 27));
        EXPECT_EQ(run_zorvane(t.path).exit_code, 0);
        std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
        // Years count from 1980: 2024 gives 44 above bit 9, the month 3 sits above bit 5, and the
        // day 27 below; 22528 + 96 + 27 = 22651.
        std::uint16_t packed = (44 << 9) | (3 << 5) | 27;
        EXPECT_EQ(lines_with(log, "~ Current date value:"), std::vector<std::string>{date_line(packed)});
        EXPECT_EQ(log.front() == "~ an earlier run", !newlog);

        run_zorvane(t.path);  // the log now has today's date
        // The last match, since without NEWLOG the first run's date line is still in the log.
        EXPECT_EQ(lines_with(log_lines(t / "ZORVANE.LOG"), "~ Current date value:").back(), date_line(today()));
    }
}

TEST(Run, WithoutNewlogRunsFollowEachOther)
{
    temp_dir t;
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\n"));
    run_zorvane(t.path);
    run_zorvane(t.path);
    EXPECT_EQ(lines_with(log_lines(t / "ZORVANE.LOG"), start_line).size(), 2u);
}

TEST(Run, TheEchoStopsAfterTheFirstQuietLine)
{
    temp_dir t;
    write_file(t / "AREA/FILES.BBS", "");
    write_file(t / "ZORVANE.CFG", "LOG ZORVANE.LOG\r\n% comment\r\nQUIET\r\nQUIET\r\nDIR 0 AREA");
    run_result r = run_zorvane(t.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "LOG ZORVANE.LOG\n% comment\nQUIET\n");  // no progress line either

    write_file(t / "ZORVANE.CFG", "LOG ZORVANE.LOG\r\nDIR 0 AREA");  // a last line without line end
    r = run_zorvane(t.path);
    // The echo adds no line end of its own, so the progress line follows directly on "AREA".
    EXPECT_EQ(r.out, "LOG ZORVANE.LOG\nDIR 0 AREAReading file listing: AREA\\FILES.BBS...\n");
}

TEST(Run, LongConfigurationLinesAreReadWhole)
{
    temp_dir t;
    write_file(t / "AREA/OLD.ZIP", "x", local_noon(2001, 1, 1));
    // A comment that would put KILLOLD at the start of its second 79-character piece.
    std::string comment = "%" + std::string(78, '-') + "KILLOLD";
    // A path of 300 characters makes the IGNORE line far longer than one such piece too.
    std::string path(300, 'x');
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\n" + comment + "\nDIR 30 AREA\nIGNORE " + path + "\n"));
    EXPECT_EQ(run_zorvane(t.path).exit_code, 0);
    std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
    EXPECT_TRUE(lines_with(log, "~ Killold").empty());
    EXPECT_TRUE(file_exists(t / "AREA/OLD.ZIP"));
    // This line shows that the area was worked and the old file was considered; without it, the
    // file might have survived merely because the DIR line was lost.
    EXPECT_EQ(lines_with(log, "- No Kill: AREA\\OLD.ZIP").size(), 1u);
}

// An account at its limit of processes can start no thread: the lists are written all
// the same, by the run's own thread, and every area is worked.
TEST(Run, ARunWithoutThreadsWritesItsListsAllTheSame)
{
    if (!file_exists(strace))
        GTEST_SKIP() << "needs strace";
    temp_dir t;
    write_file(t / "A/FILES.BBS", crlf("ONE.ZIP  the first\nGONE.ZIP  gone\n"));
    write_file(t / "A/ONE.ZIP", "1", local_noon(2024, 3, 25));
    write_file(t / "A/NEW.ZIP", "22", local_noon(2024, 3, 26));
    write_file(t / "ZORVANE.CFG",
               crlf("LOG ZORVANE.LOG\nQUIET\nWRITE\nMISSING\nADOPT\nALLFILES ALL.ZIP\nNEWFILES 7 NEW.HTM\nDIR 30 A\n"));
    struct lists {
        std::string all, fresh;
    } got[2];
    // The flag is also the index: got[1] holds the lists made with threads, got[0] those made
    // without.
    for (int threads = 1; threads >= 0; --threads) {
        SCOPED_TRACE(threads ? "with threads" : "without threads");
        // The first run leaves today's date on the log, so it is set back for both runs to work
        // from the same reference date.
        write_file(t / "ZORVANE.LOG", "", local_noon(2024, 3, 27));
        run_options opt;
        if (!threads) {
            // LeakSanitizer cannot do its check in a process that strace is already tracing.
            opt.env = without_leak_check();
            // Every clone call of the program fails with EAGAIN, the error a process limit gives;
            // strace's own output goes to /dev/null and it passes on the program's exit code.
            opt.wrapper = {strace, "-qq", "-o", "/dev/null", "-e", "trace=clone,clone3", "-e",
                           "inject=clone,clone3:error=EAGAIN"};
        }
        // The two runs happen at different times, yet their lists are compared whole, so
        // made_fixed is given the span in which each was made.
        std::time_t before = std::time(nullptr);
        ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);
        std::time_t after = std::time(nullptr);
        std::vector<entry_read> entries = read_zip(t / "ALL.ZIP", true);
        ASSERT_EQ(entries.size(), 1u);
        got[threads] = {made_fixed(entries[0].data, before, after), made_fixed(read_file(t / "NEW.HTM"), before, after)};
        // The first run rewrites the listing, so the second gets the original back. After the
        // second it stays as written, for the last check.
        if (threads)
            write_file(t / "A/FILES.BBS", crlf("ONE.ZIP  the first\nGONE.ZIP  gone\n"));
    }
    EXPECT_EQ(got[0].all, got[1].all);
    EXPECT_EQ(got[0].fresh, got[1].fresh);
    // Guards against two lists that are equal only because both lack the files.
    EXPECT_NE(got[0].all.find("NEW.ZIP"), std::string::npos);
    // GONE.ZIP has no file and loses its line, while NEW.ZIP had no line and is adopted.
    EXPECT_EQ(read_file(t / "A/FILES.BBS"), crlf("ONE.ZIP  the first\nNEW.ZIP       Description missing\n"));
}
