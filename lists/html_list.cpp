// The web-page form: an HTML5 page in UTF-8 that loads nothing and runs nothing, one
// heading and one table per area.
#include <algorithm>

#include "lists/calendar.h"
#include "lists/cp437.h"
#include "lists/format.h"

namespace {

constexpr std::string_view page_meta[] = {
    "<meta charset=\"utf-8\">",
    // The page is a document: the browser is told to fetch and run nothing for it.
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">",
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
};

// The style up to the width of the size column, which is written apart: it is the
// widest size's, known once the page's rows are written.
constexpr std::string_view style_before_size[] = {
    "<style>",
    ":root { color-scheme: light dark; }",
    "body { font-family: sans-serif; margin: 1em 2em; color: #111; background: #fff; overflow-wrap: break-word; }",
    "a { color: #0645ad; }",
    "h2 { margin: 1.2em 0 0.4em; }",
    // The table of contents: each area's counts, phrase by phrase, never broken.
    "nav ul { padding-left: 1.5em; }",
    "nav li { margin: 0.2em 0; }",
    "nav .n { white-space: nowrap; color: #555; }",
    "nav.pages { display: flex; flex-wrap: wrap; align-items: baseline; gap: 0.5em 1.5em; margin: 0.8em 0; }",
    // A block of the listing (a box, ANSI art, the board's header) is drawn line under
    // line, as on the caller's screen, never wrapped: one wider than the page is
    // scaled down to fit it (a column of a monospaced font is at most 0.62 em), as
    // wide as `--w` columns says.
    "pre { margin: 0; font-family: monospace, monospace; white-space: pre; }",
    ".art { container-type: inline-size; margin: 0 0 0.5em; }",
    "td .art { margin: 0; }",
    ".art pre { width: fit-content; font-size: min(1em, 100cqi / var(--w) / 0.62); }",
    // Every area's table has the same columns, so the page reads as one list: the
    // name, size and date are as wide as the longest of each (an 8.3 name, the page's
    // widest size, a date and its mark); the description takes the rest. The widths
    // are the heading row's, whatever the rows hold (and a browser lays out a long
    // table without measuring all its rows first). The whole table is in a
    // monospaced font, for the columns and for the code page's art in descriptions
    // and comments (rows across the table), whose runs of blanks are kept. Text wider
    // than its cell wraps, and never runs into the next cell; a number never wraps.
    "table { border-collapse: collapse; table-layout: fixed; width: 100%; font-family: monospace, monospace; }",
    "th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }",
    "th { background: #eee; }",
    "th:nth-child(1) { width: 12ch; }",
};

constexpr std::string_view style_after_size[] = {
    "th:nth-child(3) { width: 15ch; }",
    // The cells of a row: name, size, date, description. A page of thousands of rows
    // names no class in them.
    "td { white-space: pre-wrap; overflow-wrap: anywhere; }",
    "td:nth-child(2) { white-space: nowrap; }",
    "th:nth-child(2), td:nth-child(2) { text-align: right; }",
    // A file of the new-files list: a small label by its date.
    "td em { font-style: normal; font-size: 0.75em; font-weight: bold; padding: 0 0.35em; border-radius: 0.3em;"
    " color: #fff; background: #1a7f37; vertical-align: 0.1em; white-space: nowrap; }",
    // Text with ANSI colours, as the caller's terminal shows it: on its black, in its
    // 16 colours.
    ".ansi { color: #aaa; background: #000; }",
    ".f0 { color: #000; } .f1 { color: #a00; } .f2 { color: #0a0; } .f3 { color: #a50; }",
    ".f4 { color: #00a; } .f5 { color: #a0a; } .f6 { color: #0aa; } .f7 { color: #aaa; }",
    ".f8 { color: #555; } .f9 { color: #f55; } .f10 { color: #5f5; } .f11 { color: #ff5; }",
    ".f12 { color: #55f; } .f13 { color: #f5f; } .f14 { color: #5ff; } .f15 { color: #fff; }",
    ".b1 { background: #a00; } .b2 { background: #0a0; } .b3 { background: #a50; }",
    ".b4 { background: #00a; } .b5 { background: #a0a; } .b6 { background: #0aa; } .b7 { background: #aaa; }",
    // A long page is laid out only where it is looked at: an area's section once it
    // scrolls into view.
    "@media screen { section { content-visibility: auto; contain-intrinsic-size: auto 40em; } }",
    "@media (prefers-color-scheme: dark) {",
    "body { color: #ddd; background: #121212; }",
    "a { color: #8ab4f8; }",
    "th { background: #2a2a2a; }",
    "th, td { border-color: #555; }",
    "nav .n { color: #aaa; }",
    "}",
    // A screen narrower than a desktop's, a tablet's: the name, size and date a little
    // smaller and the mark under the date, so that the descriptions keep most of the
    // width.
    "@media screen and (max-width: 56em) {",
    "body { margin: 1em; }",
    "table { font-size: 0.875em; }",
    "th, td { padding: 0.2em 0.3em; }",
    "th:nth-child(3) { width: 10ch; }",
    "}",
    // A phone's: each row is a block, its name, size and date on one line (the date
    // wrapping under them where they do not fit) and the description or the comment
    // under them; the contents a column of links easy to tap.
    "@media screen and (max-width: 40em) {",
    "body { margin: 0.5em; }",
    "table, tbody, td { display: block; width: auto; }",
    "thead { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); }",
    "tbody { border-bottom: 1px solid #bbb; }",
    "tr { display: flex; flex-wrap: wrap; column-gap: 1ch; border-top: 1px solid #bbb; padding: 0.3em 0; }",
    "td { border: 0; padding: 0; }",
    "td:nth-child(1) { flex: 1 0 12ch; font-weight: bold; }",
    "td:nth-child(4), td.note { flex: 1 0 100%; font-weight: normal; }",
    "nav ul { list-style: none; padding: 0; }",
    "nav li { margin: 0; padding: 0.25em 0; border-top: 1px solid #bbb; font-size: 0.875em; }",
    "nav li a { display: block; padding: 0.7em 0; font-size: 1.15em; }",
    "nav.pages a { padding: 0.5em 0; }",
    "}",
    // Paper: black on white, the links as text, no row split between pages, and a
    // heading on the page of its table's first rows.
    "@media print {",
    "body { margin: 0; color: #000; background: none; }",
    "a { color: inherit; text-decoration: none; }",
    "table { font-size: 9pt; }",
    "th { background: none; }",
    "th, td { border-color: #888; }",
    "td em { color: #000; background: none; border: 1px solid #000; }",
    ".ansi, .ansi span { color: #000; background: none; }",
    "tr { break-inside: avoid; }",
    "h2, .art { break-after: avoid; }",
    ".art { break-inside: avoid; }",
    "}",
    "</style>",
    "</head>",
    "<body>",
};

template <size_t n>
void add_lines(std::string& out, const std::string_view (&lines)[n])
{
    for (std::string_view line : lines)
        add_line(out, line);
}

// A line of markup around text: open, the text escaped, close.
void add_element(std::string& out, std::string_view open, std::string_view text, std::string_view close)
{
    out += open;
    append_html(out, text);
    add_line(out, close);
}

// Text of a listing, in a span of the terminal's black where it holds colours.
void add_listing_text(std::string& out, std::string_view text, std::string_view between, bool utf8)
{
    bool colour = has_colour(text);
    if (colour)
        out += "<span class=\"ansi\">";
    append_listing_text(out, text, between, utf8);
    if (colour)
        out += "</span>";
}

// A block of lines of a listing or of the board's own, drawn as the caller's screen
// draws it, and scaled down where it is wider than the page. A drawn one is a picture
// to a screen reader, named by its words, or left out where it has none. No line end
// follows it: in a cell it would be a line of its own.
void add_block(std::string& out, std::string_view lines, bool utf8)
{
    size_t columns = 1;
    each_line(lines, [&](std::string_view line, bool) { columns = std::max(columns, text_columns(line, utf8)); });
    out += "<div class=\"art\" style=\"--w:" + std::to_string(columns) + "\"";
    if (is_drawing(lines, utf8)) {
        std::string words = drawing_words(lines, utf8);
        if (words.empty()) {
            out += " aria-hidden=\"true\"";
        } else {
            out += " role=\"img\" aria-label=\"";
            append_listing_text(out, words, " ", utf8);
            out += "\"";
        }
    }
    out += has_colour(lines) ? "><pre class=\"ansi\">" : "><pre>";
    append_listing_text(out, lines, "\r\n", utf8);
    out += "</pre></div>";
}

void add_board_text(std::string& out, const board_text* text)
{
    if (text != nullptr && !text->lines.empty()) {
        add_block(out, text->lines, text->utf8);
        out += "\r\n";
    }
}

void begin(std::string& out, const list_head& head, size_t& size_room)
{
    add_line(out, "<!DOCTYPE html>");
    add_line(out, "<html lang=\"" + std::string(head.lang) + "\">");
    add_line(out, "<head>");
    add_lines(out, page_meta);
    std::string title = head.bbsname.empty() ? std::string(head.heading)
                                             : std::string(head.bbsname) + ": " + std::string(head.heading);
    if (!head.area.empty())
        title += ": " + std::string(head.area);
    add_element(out, "<title>", title, "</title>");
    add_lines(out, style_before_size);
    out += "th:nth-child(2) { width: ";
    size_room = out.size();
    add_line(out, "13ch; }");
    add_lines(out, style_after_size);
    add_element(out, "<h1>", head.bbsname.empty() ? head.heading : head.bbsname, "</h1>");
    // A page of an area says only what it is: its index says when it was made.
    if (!head.area.empty()) {
        if (!head.bbsname.empty())
            add_element(out, "<p class=\"made\">", head.heading, "</p>");
        return;
    }
    add_element(out, "<p class=\"made\">",
                head.bbsname.empty() ? std::string(head.made) : std::string(head.heading) + ". " + std::string(head.made),
                "</p>");
    add_board_text(out, head.header);
}

// The counts of an area, phrase by phrase, each kept on one line.
void add_counts(std::string& out, const list_counts& c, bool marks)
{
    std::vector<std::string> phrases = {shown_files(c.files), shown_bytes(c.bytes)};
    if (marks)
        phrases.push_back(shown_new(c.marked));
    for (size_t i = 0; i < phrases.size(); ++i) {
        out += " <span class=\"n\">";
        append_html(out, phrases[i] + (i + 1 < phrases.size() ? "," : ""));
        out += "</span>";
    }
}

// Each area shown, linked to its section or its page, with its counts; the other
// lists first.
void contents(std::string& out, const std::vector<toc_area>& areas, const std::vector<list_link>& links, bool marks)
{
    if (areas.empty() && links.empty())
        return;
    add_line(out, "<nav>");
    for (const list_link& link : links) {
        out += "<p><a href=\"" + link.href + "\">";
        append_html(out, link.text);
        add_line(out, "</a></p>");
    }
    if (!areas.empty())
        add_line(out, "<ul>");
    for (const toc_area& a : areas) {
        out += "<li><a href=\"" + a.href + "\">";
        append_html(out, a.title);
        out += "</a>";
        add_counts(out, a.counts, marks);
        add_line(out, "</li>");
    }
    if (!areas.empty())
        add_line(out, "</ul>");
    add_line(out, "</nav>");
}

void area_begin(std::string& out, std::string_view anchor, std::string_view title, std::string_view header,
                size_t header_lines, bool utf8)
{
    out += "<section id=\"";
    out += anchor;
    out += "\">";
    add_element(out, "<h2>", title, "</h2>");
    if (header_lines > 0) {
        add_block(out, header, utf8);
        out += "\r\n";
    }
    add_line(out, "<table>");
    add_line(out, "<thead><tr><th scope=\"col\">Name</th><th scope=\"col\">Size</th><th scope=\"col\">Date</th>"
                  "<th scope=\"col\">Description</th></tr></thead>");
    add_line(out, "<tbody>");
}

void file(std::string& out, std::string_view name, const file_facts& facts, new_mark mark, std::string_view lines,
          bool utf8)
{
    out += "<tr><td>";
    append_html(out, name);
    char digits[grouped_chars];
    char date[ymd_chars];
    append_pieces(out, {"</td><td>", {digits, format_grouped(digits, facts.size)}, "</td><td>",
                        {date, format_ymd(date, facts.ymd)}, mark == new_mark::yes ? " <em>new</em>" : "",
                        "</td><td>"});
    add_listing_text(out, lines, "<br>", utf8);
    out += "</td></tr>\r\n";
}

// A section line is a row of its text across the table; a block a row of its drawing.
void comment(std::string& out, std::string_view lines, bool utf8)
{
    out += "<tr><td colspan=\"4\" class=\"note\">";
    if (lines.empty() || lines[0] != '-') {
        add_block(out, lines, utf8);
    } else {
        add_listing_text(out, lines, "<br>", utf8);
    }
    out += "</td></tr>\r\n";
}

void area_end(std::string& out, const list_counts& area)
{
    add_line(out, "</tbody>");
    add_line(out, "</table>");
    add_element(out, "<p>", shown_count_text(area, false), "</p>");
    add_line(out, "</section>");
}

void end(std::string& out, const list_head& head, const list_counts& total)
{
    add_element(out, "<p>", "Total: " + shown_count_text(total, true), "</p>");
    if (head.marks)
        add_element(out, "<p>", "Files of the new-files list, those of " + std::string(head.new_since) + " or later, are marked new.", "</p>");
    add_board_text(out, head.footer);
    html_page_end(out);
}

}  // namespace

const list_format html_list = {begin, contents, area_begin, file, comment, area_end, end};

void html_page_links(std::string& out, const page_links& links)
{
    out += "<nav class=\"pages\"><a href=\"";
    out += links.index;
    out += "\">";
    append_html(out, links.index_text);
    out += "</a>";
    if (!links.previous.empty())
        append_pieces(out, {"<a rel=\"prev\" href=\"", links.previous, "\">Previous page</a>"});
    out += "<span>Page " + std::to_string(links.page) + "</span>";
    if (!links.next.empty())
        append_pieces(out, {"<a rel=\"next\" href=\"", links.next, "\">Next page</a>"});
    add_line(out, "</nav>");
}

size_t html_page_links_room(std::string_view index, std::string_view index_text, size_t page_name)
{
    std::string most, name(page_name, 'X');
    html_page_links(most, {index, index_text, name, name, ~0ull});
    return most.size();
}

void html_page_break(std::string& out)
{
    add_line(out, "</tbody>");
    add_line(out, "</table>");
    add_line(out, "</section>");
}

void html_page_end(std::string& out)
{
    add_line(out, "</body>");
    add_line(out, "</html>");
}
