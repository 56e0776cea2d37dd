// The web page as a reader sees it: the real program's page of a small board, laid
// out by headless Chromium at a desktop's width (1280 pixels), a tablet's (768) and a
// phone's (400), in the light colour scheme and the dark one, measured, pictured and
// printed; and its markup checked by tidy.
//
// The pictures are kept for a person to look at, in the build's Testing directory
// (ZORVANE_PICTURES): page-1280.png, page-768.png, page-400.png, page-dark-400.png and
// page-print.pdf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

const char* const chromium = "/usr/bin/chromium";
const char* const tidy = "/usr/bin/tidy";

bool have(const char* program)
{
    if (::access(program, X_OK) == 0)
        return true;
    ADD_FAILURE() << "no " << program << ": scripts/test installs it";
    return false;
}

// Chromium without a window, in a profile of its own, with `args` after its options.
run_result run_chromium(const std::vector<std::string>& args)
{
    temp_dir profile;
    std::vector<std::string> all = {"120", chromium, "--headless", "--no-sandbox", "--disable-gpu",
                                    "--hide-scrollbars", "--user-data-dir=" + profile.path};
    all.insert(all.end(), args.begin(), args.end());
    return run_program("/usr/bin/timeout", profile.path, all);
}

std::string picture_path(const std::string& name)
{
    fs::create_directories(ZORVANE_PICTURES);
    return std::string(ZORVANE_PICTURES) + "/" + name;
}

// A board with a long name, of three areas, in German. "Utilities for DOS": a header
// boxed in code page 437's lines, with a rule wider than a phone; a section line
// above its first file; a description long enough to wrap; one with tabs; one in ANSI
// colours, and ANSI art between the files; a box wider than a phone; a 12-character
// name of a file of 12,884,901,888 bytes described in box art; a description of one
// long word; an old file. "Bits & bobs": a listing kept in UTF-8. "Empty": no file.
// The board's own header and footer. The master list ALL.HTM and the new-files list
// NEW.HTM as web pages.
void make_board(const temp_dir& t)
{
    const std::string rule = std::string(22, '\xcd');
    write_file(t / "A/FILES.BBS",
               crlf("  \xc9" + rule + "\xbb\n"
                    "  \xba  Sysop's picks       \xba\n"
                    "  \xc8" + rule + "\xbc\n"
                    "  " + std::string(77, '\xcd') + "\n"
                    "--- Disk tools ---\n"
                    "TOOLS.ZIP     Handy tools, release 2, with a description long enough to wrap in its column\n"
                    "              now with a manual\n"
                    "TABS.ZIP\tin\tcolumns\tof eight\n"
                    "ANSI.ZIP      \x1b[1;33mYellow\x1b[0m, \x1b[44mon blue\x1b[0m and \x1b[2Jplain\n"
                    "\x1b[1;31m\xdb\xdb\xdb\xdb\x1b[0m \x1b[32mANSI art\x1b[0m \x1b[1;31m\xdb\xdb\xdb\xdb\x1b[0m\n"
                    "\x1b[1;31m\xdb\xdb\xdb\xdb\x1b[0m          \x1b[1;31m\xdb\xdb\xdb\xdb\x1b[0m\n"
                    "ART.ANS       The art above, to show on a caller's terminal\n"
                    "\xc4\xc4\xc4\xc4 Documentation " + std::string(45, '\xc4') + "\n"
                    "\xda" + std::string(68, '\xc4') + "\xbf\n"
                    "\xb3 A box wider than a phone, its sides joined line under line         \xb3\n"
                    "\xc0" + std::string(68, '\xc4') + "\xd9\n"
                    "BIGFILE1.ISO  \xda\xc4\xc4\xc4\xc4\xbf A CD image\n"
                    "              \xb3 \x01\x02 \xb3 of art\n"
                    "              \xc0\xc4\xc4\xc4\xc4\xd9\n"
                    "URL.TXT       ftp://files.example.invalid/" + std::string(60, 'q') + "\n"
                    "README.TXT    About this area\n"));
    write_file(t / "A/TOOLS.ZIP", "tools!", local_noon(2024, 3, 25));
    write_file(t / "A/TABS.ZIP", "tabs", local_noon(2024, 3, 25));
    write_file(t / "A/ANSI.ZIP", "ansi", local_noon(2023, 6, 1));
    write_file(t / "A/ART.ANS", "art", local_noon(2023, 6, 1));
    write_file(t / "A/BIGFILE1.ISO", "");
    EXPECT_EQ(::truncate((t / "A/BIGFILE1.ISO").c_str(), 12'884'901'888), 0);
    set_mtime(t / "A/BIGFILE1.ISO", local_noon(2024, 3, 25));
    write_file(t / "A/README.TXT", "readme", local_noon(2023, 1, 2));
    write_file(t / "A/URL.TXT", "url", local_noon(2023, 6, 1));
    write_file(t / "B/FILES.BBS", crlf("X.ZIP         Caf\xc3\xa9-Men\xc3\xbc, \xc3\xbc"
                                            "bers Stra\xc3\x9f"
                                            "en\nY.ZIP         y\n"));
    write_file(t / "B/X.ZIP", "x", local_noon(2024, 3, 20));
    write_file(t / "B/Y.ZIP", "y", local_noon(2023, 6, 1));
    write_file(t / "C/FILES.BBS", "");
    write_file(t / "HEADER.TXT", crlf("\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb\n"
                                      "\xba Welcome \xba\n"
                                      "\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc\n"));
    write_file(t / "FOOTER.TXT", crlf("Call us at telnet://darktower.example.invalid\n"));
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nBBSNAME The Dark Tower BBS, telnet://darktower.example.invalid\n"
                                       "LANG de\nHEADER HEADER.TXT\nFOOTER FOOTER.TXT\n"
                                       "ALLFILES ALL.HTM\nNEWFILES 30 NEW.HTM\n"
                                       "DIR 30 Utilities for DOS A\nDIR 30 Bits & bobs B\nDIR 30 Empty C\n"));
    write_file(t / "ZORVANE.LOG", "", local_noon(2024, 3, 27));
    run_result r = run_zorvane(t.path);
    ASSERT_EQ(r.exit_code, 0) << r.err;
}

// Where a box lies on the page, in pixels.
struct box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A cell of a table row: its box, whether its content fits its width, and whether
// its text takes one line.
struct cell {
    box at;
    bool fits = false;
    bool one_line = false;
};

// A block of lines (a box, ANSI art, a header): whether it is shown whole, its lines
// neither cut off nor wrapped.
struct block {
    bool whole = false;
    bool unwrapped = false;
};

// The page as Chromium laid it out in a frame of a given width.
struct layout {
    int viewport = 0;    // the frame's width
    int page_width = 0;  // the width of the page's content: wider scrolls sideways
    int table_width = 0;
    std::vector<std::vector<cell>> rows;  // of every table, in order
    std::vector<block> blocks;
    int marks = 0, labels = 0;  // the "new" marks, and those of them shown as labels
    std::vector<int> links;     // the heights of the links of the contents
    int phrases = 0, broken_phrases = 0;  // the phrases of their counts, and those broken
    std::string background;     // of the page
    std::string yellow;         // the colour of ANSI's bright yellow, and the black it is on
    std::string ansi_black;
};

// Lays the page out in a frame `width` pixels wide and measures it: a page of the
// test's own runs script in the frame's parent, which reads the laid-out page (the
// page itself runs none). Chromium serializes the parent once it has loaded, the
// frame's page included, and so after the measuring. `options` go to Chromium: the
// dark colour scheme, for one.
layout measured(const std::string& page, int width, const std::vector<std::string>& options = {})
{
    temp_dir t;
    write_file(t / "measure.html", R"js(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>
function measure(frame) {
  const doc = frame.contentDocument, win = frame.contentWindow, said = [];
  const box = e => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom].map(Math.round).join(" "); };
  said.push("page " + win.innerWidth + " " + doc.documentElement.scrollWidth);
  said.push("background " + win.getComputedStyle(doc.body).backgroundColor.replace(/ /g, ""));
  const table = doc.querySelector("table");
  if (table) said.push("table " + Math.round(table.getBoundingClientRect().width));
  for (const tr of doc.querySelectorAll("tbody tr")) {
    said.push("row");
    for (const td of tr.cells) {
      const text = doc.createRange();
      text.selectNodeContents(td);
      const font = parseFloat(win.getComputedStyle(td).fontSize);
      said.push("cell " + box(td) + " " + (td.scrollWidth <= td.clientWidth ? 1 : 0) + " " +
                (text.getBoundingClientRect().height < 1.75 * font ? 1 : 0));
    }
  }
  for (const art of doc.querySelectorAll(".art")) {
    const pre = art.querySelector("pre");
    const lines = pre.textContent.split("\n").length;
    const height = parseFloat(win.getComputedStyle(pre).lineHeight) || 1.2 * parseFloat(win.getComputedStyle(pre).fontSize);
    said.push("block " + (pre.scrollWidth <= art.clientWidth + 1 ? 1 : 0) + " " +
              (pre.getBoundingClientRect().height < (lines + 0.5) * height ? 1 : 0));
  }
  for (const em of doc.querySelectorAll("td em")) {
    const style = win.getComputedStyle(em), around = win.getComputedStyle(em.parentElement);
    const label = style.backgroundColor != around.backgroundColor && parseFloat(style.fontSize) < parseFloat(around.fontSize);
    said.push("mark " + (label ? 1 : 0));
  }
  for (const a of doc.querySelectorAll("nav li a"))
    said.push("link " + Math.round(a.getBoundingClientRect().height));
  for (const n of doc.querySelectorAll("nav .n"))
    said.push("phrase " + n.getClientRects().length);
  const yellow = doc.querySelector("td .ansi .f11");
  if (yellow)
    said.push("yellow " + win.getComputedStyle(yellow).color.replace(/ /g, "") + " " +
              win.getComputedStyle(yellow.parentElement).backgroundColor.replace(/ /g, ""));
  const out = document.createElement("output");
  out.textContent = said.join("\n");
  document.body.append(out);
}
</script></head><body style="margin: 0">
<iframe src="file://)js" + page + R"js(" style="border: 0; width: )js" + std::to_string(width) +
                                        R"js(px; height: 4000px" onload="measure(this)"></iframe>
</body></html>
)js");
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--allow-file-access-from-files", "--window-size=1400,800", "--dump-dom",
                             "file://" + (t / "measure.html")});
    run_result r = run_chromium(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    size_t from = r.out.find("<output>"), to = r.out.find("</output>");
    layout l;
    if (from == std::string::npos || to == std::string::npos) {
        ADD_FAILURE() << "nothing measured:\n" << r.out << r.err;
        return l;
    }
    std::istringstream said(r.out.substr(from + 8, to - from - 8));
    for (std::string what; said >> what;) {
        if (what == "page") {
            said >> l.viewport >> l.page_width;
        } else if (what == "background") {
            said >> l.background;
        } else if (what == "table") {
            said >> l.table_width;
        } else if (what == "row") {
            l.rows.emplace_back();
        } else if (what == "cell" && !l.rows.empty()) {
            cell c;
            said >> c.at.left >> c.at.top >> c.at.right >> c.at.bottom >> c.fits >> c.one_line;
            l.rows.back().push_back(c);
        } else if (what == "block") {
            block b;
            said >> b.whole >> b.unwrapped;
            l.blocks.push_back(b);
        } else if (what == "mark") {
            bool label = false;
            said >> label;
            ++l.marks;
            l.labels += label;
        } else if (what == "link") {
            int height = 0;
            said >> height;
            l.links.push_back(height);
        } else if (what == "phrase") {
            int lines = 0;
            said >> lines;
            ++l.phrases;
            l.broken_phrases += lines != 1;
        } else if (what == "yellow") {
            said >> l.yellow >> l.ansi_black;
        } else {
            ADD_FAILURE() << "measured: " << what;
            break;
        }
    }
    return l;
}

// A PNG's width, from its header; 0 for a file that is no PNG.
unsigned png_width(const std::string& bytes)
{
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return 0;
    unsigned w = 0;
    for (size_t i = 16; i < 20; ++i)
        w = w << 8 | static_cast<unsigned char>(bytes[i]);
    return w;
}

// Takes a picture of the page in a window `width` pixels wide, for a person to look at.
void picture(const std::string& page, int width, const std::string& name, const std::vector<std::string>& options = {})
{
    const std::string png = picture_path(name);
    fs::remove(png);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--window-size=" + std::to_string(width) + ",1600", "--screenshot=" + png, "file://" + page});
    run_result shot = run_chromium(args);
    EXPECT_EQ(shot.exit_code, 0) << shot.err;
    EXPECT_EQ(png_width(file_exists(png) ? read_file(png) : ""), static_cast<unsigned>(width)) << png;
}

enum column { name, size, date, description };

}  // namespace

// At each width nothing runs off the page or out of its cell, no number wraps, each
// block is drawn whole, line under line, and the files' rows read as one list: on a
// desktop's screen all tables share their columns, on a tablet's the descriptions keep
// most of the width, on a phone's each row's description lies under its name, size
// and date, and the contents are links easy to tap, their counts never broken inside a
// phrase.
TEST(Page, ReadsAsOneListOnEveryScreen)
{
    if (!have(chromium))
        return;
    temp_dir t;
    make_board(t);
    const std::string page = t / "ALL.HTM";
    for (int width : {1280, 768, 400}) {
        SCOPED_TRACE(width);
        picture(page, width, "page-" + std::to_string(width) + ".png");
        layout l = measured(page, width);
        EXPECT_EQ(l.viewport, width);
        EXPECT_LE(l.page_width, width) << "the page scrolls sideways";
        // The board's header, the area's, the ANSI art, the box wider than a phone and the
        // board's footer.
        ASSERT_EQ(l.blocks.size(), 5u);
        for (size_t b = 0; b < l.blocks.size(); ++b) {
            EXPECT_TRUE(l.blocks[b].whole) << "block " << b << " is cut off";
            EXPECT_TRUE(l.blocks[b].unwrapped) << "block " << b << " wraps";
        }
        // Eight files, a section line and two blocks, and two files.
        ASSERT_EQ(l.rows.size(), 12u);
        EXPECT_EQ(l.marks, 4);
        EXPECT_EQ(l.labels, l.marks) << "a \"new\" mark is no small label";
        EXPECT_EQ(l.yellow, "rgb(255,255,85)");
        // The contents: each phrase of the counts on one line; on a phone, links easy to tap.
        EXPECT_EQ(l.phrases, 9);
        EXPECT_EQ(l.broken_phrases, 0);
        ASSERT_EQ(l.links.size(), 3u);
        for (int height : l.links)
            EXPECT_GE(height, width == 400 ? 40 : 0);
        EXPECT_EQ(l.ansi_black, "rgb(0,0,0)");
        const std::vector<cell>& first = l.rows[1];
        ASSERT_EQ(first.size(), 4u);
        for (size_t r = 0; r < l.rows.size(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            const std::vector<cell>& row = l.rows[r];
            for (size_t c = 0; c < row.size(); ++c)
                EXPECT_TRUE(row[c].fits) << "cell " << c << " overflows";
            if (row.size() == 1) {  // a comment, across the table
                EXPECT_EQ(row[0].at.left, first[name].at.left);
                EXPECT_EQ(row[0].at.right, first[description].at.right);
                continue;
            }
            ASSERT_EQ(row.size(), 4u);
            for (column c : {name, size})
                EXPECT_TRUE(row[c].one_line) << "cell " << c << " wraps";
            auto wide = [&](column c) { return row[c].at.right - row[c].at.left; };
            if (width == 1280) {
                EXPECT_TRUE(row[date].one_line) << "the date wraps";
            }
            if (width > 400) {
                // The name, size and date as wide as they need, the description the rest.
                EXPECT_GT(wide(description), l.table_width / 2);
                for (column c : {name, size, date, description}) {
                    EXPECT_EQ(row[c].at.left, first[c].at.left) << "column " << c;
                    EXPECT_EQ(row[c].at.right, first[c].at.right) << "column " << c;
                    EXPECT_EQ(row[c].at.top, row[name].at.top) << "column " << c;
                }
            } else {
                EXPECT_EQ(row[size].at.top, row[name].at.top);
                EXPECT_GE(row[description].at.top, row[name].at.bottom);
                EXPECT_GE(row[description].at.top, row[date].at.bottom);
                EXPECT_EQ(row[description].at.left, row[name].at.left);
                EXPECT_EQ(row[description].at.right, first[description].at.right);
            }
        }
    }
}

// The page follows the browser's choice of a dark colour scheme, the ANSI colours
// keeping their terminal's black.
TEST(Page, FollowsTheBrowsersDarkScheme)
{
    if (!have(chromium))
        return;
    temp_dir t;
    make_board(t);
    const std::string page = t / "ALL.HTM";
    EXPECT_EQ(measured(page, 1280).background, "rgb(255,255,255)");
    const std::vector<std::string> dark = {"--blink-settings=preferredColorScheme=0"};
    picture(page, 400, "page-dark-400.png", dark);
    layout l = measured(page, 400, dark);
    EXPECT_EQ(l.background, "rgb(18,18,18)");
    EXPECT_EQ(l.ansi_black, "rgb(0,0,0)");
}

// The page prints: on paper it has a layout of its own, which Chromium's printing to
// PDF lays out.
TEST(Page, Prints)
{
    if (!have(chromium))
        return;
    temp_dir t;
    make_board(t);
    const std::string pdf = picture_path("page-print.pdf");
    fs::remove(pdf);
    run_result r = run_chromium({"--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + (t / "ALL.HTM")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(file_exists(pdf));
    EXPECT_EQ(read_file(pdf).substr(0, 5), "%PDF-");
}

namespace {

// What tidy says of a page but that it warns of an empty table body, which HTML5
// allows (the table of an area without a file, in the master list); and its exit
// code, past 1 (warnings).
std::vector<std::string> tidy_faults(const std::string& page)
{
    run_result r = run_program(tidy, fs::path(page).parent_path().string(), {"-q", "-e", page});
    std::vector<std::string> said;
    for (const std::string& line : split_lines(r.err)) {
        if (line.find("Warning: trimming empty <tbody>") == std::string::npos)
            said.push_back(line);
    }
    if (r.exit_code != 0 && r.exit_code != 1)
        said.push_back("exit code " + std::to_string(r.exit_code));
    return said;
}

}  // namespace

// tidy finds no fault in either page, nor in the index and the pages of a list of
// more than 5,000 files.
TEST(Page, MarkupHasNoFaults)
{
    if (!have(tidy))
        return;
    temp_dir t;
    make_board(t);
    for (const char* page : {"ALL.HTM", "NEW.HTM"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(tidy_faults(t / page), std::vector<std::string>{});
    }
    // tidy does find faults: a page whose table is not closed.
    std::string html = read_file(t / "NEW.HTM");
    html.erase(html.find("</table>"), 8);
    write_file(t / "BROKEN.HTM", html);
    EXPECT_FALSE(tidy_faults(t / "BROKEN.HTM").empty());

    std::string listing;
    for (int i = 0; i < 5001; ++i) {
        std::string name = "F" + std::to_string(10000 + i).substr(1) + ".ZIP";
        listing += name + "  file " + std::to_string(i) + "\n";
        write_file(t / ("BIG/" + name), "", local_noon(2024, 3, 25));
    }
    write_file(t / "BIG/FILES.BBS", crlf(listing));
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nBBSNAME The Dark Tower BBS\nALLFILES ALL.HTM\n"
                                       "DIR 30 Utilities for DOS A\nDIR 30 Many files BIG\n"));
    ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    ASSERT_TRUE(fs::is_directory(t / "ALL"));
    EXPECT_EQ(tidy_faults(t / "ALL.HTM"), std::vector<std::string>{});
    for (const auto& e : fs::directory_iterator(t / "ALL")) {
        SCOPED_TRACE(e.path().string());
        EXPECT_EQ(tidy_faults(e.path().string()), std::vector<std::string>{});
    }
}
