// A listing as Maximus writes and reads it: LF line ends, entries printed "%-12s %s",
// comment lines and boxes drawn in code page 437 between the sections, long upload
// names, tabs, and a section for the staff at the end. Every mode keeps the comments
// and the lines naming no DOS file as they stand; the lists show the comments where
// they stand and nothing of the staff's section.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const std::time_t old_day = local_noon(2023, 6, 1);
const std::time_t new_day = local_noon(2024, 3, 25);

// An area run, its log dated so that the new-files list of 7 days begins on 2024-03-20.
struct bbs_area {
    temp_dir t;
    std::time_t before = 0, after = 0;  // the clock around the last run

    run_result run(const std::string& cfg_lines, const run_options& opt = {})
    {
        write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\n" + cfg_lines));
        write_file(t / "ZORVANE.LOG", "", local_noon(2024, 3, 27));
        before = std::time(nullptr);
        run_result r = run_zorvane(t.path, {}, opt);
        after = std::time(nullptr);
        return r;
    }
    std::vector<std::string> findings() const { return log_findings(t / "ZORVANE.LOG"); }
    std::string file(const std::string& rel) const { return read_file(t / rel); }
    // A list the last run wrote, with the time it was made fixed.
    std::string list(const std::string& rel) const { return made_fixed(file(rel), before, after); }
    bool has(const std::string& rel) const { return file_exists(t / rel); }
};

// A listing line as Maximus prints an entry: the name padded to 12, a blank, the
// description.
std::string entry(const std::string& name, const std::string& desc)
{
    return name + std::string(name.size() < 12 ? 12 - name.size() : 0, ' ') + " " + desc + "\n";
}

// A box around `text` drawn in code page 437, three lines of the listing.
std::string cp437_box(const std::string& text)
{
    std::string rule(text.size() + 2, '\xcd');
    return "\xc9" + rule + "\xbb\n\xba " + text + " \xba\n\xc8" + rule + "\xbc\n";
}

// The same box's lines as the page shows them, in UTF-8.
std::vector<std::string> utf8_box(const std::string& text)
{
    std::string rule;
    for (size_t i = 0; i < text.size() + 2; ++i)
        rule += "═";
    return {"╔" + rule + "╗", "║ " + text + " ║", "╚" + rule + "╝"};
}

const std::string header_box = "Picks of the month";
const std::string games_box = "Games";

// The listing in the pieces the modes drop.
const std::string head = cp437_box(header_box) + "\n" + entry("README.TXT", "About this area") +
                         "--- Archivers ---\n" + entry("PKZ204G.EXE", "PKZIP 2.04g, the archiver");
const std::string first_tools = entry("TOOLS.ZIP", "Tools, release 1");  // a duplicate
const std::string arj = "ARJ250.EXE\tARJ 2.50 archiver\n"
                        "\tfor DOS 3.0 and later\n";
const std::string missing_lha = entry("LHA213.EXE", "LHA 2.13") + "\tthe Japanese archiver\n\n";
// What ADOPT adds, above the staff's section: the file as the directory spells it,
// padded to the indent.
const std::string adopted_entry = "Newtool.zip   Description missing\n";
// The listing's middle, the adopted entry in it or not.
std::string middle_for(bool with_adopted)
{
    return "A-long-upload-name.zip Uploaded by a caller\n"
           "--- Utilities & tools ---\n"
           "    all of them freeware\n"
           "\n" +
           entry("tools.zip", "Tools, release 2") + cp437_box(games_box) + entry("DOOM.ZIP", "Doom, the shareware episode") +
           (with_adopted ? adopted_entry : "") + "@ For the sysop only\n";
}
const std::string middle = middle_for(false);
const std::string missing_staff = entry("GONE.TXT", "Notes the sysop deleted");
const std::string staff_tools = "--- Staff tools ---\n" + entry("SYSOP.ZIP", "The sysop's tools");
const std::string listing = head + first_tools + arj + missing_lha + middle + missing_staff + staff_tools;

// The area: files as the directory spells them, of the sizes and dates the lists show.
void make_area(const bbs_area& a)
{
    write_file(a.t / "AREA/FILES.BBS", listing);
    struct {
        const char* name;
        size_t size;
        std::time_t mtime;
    } files[] = {
        {"README.TXT", 812, old_day},
        {"PKZ204G.EXE", 202, old_day},
        {"ARJ250.EXE", 250, new_day},
        {"Tools.Zip", 6, old_day},
        {"doom.zip", 1024, new_day},
        {"SYSOP.ZIP", 99, new_day},
        {"Newtool.zip", 11, new_day},
        // Valid DOS names that no listing line can begin with.
        {"@STAFF.TXT", 4, old_day},
        {"-README.TXT", 3, old_day},
        // Names that are no DOS names: the program does not see these files.
        {"SP ACE.ZIP", 6, new_day},
        {"A-long-upload-name.zip", 5, new_day},
    };
    for (const auto& f : files)
        write_file(a.t / "AREA/" + f.name, std::string(f.size, 'x'), f.mtime);
    make_dir(a.t / "AREA/Old uploads");  // no regular file: not named among the unseen
}

const std::string cfg_area = "DIR 0 Files for DOS AREA\n";

// The findings of the modes, in the log's words.
const char* const verbose_reading = "~ Reading file listing: AREA\\FILES.BBS...";
const char* const dupe_noted = "% Duplicate description noted: TOOLS.ZIP";
const char* const dupe_removed = "% Duplicate description removed: TOOLS.ZIP";
const char* const unseen =
    "~ Files of AREA\\ not seen, since their names are no DOS names: \"A-long-upload-name.zip\", \"SP ACE.ZIP\".";
const char* const lha_noted = "* Missing file noted: LHA213.EXE   LHA 2.13";
const char* const staff_noted = "* Missing file noted: GONE.TXT     Notes the sysop deleted";
const char* const lha_dropped = "* Missing file: LHA213.EXE   LHA 2.13";
const char* const staff_dropped = "* Missing file: GONE.TXT     Notes the sysop deleted";
const char* const verbose_kept = "~ Kept 10 comment lines and 1 line naming no DOS file in AREA\\FILES.BBS.";
const char* const not_adopted_dash = "+ Not adopted, since a listing line cannot begin with its name: -README.TXT";
const char* const not_adopted_at = "+ Not adopted, since a listing line cannot begin with its name: @STAFF.TXT";
const char* const adoption_noted = "+ No Adoption: NEWTOOL.ZIP would have been adopted";
const char* const adoption_done = "+ Adopted file: NEWTOOL.ZIP";
const char* const wrote_new = "# Writing AREA\\ZORVANE.$$$ to AREA\\FILES.NEW.";
const char* const wrote_listing = "# Writing AREA\\ZORVANE.$$$ to AREA\\FILES.BBS.";

// The lists of a run that writes both: the master list marks the new files, in a
// column of its own ('*' or ' ', `mark`); the new-files list has no such column (0).
const char* const arj_desc = "ARJ 2.50 archiver\nfor DOS 3.0 and later";
const char* const doom_desc = "Doom, the shareware episode";
const char* const marks_legend = "* marks the files of the new-files list: those of 2024-03-20 or later.\n";

// The master list: the header under the title; each comment where it stands, with its
// continuation lines that are not blank; the duplicate where its last line stands;
// nothing of the staff's section. The adopted file shows where the listing is replaced.
const char* const adopted_desc = "Description missing";

std::string all_text(bool adopted)
{
    return crlf(std::string(made_fixed_text) +
                "\n"
                "\n"
                "Files for DOS\n"
                "=============\n" +
                cp437_box(header_box) + "\n" + list_row("README.TXT", "812", "2023-06-01", "About this area", ' ') +
                "--- Archivers ---\n" + list_row("PKZ204G.EXE", "202", "2023-06-01", "PKZIP 2.04g, the archiver", ' ') +
                list_row("ARJ250.EXE", "250", "2024-03-25", arj_desc, '*') +
                "--- Utilities & tools ---\n"
                "    all of them freeware\n" +
                list_row("Tools.Zip", "6", "2023-06-01", "Tools, release 2", ' ') + cp437_box(games_box) +
                list_row("doom.zip", "1,024", "2024-03-25", doom_desc, '*') +
                (adopted ? list_row("Newtool.zip", "11", "2024-03-25", adopted_desc, '*') : "") + "\n" +
                (adopted ? "6 files, 2,305 bytes (2.3 KiB)\n\nTotal: 6 files, 2,305 bytes (2.3 KiB) in 1 area\n"
                         : "5 files, 2,294 bytes (2.2 KiB)\n\nTotal: 5 files, 2,294 bytes (2.2 KiB) in 1 area\n") +
                marks_legend);
}

// The new-files list: a comment only above a new file it heads. The utilities' comment
// heads only a file that is not new, and goes once the games' box follows.
std::string new_text(bool adopted)
{
    return crlf(std::string(made_fixed_text) +
                "\n"
                "New files since 2024-03-20\n"
                "\n"
                "Files for DOS\n"
                "=============\n" +
                cp437_box(header_box) + "\n" + "--- Archivers ---\n" +
                list_row("ARJ250.EXE", "250", "2024-03-25", arj_desc) + cp437_box(games_box) +
                list_row("doom.zip", "1,024", "2024-03-25", doom_desc) +
                (adopted ? list_row("Newtool.zip", "11", "2024-03-25", adopted_desc) : "") + "\n" +
                (adopted ? "3 files, 1,285 bytes (1.3 KiB)\n\nTotal: 3 files, 1,285 bytes (1.3 KiB) in 1 area\n"
                         : "2 files, 1,274 bytes (1.2 KiB)\n\nTotal: 2 files, 1,274 bytes (1.2 KiB) in 1 area\n"));
}

std::string td_row(const std::string& name, const std::string& size, const char* date, const std::string& desc)
{
    return "<tr><td>" + name + "</td><td>" + size + "</td><td>" + date + "</td><td>" + desc + "</td></tr>\n";
}

std::string note_row(const std::string& text)
{
    return "<tr><td colspan=\"4\" class=\"note\">" + text + "</td></tr>\n";
}

// A box as the page draws it: its lines under each other, as wide as the widest, a
// picture named by its words.
std::string box_block(const std::string& text, const std::string& more = "")
{
    std::vector<std::string> box = utf8_box(text);
    return "<div class=\"art\" style=\"--w:" + std::to_string(text.size() + 4) + "\" role=\"img\" aria-label=\"" +
           text + "\"><pre>" + box[0] + "\n" + box[1] + "\n" + box[2] + more + "</pre></div>";
}

// A page from its area's section on: the header a block, each comment a row of its
// own; after the total, what the page says of its marks, if anything.
std::string page_from_section(const std::string& rows, const std::string& area_count, const std::string& total,
                              const std::string& legend)
{
    return crlf("<section id=\"area-area\"><h2>Files for DOS</h2>\n" + box_block(header_box, "\n") + "\n" +
                "<table>\n"
                "<thead><tr><th scope=\"col\">Name</th><th scope=\"col\">Size</th><th scope=\"col\">Date</th>"
                "<th scope=\"col\">Description</th></tr></thead>\n"
                "<tbody>\n" +
                rows +
                "</tbody>\n"
                "</table>\n"
                "<p>" +
                area_count + "</p>\n</section>\n<p>" + total + "</p>\n" + legend + "</body>\n</html>\n");
}

// The master page marks the new files in their date cells.
const char* const new_date = "2024-03-25 <em>new</em>";
const char* const arj_cell = "ARJ 2.50 archiver<br>for DOS 3.0 and later";

std::string all_page(bool adopted)
{
    return page_from_section(
        td_row("README.TXT", "812", "2023-06-01", "About this area") + note_row("--- Archivers ---") +
            td_row("PKZ204G.EXE", "202", "2023-06-01", "PKZIP 2.04g, the archiver") +
            td_row("ARJ250.EXE", "250", new_date, arj_cell) +
            note_row("--- Utilities &amp; tools ---<br>    all of them freeware") +
            td_row("Tools.Zip", "6", "2023-06-01", "Tools, release 2") + note_row(box_block(games_box)) +
            td_row("doom.zip", "1,024", new_date, doom_desc) +
            (adopted ? td_row("Newtool.zip", "11", new_date, adopted_desc) : ""),
        adopted ? "6 files, 2,305 bytes (2.3 KiB)" : "5 files, 2,294 bytes (2.2 KiB)",
        adopted ? "Total: 6 files, 2,305 bytes (2.3 KiB) in 1 area" : "Total: 5 files, 2,294 bytes (2.2 KiB) in 1 area",
        "<p>Files of the new-files list, those of 2024-03-20 or later, are marked new.</p>\n");
}

std::string new_page(bool adopted)
{
    return page_from_section(note_row("--- Archivers ---") + td_row("ARJ250.EXE", "250", "2024-03-25", arj_cell) +
                                 note_row(box_block(games_box)) +
                                 td_row("doom.zip", "1,024", "2024-03-25", doom_desc) +
                                 (adopted ? td_row("Newtool.zip", "11", "2024-03-25", adopted_desc) : ""),
                             adopted ? "3 files, 1,285 bytes (1.3 KiB)" : "2 files, 1,274 bytes (1.2 KiB)",
                             adopted ? "Total: 3 files, 1,285 bytes (1.3 KiB) in 1 area"
                                     : "Total: 2 files, 1,274 bytes (1.2 KiB) in 1 area",
                             "");
}

std::string from_section(const std::string& page)
{
    size_t at = page.find("<section");
    return at == std::string::npos ? page : page.substr(at);
}

// The lists of a run, in one of their two pairings of forms.
struct list_pair {
    const char* all;
    const char* fresh;
};
const list_pair pairings[] = {{"ALL.TXT", "NEW.HTM"}, {"ALL.HTM", "NEW.TXT"}};

std::vector<std::string> list_findings(const list_pair& lp, bool adopted = false)
{
    return {std::string("~ ALLFILES list written to ") + lp.all +
                (adopted ? ": 6 files, 2305 bytes in 1 area." : ": 5 files, 2294 bytes in 1 area."),
            std::string("~ NEWFILES list written to ") + lp.fresh +
                (adopted ? ": 3 files, 1285 bytes in 1 area." : ": 2 files, 1274 bytes in 1 area.")};
}

std::string lists_cfg(const list_pair& lp)
{
    return std::string("ALLFILES ") + lp.all + "\nNEWFILES 7 " + lp.fresh + "\n";
}

void expect_lists(const bbs_area& a, const list_pair& lp, bool adopted = false)
{
    bool all_is_text = std::string(lp.all) == "ALL.TXT";
    const std::string all = a.list(lp.all), fresh = a.list(lp.fresh);
    EXPECT_EQ(all_is_text ? all : from_section(all), all_is_text ? all_text(adopted) : all_page(adopted));
    EXPECT_EQ(all_is_text ? from_section(fresh) : fresh, all_is_text ? new_page(adopted) : new_text(adopted));
}

std::vector<std::string> joined(std::vector<std::string> lines, const std::vector<std::string>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

}  // namespace

TEST(BbsListing, EveryModeKeepsWhatTheBbsReadsAsCommentsAndTheListsShowThemWhereTheyStand)
{
    struct {
        const char* switches;
        std::string expected;  // the new listing
        bool write;            // it replaces the listing, else it is FILES.NEW
        std::vector<std::string> findings;
    } modes[] = {
        {"", crlf(listing), false,
         {dupe_noted, unseen, lha_noted, staff_noted, not_adopted_dash, not_adopted_at, adoption_noted, wrote_new}},
        {"MISSING\n", crlf(head + first_tools + arj + middle + staff_tools), false,
         {dupe_noted, unseen, lha_dropped, staff_dropped, not_adopted_dash, not_adopted_at, adoption_noted, wrote_new}},
        {"NODUPE\n", crlf(head + arj + missing_lha + middle + missing_staff + staff_tools), false,
         {dupe_removed, unseen, lha_noted, staff_noted, not_adopted_dash, not_adopted_at, adoption_noted, wrote_new}},
        // The adopted file goes above the staff's section, which callers do not see.
        {"ADOPT\n", crlf(head + first_tools + arj + missing_lha + middle_for(true) + missing_staff + staff_tools), false,
         {dupe_noted, unseen, lha_noted, staff_noted, not_adopted_dash, not_adopted_at, adoption_done, wrote_new}},
        {"WRITE\nMISSING\nNODUPE\nADOPT\n", crlf(head + arj + middle_for(true) + staff_tools), true,
         {dupe_removed, unseen, lha_dropped, staff_dropped, not_adopted_dash, not_adopted_at, adoption_done,
          wrote_listing}},
        {"VERBOSE\n", crlf(listing), false,
         {verbose_reading, dupe_noted, unseen, lha_noted, staff_noted, verbose_kept, not_adopted_dash, not_adopted_at,
          adoption_noted, wrote_new}},
    };
    for (const auto& m : modes) {
        for (const list_pair& lp : pairings) {
            SCOPED_TRACE(std::string(m.switches) + lp.all + " " + lp.fresh);
            bbs_area a;
            make_area(a);
            const std::string cfg = m.switches + lists_cfg(lp) + cfg_area;
            run_result r = a.run(cfg);
            ASSERT_EQ(r.exit_code, 0) << r.err;
            if (m.write) {
                EXPECT_EQ(a.file("AREA/FILES.BBS"), m.expected);
                EXPECT_FALSE(a.has("AREA/FILES.NEW"));
            } else {
                EXPECT_EQ(a.file("AREA/FILES.NEW"), m.expected);
                EXPECT_EQ(a.file("AREA/FILES.BBS"), listing);
            }
            EXPECT_EQ(a.findings(), joined(m.findings, list_findings(lp, m.write)));
            expect_lists(a, lp, m.write);
            if (!m.write)
                continue;

            // The listing the run left is a fixed point: the next run finds everything
            // listed, adopts nothing again and changes nothing.
            ASSERT_EQ(a.run(cfg).exit_code, 0);
            EXPECT_EQ(a.file("AREA/FILES.BBS"), m.expected);
            EXPECT_EQ(a.findings(),
                      joined({unseen, not_adopted_dash, not_adopted_at, wrote_listing}, list_findings(lp, true)));
            expect_lists(a, lp, true);
        }
    }
}

// A listing the BBS appends to after the copy is read once more for the lists: they
// show the same comments in the same places, and nothing of the staff's section, which
// the appended line is part of.
TEST(BbsListing, AListingReadAgainForTheListsShowsItsCommentsAlike)
{
    for (const list_pair& lp : pairings) {
        SCOPED_TRACE(std::string(lp.all) + " " + lp.fresh);
        bbs_area a;
        make_area(a);
        run_options opt;
        opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_AT=rename", "MOMENT_FILE=" + (a.t / "AREA/FILES.BBS"),
                   "MOMENT_TEXT=" + entry("SYSOP.ZIP", "The sysop's tools, release 2")};
        ASSERT_EQ(a.run(lists_cfg(lp) + cfg_area, opt).exit_code, 0);
        EXPECT_EQ(a.file("AREA/FILES.BBS"), listing + entry("SYSOP.ZIP", "The sysop's tools, release 2"));
        EXPECT_TRUE(lines_with(a.findings(), "! ").empty());
        expect_lists(a, lp);
    }
}

// Below no section for the staff, an adopted file shows in both lists as the directory
// spells it, under the comment that ends the listing.
TEST(BbsListing, AnAdoptedFileShowsInTheListsAsTheDirectorySpellsIt)
{
    bbs_area a;
    const std::string uploads = entry("README.TXT", "About this area") + "--- Uploads ---\n";
    write_file(a.t / "AREA/FILES.BBS", uploads);
    write_file(a.t / "AREA/README.TXT", std::string(812, 'x'), old_day);
    write_file(a.t / "AREA/Newtool.zip", std::string(11, 'x'), new_day);
    ASSERT_EQ(a.run("WRITE\nADOPT\nALLFILES ALL.TXT\nNEWFILES 7 NEW.HTM\n" + cfg_area).exit_code, 0);
    EXPECT_EQ(a.file("AREA/FILES.BBS"), crlf(uploads + adopted_entry));
    EXPECT_EQ(lines_with(a.findings(), "+ "), std::vector<std::string>{adoption_done});
    EXPECT_EQ(a.list("ALL.TXT"), crlf(std::string(made_fixed_text) +
                                      "\n"
                                      "\n"
                                      "Files for DOS\n"
                                      "=============\n" +
                                      list_row("README.TXT", "812", "2023-06-01", "About this area", ' ') +
                                      "--- Uploads ---\n" +
                                      list_row("Newtool.zip", "11", "2024-03-25", "Description missing", '*') +
                                      "\n"
                                      "2 files, 823 bytes\n"
                                      "\n"
                                      "Total: 2 files, 823 bytes in 1 area\n" +
                                      marks_legend));
    const std::string page = from_section(a.file("NEW.HTM"));
    EXPECT_NE(page.find(crlf(note_row("--- Uploads ---") +
                             td_row("Newtool.zip", "11", "2024-03-25", "Description missing") + "</tbody>\n")),
              std::string::npos)
        << page;
}

TEST(BbsListing, VerboseCountsTheCommentLinesAndTheLinesNamingNoDosFile)
{
    struct {
        std::string listing;
        const char* kept;
    } cases[] = {
        {entry("README.TXT", "About this area"),
         "~ Kept 0 comment lines and 0 lines naming no DOS file in A\\FILES.BBS."},
        // A comment's continuation line is no comment line of its own.
        {"--- Docs ---\n  the manuals\n" + entry("README.TXT", "About this area") + "*.ZIP every archive\n",
         "~ Kept 1 comment line and 1 line naming no DOS file in A\\FILES.BBS."},
        {entry("README.TXT", "About this area") + "\x7f\n" + entry("C:\\FILES\\X.ZIP", "a file elsewhere") +
             "@ staff\n" + entry("NINECHARS.ZIP", "base too long"),
         "~ Kept 2 comment lines and 2 lines naming no DOS file in A\\FILES.BBS."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        bbs_area a;
        write_file(a.t / "A/FILES.BBS", c.listing);
        write_file(a.t / "A/README.TXT", "r", old_day);
        ASSERT_EQ(a.run("VERBOSE\nMISSING\nDIR 0 A\n").exit_code, 0);
        EXPECT_EQ(lines_with(a.findings(), "~ Kept "), std::vector<std::string>{c.kept});
        // Kept as they stand, never reported missing.
        EXPECT_EQ(a.file("A/FILES.NEW"), crlf(c.listing));
        EXPECT_TRUE(lines_with(a.findings(), "* ").empty());
    }
}

// Files the program cannot see are named once per area, in byte order, ten at most.
TEST(BbsListing, TheFilesNotSeenAreNamedTenAtMost)
{
    bbs_area a;
    for (int i = 11; i >= 1; --i) {
        std::string n = std::to_string(100 + i).substr(1);
        write_file(a.t / "A/upload-" + n + ".zip", "u", new_day);
    }
    write_file(a.t / "A/Zeta long.zip", "z", old_day);  // before every lower-case letter
    ASSERT_EQ(a.run("DIR 0 A\n").exit_code, 0);
    EXPECT_EQ(lines_with(a.findings(), "~ Files of "),
              std::vector<std::string>{
                  "~ Files of A\\ not seen, since their names are no DOS names: \"Zeta long.zip\", \"upload-01.zip\", "
                  "\"upload-02.zip\", \"upload-03.zip\", \"upload-04.zip\", \"upload-05.zip\", \"upload-06.zip\", "
                  "\"upload-07.zip\", \"upload-08.zip\", \"upload-09.zip\" and 2 more."});
}

// Where the lines above a box all leave the new listing, the box heads the area there,
// and the page shows it so, above the table, not as a row of it. A section line stays
// a row wherever it stands.
TEST(BbsListing, ABoxTheNewListingMovesIntoItsHeaderHeadsTheArea)
{
    bbs_area a;
    write_file(a.t / "AREA/FILES.BBS",
               entry("GONE.ZIP", "Gone") + cp437_box("Archivers") + "--- Tools ---\n" + entry("ARJ.EXE", "ARJ"));
    write_file(a.t / "AREA/ARJ.EXE", "a", old_day);
    ASSERT_EQ(a.run("WRITE\nMISSING\nALLFILES ALL.HTM\n" + cfg_area).exit_code, 0);
    EXPECT_EQ(a.file("AREA/FILES.BBS"), crlf(cp437_box("Archivers") + "--- Tools ---\n" + entry("ARJ.EXE", "ARJ")));
    const std::string page = from_section(a.file("ALL.HTM"));
    EXPECT_EQ(page.find(crlf("<section id=\"area-area\"><h2>Files for DOS</h2>\n" + box_block("Archivers") +
                             "\n<table>\n")),
              0u)
        << page;
    EXPECT_EQ(lines_with(split_lines(page), "<tr><td colspan"),
              std::vector<std::string>{note_row("--- Tools ---").substr(0, note_row("--- Tools ---").size() - 1)});
}

// Where the lines between two boxes all leave the new listing, the boxes are one block
// there, and the page shows them so; where the listing stands as it was, they stay two.
TEST(BbsListing, BoxesTheNewListingJoinsAreOneBlock)
{
    const std::string listing = entry("ARJ.EXE", "ARJ") + cp437_box("Archivers") + entry("GONE.ZIP", "Gone") +
                                "\tits second line\n" + cp437_box("Games") + entry("DOOM.ZIP", "Doom");
    for (bool write : {true, false}) {
        SCOPED_TRACE(write ? "WRITE" : "FILES.NEW");
        bbs_area a;
        write_file(a.t / "AREA/FILES.BBS", listing);
        write_file(a.t / "AREA/ARJ.EXE", "a", old_day);
        write_file(a.t / "AREA/DOOM.ZIP", "d", old_day);
        ASSERT_EQ(a.run(std::string(write ? "WRITE\n" : "") + "MISSING\nALLFILES ALL.HTM\n" + cfg_area).exit_code, 0);
        const std::string page = from_section(a.file("ALL.HTM"));
        std::vector<std::string> blocks = lines_with(split_lines(page), "<tr><td colspan=\"4\" class=\"note\"><div");
        EXPECT_EQ(blocks.size(), write ? 1u : 2u) << page;
        EXPECT_EQ(page.find("aria-label=\"Archivers Games\"") != std::string::npos, write) << page;
    }
}

// An editor that saves in UTF-8 begins the listing with a byte-order mark: it is no
// part of the first entry's name, and stays at the start of the listing. Listings
// joined end to end keep the marks of the later ones within: none of them is text.
TEST(BbsListing, AByteOrderMarkBeginsTheListingAndNamesNoFile)
{
    const std::string bom = "\xEF\xBB\xBF";
    bbs_area a;
    write_file(a.t / "A/FILES.BBS", bom + crlf(entry("FIRST.ZIP", "The first") + entry("GONE.ZIP", "Gone")) + bom +
                                        crlf(entry("JOINED.ZIP", "From a listing joined to it")));
    write_file(a.t / "A/FIRST.ZIP", "f", old_day);
    write_file(a.t / "A/JOINED.ZIP", "j", old_day);
    write_file(a.t / "A/" + bom + "X.ZIP", "x", old_day);
    ASSERT_EQ(a.run("WRITE\nADOPT\nMISSING\nALLFILES ALL.TXT\nDIR 0 A\n").exit_code, 0);
    EXPECT_EQ(a.file("A/FILES.BBS"), bom + crlf(entry("FIRST.ZIP", "The first")) + bom +
                                         crlf(entry("JOINED.ZIP", "From a listing joined to it")));
    EXPECT_EQ(lines_with(a.findings(), "+ "),
              std::vector<std::string>{"+ Not adopted, since a listing line cannot begin with its name: ∩╗┐X.ZIP"});
    for (const std::string& row : {list_row("FIRST.ZIP", "1", "2023-06-01", "The first"),
                                   list_row("JOINED.ZIP", "1", "2023-06-01", "From a listing joined to it")})
        EXPECT_NE(a.file("ALL.TXT").find(crlf(row)), std::string::npos) << a.file("ALL.TXT");

    // The first entry dropped, the mark stays where it stood.
    write_file(a.t / "A/FILES.BBS", bom + crlf(entry("GONE.ZIP", "Gone") + entry("FIRST.ZIP", "The first")));
    ASSERT_EQ(a.run("WRITE\nMISSING\nDIR 0 A\n").exit_code, 0);
    EXPECT_EQ(a.file("A/FILES.BBS"), bom + crlf(entry("FIRST.ZIP", "The first")));
}

// A listing saved with CR line ends alone is read by them, also once the BBS has
// appended lines ending in CR LF, and written back with CR LF.
TEST(BbsListing, AListingOfCrLineEndsIsReadLineByLine)
{
    const std::string cr_only = "GONE.ZIP     Gone\rKEEP1.ZIP    Kept\r\tits second line\rKEEP2.ZIP    Kept too\r";
    for (const std::string& appended : {std::string(), std::string("NEW.ZIP      Just in\r\n")}) {
        SCOPED_TRACE(appended.empty() ? "CR alone" : "with a line appended in CR LF");
        bbs_area a;
        write_file(a.t / "A/FILES.BBS", cr_only + appended);
        for (const char* name : {"KEEP1.ZIP", "KEEP2.ZIP", "NEW.ZIP"})
            write_file(a.t / "A/" + std::string(name), "k", old_day);
        ASSERT_EQ(a.run("WRITE\nADOPT\nMISSING\nDIR 0 A\n").exit_code, 0);
        std::string adopted_new = appended.empty() ? "NEW.ZIP       Description missing\n" : "NEW.ZIP      Just in\n";
        EXPECT_EQ(a.file("A/FILES.BBS"), crlf("KEEP1.ZIP    Kept\n\tits second line\nKEEP2.ZIP    Kept too\n" +
                                              adopted_new));
        EXPECT_EQ(lines_with(a.findings(), "* "), std::vector<std::string>{"* Missing file: GONE.ZIP     Gone"});
    }
}

// A line naming a file that IGNORE keeps from the area is kept while the file is
// there, in every mode: it is no missing file's line.
TEST(BbsListing, ALineNamingAnIgnoredFileThatIsThereIsKept)
{
    bbs_area a;
    write_file(a.t / "A/FILES.BBS", crlf(entry("DIRINFO.TXT", "About this directory") +
                                         entry("THUMBS.DB", "Gone, and ignored too") + entry("TOOL.ZIP", "A tool")));
    write_file(a.t / "A/DIRINFO.TXT", "d", old_day);
    write_file(a.t / "A/TOOL.ZIP", "t", old_day);
    ASSERT_EQ(a.run("IGNORE DIRINFO.TXT\nIGNORE THUMBS.DB\nMISSING\nADOPT\nDIR 0 A\n").exit_code, 0);
    EXPECT_EQ(a.file("A/FILES.NEW"), crlf(entry("DIRINFO.TXT", "About this directory") + entry("TOOL.ZIP", "A tool")));
    EXPECT_EQ(lines_with(a.findings(), "* "),
              std::vector<std::string>{"* Missing file: THUMBS.DB    Gone, and ignored too"});
    EXPECT_TRUE(lines_with(a.findings(), "+ ").empty());
}
