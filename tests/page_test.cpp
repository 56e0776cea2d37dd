// The web page as a reader sees it: the real program's page of a small board, laid
// out by headless Chromium at a desktop's width (1000 pixels) and a phone's (400),
// measured, pictured and printed; and its markup checked by tidy.
//
// The pictures are kept for a person to look at, in the build's Testing directory
// (ZORVANE_PICTURES): page-1000.png, page-400.png and page-print.pdf.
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

// A board with a long name, of three areas. "Utilities for DOS": a header boxed in
// code page 437's lines, with a rule wider than a phone; a description long enough to
// wrap; a comment row; a 12-character name of a file of 9,876,543,210 bytes described
// in box art; a description of one long word; an old file. "Bits & bobs": short
// descriptions only. "Empty": no file. The master list ALL.HTM and the new-files list
// NEW.HTM as web pages.
void make_board(const temp_dir& t)
{
    const std::string rule = std::string(22, '\xcd');
    write_file(t / "A/FILES.BBS",
               crlf("  \xc9" + rule + "\xbb\n"
                    "  \xba  Sysop's picks       \xba\n"
                    "  \xc8" + rule + "\xbc\n"
                    "  " + std::string(77, '\xcd') + "\n"
                    "TOOLS.ZIP     Handy tools, release 2, with a description long enough to wrap in its column\n"
                    "              now with a manual\n"
                    "\xc4\xc4\xc4\xc4 Documentation " + std::string(45, '\xc4') + "\n"
                    "BIGFILE1.ISO  \xda\xc4\xc4\xc4\xc4\xbf A CD image\n"
                    "              \xb3 \x01\x02 \xb3 of art\n"
                    "              \xc0\xc4\xc4\xc4\xc4\xd9\n"
                    "URL.TXT       ftp://files.example.invalid/" + std::string(60, 'q') + "\n"
                    "README.TXT    About this area\n"));
    write_file(t / "A/TOOLS.ZIP", "tools!", local_noon(2024, 3, 25));
    write_file(t / "A/BIGFILE1.ISO", "");
    EXPECT_EQ(::truncate((t / "A/BIGFILE1.ISO").c_str(), 9'876'543'210), 0);
    set_mtime(t / "A/BIGFILE1.ISO", local_noon(2024, 3, 25));
    write_file(t / "A/README.TXT", "readme", local_noon(2023, 1, 2));
    write_file(t / "A/URL.TXT", "url", local_noon(2023, 6, 1));
    write_file(t / "B/FILES.BBS", crlf("X.ZIP         x desc\nY.ZIP         y\n"));
    write_file(t / "B/X.ZIP", "x", local_noon(2024, 3, 20));
    write_file(t / "B/Y.ZIP", "y", local_noon(2023, 6, 1));
    write_file(t / "C/FILES.BBS", "");
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nBBSNAME The Dark Tower BBS, telnet://darktower.example.invalid\n"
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

// The page as Chromium laid it out in a frame of a given width.
struct layout {
    int viewport = 0;    // the frame's width
    int page_width = 0;  // the width of the page's content: wider scrolls sideways
    int pre_width = 0, pre_content = 0;  // the first area's header: its box, and what it holds
    std::vector<std::vector<cell>> rows;  // of every table, in order
    int marks = 0, labels = 0;  // the "new" marks, and those of them shown as labels
};

// Lays the page out in a frame `width` pixels wide and measures it: a page of the
// test's own runs script in the frame's parent, which reads the laid-out page (the
// page itself runs none). Chromium serializes the parent once it has loaded, the
// frame's page included, and so after the measuring.
layout measured(const std::string& page, int width)
{
    temp_dir t;
    write_file(t / "measure.html", R"js(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>
function measure(frame) {
  const doc = frame.contentDocument, win = frame.contentWindow, said = [];
  const box = e => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom].map(Math.round).join(" "); };
  said.push("page " + win.innerWidth + " " + doc.documentElement.scrollWidth);
  const pre = doc.querySelector("pre");
  if (pre) said.push("pre " + pre.clientWidth + " " + pre.scrollWidth);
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
  for (const em of doc.querySelectorAll("td em")) {
    const style = win.getComputedStyle(em), around = win.getComputedStyle(em.parentElement);
    const label = style.backgroundColor != around.backgroundColor && parseFloat(style.fontSize) < parseFloat(around.fontSize);
    said.push("mark " + (label ? 1 : 0));
  }
  const out = document.createElement("output");
  out.textContent = said.join("\n");
  document.body.append(out);
}
</script></head><body style="margin: 0">
<iframe src="file://)js" + page + R"js(" style="border: 0; width: )js" + std::to_string(width) +
                                        R"js(px; height: 4000px" onload="measure(this)"></iframe>
</body></html>
)js");
    run_result r = run_chromium({"--allow-file-access-from-files", "--window-size=1200,800", "--dump-dom",
                                 "file://" + (t / "measure.html")});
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
        } else if (what == "pre") {
            said >> l.pre_width >> l.pre_content;
        } else if (what == "row") {
            l.rows.emplace_back();
        } else if (what == "cell" && !l.rows.empty()) {
            cell c;
            said >> c.at.left >> c.at.top >> c.at.right >> c.at.bottom >> c.fits >> c.one_line;
            l.rows.back().push_back(c);
        } else if (what == "mark") {
            bool label = false;
            said >> label;
            ++l.marks;
            l.labels += label;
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

enum column { name, size, date, description };

}  // namespace

// At both widths nothing runs off the page or out of its cell, and the files' rows
// read as one list: at 1000 pixels all tables share their columns, at 400 each row's
// description lies under its name, size and date.
TEST(Page, ReadsAsOneListOnAScreenAndOnAPhone)
{
    if (!have(chromium))
        return;
    temp_dir t;
    make_board(t);
    const std::string page = t / "ALL.HTM";
    for (int width : {1000, 400}) {
        SCOPED_TRACE(width);
        const std::string png = picture_path("page-" + std::to_string(width) + ".png");
        fs::remove(png);
        run_result shot = run_chromium({"--window-size=" + std::to_string(width) + ",1200", "--screenshot=" + png,
                                        "file://" + page});
        EXPECT_EQ(shot.exit_code, 0) << shot.err;
        EXPECT_EQ(png_width(file_exists(png) ? read_file(png) : ""), static_cast<unsigned>(width)) << png;

        layout l = measured(page, width);
        EXPECT_EQ(l.viewport, width);
        EXPECT_LE(l.page_width, width) << "the page scrolls sideways";
        // The header's rule is 79 characters: wider than a phone, where it scrolls in
        // its own box.
        EXPECT_GT(l.pre_width, 0);
        EXPECT_EQ(l.pre_content > l.pre_width, width == 400) << l.pre_content << " in " << l.pre_width;
        // Four files and a comment, and two files.
        ASSERT_EQ(l.rows.size(), 7u);
        EXPECT_EQ(l.marks, 3);
        EXPECT_EQ(l.labels, l.marks) << "a \"new\" mark is no small label";
        const std::vector<cell>& first = l.rows[0];
        ASSERT_EQ(first.size(), 4u);
        for (size_t r = 0; r < l.rows.size(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            const std::vector<cell>& row = l.rows[r];
            for (size_t c = 0; c < row.size(); ++c)
                EXPECT_TRUE(row[c].fits) << "cell " << c << " overflows";
            if (row.size() == 1) {  // the comment, across the table
                EXPECT_EQ(row[0].at.left, first[name].at.left);
                EXPECT_EQ(row[0].at.right, first[description].at.right);
                continue;
            }
            ASSERT_EQ(row.size(), 4u);
            for (column c : {name, size, date})
                EXPECT_TRUE(row[c].one_line) << "cell " << c << " wraps";
            if (width == 1000) {
                // The name, size and date as wide as they need, the description the rest.
                auto wide = [&](column c) { return row[c].at.right - row[c].at.left; };
                EXPECT_GT(wide(description), wide(name) + wide(size) + wide(date));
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

// tidy finds no fault in either page. It warns of an empty table body, which HTML5
// allows: the table of an area without a file, in the master list.
TEST(Page, MarkupHasNoFaults)
{
    if (!have(tidy))
        return;
    temp_dir t;
    make_board(t);
    // What tidy says of a page but that warning; and its exit code, past 1 (warnings).
    auto faults = [&](const std::string& page) {
        run_result r = run_program(tidy, t.path, {"-q", "-e", page});
        std::vector<std::string> said;
        for (const std::string& line : split_lines(r.err)) {
            if (line.find("Warning: trimming empty <tbody>") == std::string::npos)
                said.push_back(line);
        }
        if (r.exit_code != 0 && r.exit_code != 1)
            said.push_back("exit code " + std::to_string(r.exit_code));
        return said;
    };
    for (const char* page : {"ALL.HTM", "NEW.HTM"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(faults(t / page), std::vector<std::string>{});
    }
    // tidy does find faults: a page whose table is not closed.
    std::string html = read_file(t / "NEW.HTM");
    html.erase(html.find("</table>"), 8);
    write_file(t / "BROKEN.HTM", html);
    EXPECT_FALSE(faults(t / "BROKEN.HTM").empty());
}
