// A web list of more than 5,000 files: an index at the list's path and a page per area
// in the directory beside it, in pages of at most 2,000 files, replaced as one set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "dos/fd.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

// A board of areas of many files, each file new or not.
struct board : board_run {
    // An area of `files` files named PREFIXnnnn.ZIP, the first `fresh` of them new.
    void area(const std::string& dir, const std::string& prefix, int files, int fresh)
    {
        std::string listing = "  The " + dir + " area\n";
        for (int i = 0; i < files; ++i) {
            std::string name = prefix + std::to_string(10000 + i).substr(1) + ".ZIP";
            listing += name + "  file " + std::to_string(i) + " of " + dir + "\n";
            write_file(t / (dir + "/" + name), "", i < fresh ? local_noon(2024, 3, 25) : local_noon(2023, 6, 1));
        }
        write_file(t / (dir + "/FILES.BBS"), crlf(listing));
    }
    run_result run(const std::string& cfg_lines) { return board_run::run("QUIET\n" + cfg_lines); }
    // The names in a directory, sorted.
    std::vector<std::string> names(const std::string& rel) const { return names_in(t / rel); }
    // What a run leaves beside the lists of temporary files and directories.
    std::vector<std::string> temporary() const { return hidden_in(t.path); }
    ino_t inode(const std::string& rel) const
    {
        struct stat st {};
        return ::stat((t / rel).c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

// What stands between `open` and the next `close` in each line of a page that holds `open`.
std::vector<std::string> between(const std::string& page, const std::string& open, const std::string& close)
{
    std::vector<std::string> out;
    for (const std::string& line : split_lines(page)) {
        for (size_t from = line.find(open); from != std::string::npos; from = line.find(open, from + 1)) {
            size_t at = from + open.size();
            out.push_back(line.substr(at, line.find(close, at) - at));
        }
    }
    return out;
}

// A page's links to the index and the pages before and after it: "index prev next", a
// '-' for one it has not.
std::string links_of(const std::string& page)
{
    std::vector<std::string> navs = between(page, "<nav class=\"pages\">", "</nav>");
    if (navs.size() != 2 || navs[0].substr(0, navs[0].find_last_not_of(' ') + 1) != navs[1])
        return "the links at the top and the bottom differ";
    auto href = [&](const std::string& before) {
        size_t at = navs[0].find(before);
        return at == std::string::npos ? std::string("-")
                                       : navs[0].substr(at + before.size(), navs[0].find('"', at + before.size()) -
                                                                                at - before.size());
    };
    return href("<a href=\"") + " " + href("rel=\"prev\" href=\"") + " " + href("rel=\"next\" href=\"");
}

const std::string areas_cfg = "DIR 30 Area A A\nDIR 30 Area B B\nDIR 30 Area D D\n";

// The master list of 5,001 files, the new-files list of 5,000 new ones.
void make_board(board& b)
{
    b.area("A", "A", 4101, 4100);
    b.area("B", "B", 900, 900);
    write_file(b.t / "D/FILES.BBS", "");
}

}  // namespace

// Past 5,000 files the page is an index of the areas, each a link to its first page;
// an area of more than 2,000 files has pages of 2,000, each linking to the one before
// and after and to the index. Every file of the board is on exactly one page, its
// area's. Up to 5,000 files a list stays one page.
TEST(Pages, AListOfMoreThan5000FilesIsAnIndexAndAPagePerArea)
{
    board b;
    make_board(b);
    ASSERT_EQ(b.run("ALLFILES ALL.HTM\nNEWFILES 7 NEW.HTM\n" + areas_cfg).exit_code, 0);
    EXPECT_EQ(b.logged("~ "), (std::vector<std::string>{
                                            "~ Zorvane .98 beta by Dremholt started at",
                                            "~ Overwrite mode on.",
                                            "~ Indent mode on.",
                                            "~ Current date value: 22651.",
                                            "~ ALLFILES list written to ALL.HTM: 5001 files, 0 bytes in 3 areas.",
                                            "~ NEWFILES list written to NEW.HTM: 5000 files, 0 bytes in 2 areas.",
                                            "~ Zorvane .98 beta by Dremholt ended at",
                                        }));
    EXPECT_TRUE(b.logged("! ").empty());
    // The new-files list of 5,000 files is one page.
    EXPECT_NE(b.file("NEW.HTM").find("<table>"), std::string::npos);
    EXPECT_FALSE(fs::exists(b.t / "NEW"));

    const std::string index = b.file("ALL.HTM");
    EXPECT_EQ(index.find("<table>"), std::string::npos) << index;
    std::vector<std::string> first_pages = between(index, "<li><a href=\"", "\"");
    ASSERT_EQ(first_pages.size(), 3u);
    EXPECT_EQ(between(index, "000.HTM\">", "</a>"), (std::vector<std::string>{"Area A", "Area B", "Area D"}));
    EXPECT_EQ(between(index, "<p><a href=\"", "\""), std::vector<std::string>{"NEW.HTM"});
    EXPECT_NE(index.find("<p>Total: 5,001 files, 0 bytes in 3 areas</p>"), std::string::npos);

    // The pages: A's three, B's and D's one each, and nothing else.
    std::vector<std::string> pages = b.names("ALL");
    ASSERT_EQ(pages.size(), 5u);
    std::string a = first_pages[0].substr(4, 5), bb = first_pages[1].substr(4, 5), d = first_pages[2].substr(4, 5);
    EXPECT_EQ(first_pages, (std::vector<std::string>{"ALL/" + a + "000.HTM", "ALL/" + bb + "000.HTM", "ALL/" + d + "000.HTM"}));
    std::set<std::string> expected = {a + "000.HTM", a + "001.HTM", a + "002.HTM", bb + "000.HTM", d + "000.HTM"};
    EXPECT_EQ(std::set<std::string>(pages.begin(), pages.end()), expected);

    std::map<std::string, int> seen;  // each file: on how many pages
    std::map<std::string, std::string> area_of;
    struct {
        std::string page, links, title;
        size_t files;
    } expect_pages[] = {
        {a + "000.HTM", "../ALL.HTM - " + a + "001.HTM", "Area A", 2000},
        {a + "001.HTM", "../ALL.HTM " + a + "000.HTM " + a + "002.HTM", "Area A", 2000},
        {a + "002.HTM", "../ALL.HTM " + a + "001.HTM -", "Area A", 101},
        {bb + "000.HTM", "../ALL.HTM - -", "Area B", 900},
        {d + "000.HTM", "../ALL.HTM - -", "Area D", 0},
    };
    for (const auto& p : expect_pages) {
        SCOPED_TRACE(p.page);
        const std::string page = b.file("ALL/" + p.page);
        EXPECT_EQ(links_of(page), p.links);
        EXPECT_EQ(between(page, "<h2>", "</h2>"), std::vector<std::string>{p.title});
        EXPECT_EQ(between(page, "<title>", "</title>"), std::vector<std::string>{"All files: " + p.title});
        // The area's header on its first page only, its counts on its last.
        EXPECT_EQ(page.find("The A area") != std::string::npos, p.page == a + "000.HTM");
        EXPECT_EQ(page.find("<p>4,101 files, 0 bytes</p>") != std::string::npos, p.page == a + "002.HTM");
        std::vector<std::string> rows = between(page, "<tr><td>", "</td>");
        EXPECT_EQ(rows.size(), p.files);
        for (const std::string& name : rows) {
            ++seen[name];
            area_of[name] = p.title;
        }
    }
    ASSERT_EQ(seen.size(), 5001u);
    for (const auto& [name, pages_with] : seen) {
        EXPECT_EQ(pages_with, 1) << name;
        EXPECT_EQ(area_of[name], std::string("Area ") + name[0]) << name;
    }
    EXPECT_EQ(b.temporary(), std::vector<std::string>{});
}

// A page's name comes from its area's path alone: areas added before it rename none,
// an area that is gone takes its pages with it, and a page whose bytes are those of
// the last run's is kept as it is. Once the list is one page again, the directory goes.
TEST(Pages, PagesKeepTheirNamesAndGoWithTheirAreas)
{
    board b;
    make_board(b);
    write_file(b.t / "C/FILES.BBS", crlf("C.ZIP  the one file of C\n"));
    write_file(b.t / "C/C.ZIP", "c", local_noon(2024, 3, 25));
    ASSERT_EQ(b.run("ALLFILES ALL.HTM\n" + areas_cfg).exit_code, 0);
    std::vector<std::string> first = b.names("ALL");
    ASSERT_EQ(first.size(), 5u);
    std::map<std::string, ino_t> inodes;
    for (const std::string& page : first)
        inodes[page] = b.inode("ALL/" + page);

    ASSERT_EQ(b.run("ALLFILES ALL.HTM\nDIR 30 Area C C\n" + areas_cfg).exit_code, 0);
    std::vector<std::string> second = b.names("ALL");
    ASSERT_EQ(second.size(), 6u);
    for (const std::string& page : first) {
        EXPECT_TRUE(std::binary_search(second.begin(), second.end(), page)) << page;
        EXPECT_EQ(b.inode("ALL/" + page), inodes[page]) << page << " was written anew";
    }
    EXPECT_EQ(b.temporary(), std::vector<std::string>{});

    // Without B the list still has 5,001 files: B's page goes.
    b.area("A", "A", 5001, 0);
    ASSERT_EQ(b.run("ALLFILES ALL.HTM\nDIR 30 Area A A\nDIR 30 Area D D\n").exit_code, 0);
    EXPECT_EQ(b.names("ALL").size(), 4u);
    for (const std::string& page : b.names("ALL"))
        EXPECT_NE(b.file("ALL/" + page).find("Area "), std::string::npos);

    // One page again.
    ASSERT_EQ(b.run("ALLFILES ALL.HTM\nDIR 30 Area B B\nDIR 30 Area D D\n").exit_code, 0);
    EXPECT_NE(b.file("ALL.HTM").find("<table>"), std::string::npos);
    EXPECT_FALSE(fs::exists(b.t / "ALL"));
    EXPECT_EQ(b.temporary(), std::vector<std::string>{});
}

// The pages' directory holds the pages only: one that holds anything else is none of
// the list's, and a list that outgrows its page stays one page, and the log says so;
// nor is a symbolic link there followed. A run that finds another run's lock on the
// directory leaves the list to it.
TEST(Pages, ADirectoryThatIsNotTheListsIsLeftAlone)
{
    board b;
    make_board(b);
    write_file(b.t / "ALL/README.TXT", "the sysop's own\r\n");
    ASSERT_EQ(b.run("ALLFILES ALL.HTM\n" + areas_cfg).exit_code, 0);
    EXPECT_EQ(b.logged("! "),
              std::vector<std::string>{"! The pages of the ALLFILES list ALL.HTM cannot be written to ALL: Directory not "
                                       "empty. It is one page."});
    EXPECT_EQ(b.names("ALL"), std::vector<std::string>{"README.TXT"});
    EXPECT_EQ(b.file("ALL/README.TXT"), "the sysop's own\r\n");
    EXPECT_NE(b.file("ALL.HTM").find("<table>"), std::string::npos);
    EXPECT_EQ(b.temporary(), std::vector<std::string>{});

    fs::remove_all(b.t / "ALL");
    make_dir(b.t / "ELSEWHERE");
    ASSERT_EQ(::symlink("ELSEWHERE", (b.t / "ALL").c_str()), 0);
    ASSERT_EQ(b.run("ALLFILES ALL.HTM\n" + areas_cfg).exit_code, 0);
    EXPECT_EQ(b.logged("! "),
              std::vector<std::string>{"! The pages of the ALLFILES list ALL.HTM cannot be written to ALL: Too many "
                                       "levels of symbolic links. It is one page."});
    EXPECT_TRUE(b.names("ELSEWHERE").empty());
    fs::remove(b.t / "ALL");

    // Another run's pages, locked.
    make_dir(b.t / ".ALL.$$$");
    write_file(b.t / "ALL.HTM", "the previous list\r\n");
    {
        unique_fd other(::open((b.t / ".ALL.$$$").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(other.open());
        ASSERT_EQ(::flock(other.fd, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(b.run("ALLFILES ALL.HTM\n" + areas_cfg).exit_code, 0);
    }
    EXPECT_EQ(b.logged("! "),
              std::vector<std::string>{"! Another run is writing the ALLFILES list ALL.HTM. It is left to that run."});
    EXPECT_EQ(b.file("ALL.HTM"), "the previous list\r\n");
    // That run ended without putting its pages in place: the next run takes them over.
    ASSERT_EQ(b.run("ALLFILES ALL.HTM\n" + areas_cfg).exit_code, 0);
    EXPECT_TRUE(b.logged("! ").empty());
    EXPECT_EQ(b.names("ALL").size(), 5u);
    EXPECT_EQ(b.temporary(), std::vector<std::string>{});
}

namespace {

// A list and its pages, as the files hold them: the index, and each page by its name.
struct page_set {
    std::string index;
    std::map<std::string, std::string> pages;
};

page_set set_of(const board& b)
{
    page_set s;
    s.index = b.file("ALL.HTM");
    for (const std::string& page : b.names("ALL"))
        s.pages[page] = b.file("ALL/" + page);
    return s;
}

void put_set(const board& b, const page_set& s)
{
    fs::remove_all(b.t / "ALL");
    for (const std::string& name : b.temporary())
        fs::remove_all(b.t / name);
    write_file(b.t / "ALL.HTM", s.index);
    make_dir(b.t / "ALL");
    for (const auto& [name, bytes] : s.pages)
        write_file(b.t / ("ALL/" + name), bytes);
}

}  // namespace

// A run killed at any of the calls that make, lock, force, swap, rename and remove the
// list and its pages (strace's fault injection, at each call of these kinds that the
// run's main thread makes) leaves the index and the pages each as they were or whole:
// the pages of both runs never mixed, the new pages under the old index at most, and
// at most the temporary index and the temporary directory. The next run takes them
// over and leaves none.
TEST(Pages, ARunKilledWhileItPutsThePagesInPlaceLeavesEachSetWhole)
{
    if (!file_exists(strace))
        GTEST_SKIP() << "needs strace";
    board b;
    b.area("A", "A", 2501, 0);
    b.area("B", "B", 2501, 0);
    const std::string cfg = "ALLFILES ALL.HTM\nDIR 30 Area A A\nDIR 30 Area B B\n";
    std::time_t started = std::time(nullptr);
    ASSERT_EQ(b.run("BBSNAME The first board\n" + cfg).exit_code, 0);
    const page_set before = set_of(b);
    ASSERT_EQ(before.pages.size(), 4u);
    ASSERT_EQ(b.run("BBSNAME The second board\n" + cfg).exit_code, 0);
    const page_set after = set_of(b);
    // The index of the second board, made in any minute of the test.
    auto second_index = [&](const std::string& index) {
        return index != before.index && made_fixed(index, started, std::time(nullptr)) ==
                                            made_fixed(after.index, started, std::time(nullptr));
    };

    const std::string kinds[] = {"mkdir", "flock", "fsync", "renameat2", "rename", "unlinkat"};
    std::string all;
    for (const std::string& k : kinds)
        all += (all.empty() ? "" : ",") + k;
    put_set(b, before);
    write_file(b.t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\nQUIET\nBBSNAME The second board\n" + cfg));
    ASSERT_EQ(run_zorvane(b.t.path, {}, counting_calls(all, b.t / "calls")).exit_code, 0);
    std::map<std::string, int> calls = calls_counted(b.t / "calls");
    ASSERT_EQ(calls["renameat2"], 1);

    int mixed = 0;  // kills that left the new pages under the old index
    for (const std::string& kind : kinds) {
        for (int n = 1; n <= calls[kind]; ++n) {
            SCOPED_TRACE("killed at " + kind + " " + std::to_string(n) + " of " + std::to_string(calls[kind]));
            put_set(b, before);
            write_file(b.t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\nQUIET\nBBSNAME The second board\n" + cfg));
            EXPECT_NE(run_zorvane(b.t.path, {}, killed_at_call(kind, n)).exit_code, 0);
            page_set got = set_of(b);
            EXPECT_TRUE(got.index == before.index || second_index(got.index));
            EXPECT_TRUE(got.pages == before.pages || got.pages == after.pages);
            mixed += got.index == before.index && got.pages == after.pages;
            for (const std::string& left : b.temporary())
                EXPECT_TRUE(left == ".ALL.HTM.$$$" || left == ".ALL.$$$") << left;
            ASSERT_EQ(b.run("BBSNAME The second board\n" + cfg).exit_code, 0);
            page_set again = set_of(b);
            EXPECT_TRUE(second_index(again.index));
            EXPECT_TRUE(again.pages == after.pages);
            EXPECT_EQ(b.temporary(), std::vector<std::string>{});
        }
    }
    // Between the swap of the pages and the rename of the index.
    EXPECT_EQ(mixed, 1);
}

// Each page is on the disk, and their directory too, before the directory takes its
// name, and the index before its rename: after a power loss the names hold the old set
// or the whole new one.
TEST(Pages, ThePagesAreOnTheDiskBeforeTheyTakeTheirName)
{
    board b;
    make_board(b);
    run_options opt;
    opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_TRACE=" + (b.t / "calls")};
    write_file(b.t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nALLFILES ALL.HTM\n" + areas_cfg));
    ASSERT_EQ(run_zorvane(b.t.path, {}, opt).exit_code, 0);
    std::vector<std::string> calls = split_lines(read_file(b.t / "calls"));
    auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    auto swapped = at("rename .ALL.$$$ ALL");
    ASSERT_LT(swapped, static_cast<long>(calls.size())) << read_file(b.t / "calls");
    std::vector<std::string> pages = b.names("ALL");
    ASSERT_EQ(pages.size(), 5u);
    // Forced in the background, and waited for before the swap.
    for (const std::string& page : pages)
        EXPECT_LT(at("aio_fsync " + (b.t / (".ALL.$$$/" + page))), swapped) << page;
    EXPECT_LT(at("fsync " + (b.t / ".ALL.$$$")), swapped);
    auto renamed = at("rename .ALL.HTM.$$$ ALL.HTM");
    EXPECT_LT(swapped, renamed);
    EXPECT_LT(at("fsync " + (b.t / ".ALL.HTM.$$$")), swapped);
}

// On a file system that cannot swap two directories, the old pages go first and the
// new ones take their name.
TEST(Pages, WithoutASwapTheOldPagesGoFirst)
{
    board b;
    make_board(b);
    run_options opt;
    opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_NO_SWAP=1"};
    for (const char* name : {"The first board", "The second board"}) {
        SCOPED_TRACE(name);
        write_file(b.t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\nBBSNAME " + std::string(name) +
                                             "\nALLFILES ALL.HTM\n" + areas_cfg));
        ASSERT_EQ(run_zorvane(b.t.path, {}, opt).exit_code, 0);
        EXPECT_TRUE(b.logged("! ").empty());
        std::vector<std::string> pages = b.names("ALL");
        ASSERT_EQ(pages.size(), 5u);
        for (const std::string& page : pages)
            EXPECT_NE(b.file("ALL/" + page).find(name), std::string::npos) << page;
        EXPECT_EQ(b.temporary(), std::vector<std::string>{});
    }
}

// A list whose pages' directory would be an area's directory, or its listing's, is not
// written: the pages would be files of the area.
TEST(Pages, AListWhosePagesWouldBeAnAreaIsNotWritten)
{
    board b;
    make_board(b);
    write_file(b.t / "ALL/FILES.BBS", crlf("X.ZIP  x\n"));
    write_file(b.t / "ALL/X.ZIP", "x", local_noon(2024, 3, 25));
    ASSERT_EQ(b.run("ALLFILES ALL.HTM\nNEWFILES 7 NEW.HTM\nDIR 30 Area A A\nDIR 30 ALL\n").exit_code, 0);
    EXPECT_EQ(b.logged("! "),
              std::vector<std::string>{"! ALLFILES ALL.HTM would replace ALL\\ with its pages: the list is not written."});
    EXPECT_FALSE(file_exists(b.t / "ALL.HTM"));
    EXPECT_EQ(b.names("ALL"), (std::vector<std::string>{"FILES.BBS", "FILES.NEW", "X.ZIP"}));
    EXPECT_EQ(b.logged("~ NEWFILES list written").size(), 1u);
}
