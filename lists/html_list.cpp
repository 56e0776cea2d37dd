// The web-page form: an HTML5 page in UTF-8 that loads nothing and runs nothing, one
// heading and one table per area.
#include "lists/calendar.h"
#include "lists/cp437.h"
#include "lists/format.h"

namespace {

constexpr std::string_view page_head[] = {
    "<!DOCTYPE html>",
    "<html>",
    "<head>",
    "<meta charset=\"utf-8\">",
    // The page is a document: the browser is told to fetch and run nothing for it.
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">",
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
};

constexpr std::string_view page_style[] = {
    "<style>",
    "body { font-family: sans-serif; margin: 1em 2em; color: #111; background: #fff; overflow-wrap: break-word; }",
    "h2 { margin: 1.2em 0 0.4em; }",
    // A header drawn wider than a narrow screen scrolls in its own box, not the page.
    "pre { margin: 0 0 0.5em; font-family: monospace, monospace; overflow-x: auto; }",
    // Every area's table has the same columns, so the page reads as one list: the
    // name, size and date are as wide as the longest of each (an 8.3 name, a size of
    // ten digits, a date and its mark); the description takes the rest. The widths
    // are the heading row's, whatever the rows hold (and a browser lays out a long
    // table without measuring all its rows first). The whole
    // table is in a monospaced font, for the columns and for the code page's art in
    // descriptions and comments (rows across the table), whose runs of blanks are
    // kept. Text wider than its cell wraps, a larger size too, and never runs into
    // the next cell.
    "table { border-collapse: collapse; table-layout: fixed; width: 100%; font-family: monospace, monospace; }",
    "th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }",
    "th { background: #eee; }",
    "th:nth-child(1) { width: 12ch; }",
    "th:nth-child(2) { width: 13ch; }",
    "th:nth-child(3) { width: 15ch; }",
    // The cells of a row: name, size, date, description. A page of 100,000 rows
    // names no class in them.
    "td { white-space: pre-wrap; overflow-wrap: anywhere; }",
    "th:nth-child(2), td:nth-child(2) { text-align: right; }",
    // A file of the new-files list: a small label by its date.
    "td em { font-style: normal; font-size: 0.75em; font-weight: bold; padding: 0 0.35em; border-radius: 0.3em;"
    " color: #fff; background: #1a7f37; vertical-align: 0.1em; }",
    // A narrow screen: each row is a block, its name, size and date on one line
    // (the date wrapping under them where they do not fit) and the description or
    // the comment under them.
    "@media screen and (max-width: 48em) {",
    "body { margin: 0.5em; }",
    "table, pre { font-size: 0.875em; }",
    "table, tbody, td { display: block; width: auto; }",
    "thead { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); }",
    "tbody { border-bottom: 1px solid #bbb; }",
    "tr { display: flex; flex-wrap: wrap; column-gap: 1ch; border-top: 1px solid #bbb; padding: 0.3em 0; }",
    "td { border: 0; padding: 0; }",
    "td:nth-child(1) { flex: 1 0 12ch; font-weight: bold; }",
    "td:nth-child(4), td.note { flex: 1 0 100%; font-weight: normal; }",
    "}",
    // Paper: black on white, the links as text, no row split between pages, and a
    // heading on the page of its table's first rows.
    "@media print {",
    "body { margin: 0; color: #000; background: none; }",
    "a { color: inherit; text-decoration: none; }",
    "table, pre { font-size: 9pt; }",
    "th { background: none; }",
    "th, td { border-color: #888; }",
    "td em { color: #000; background: none; border: 1px solid #000; }",
    "tr { break-inside: avoid; }",
    "h2, pre { break-after: avoid; }",
    "pre { break-inside: avoid; overflow: visible; }",
    "}",
    "</style>",
    "</head>",
    "<body>",
};

void add_lines(std::string& out, const std::string_view* lines, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        add_line(out, lines[i]);
}

// A line of markup around text: open, the text escaped, close.
void add_element(std::string& out, std::string_view open, std::string_view text, std::string_view close)
{
    out += open;
    append_html(out, text);
    add_line(out, close);
}

void begin(std::string& out, const list_head& head)
{
    add_lines(out, page_head, std::size(page_head));
    std::string title = head.bbsname.empty() ? std::string(head.heading)
                                             : std::string(head.bbsname) + ": " + std::string(head.heading);
    add_element(out, "<title>", title, "</title>");
    add_lines(out, page_style, std::size(page_style));
    add_element(out, "<h1>", head.bbsname.empty() ? head.heading : head.bbsname, "</h1>");
    add_element(out, "<p class=\"made\">",
                head.bbsname.empty() ? std::string(head.made) : std::string(head.heading) + ". " + std::string(head.made),
                "</p>");
}

// Each area shown, linked to its section, with its counts.
void contents(std::string& out, const std::vector<toc_area>& areas)
{
    if (areas.empty())
        return;
    add_line(out, "<nav>");
    add_line(out, "<ul>");
    for (const toc_area& a : areas) {
        out += "<li><a href=\"#";
        out += a.anchor;
        out += "\">";
        append_html(out, a.title);
        out += "</a> ";
        append_html(out, shown_count_text(a.counts, false));
        add_line(out, "</li>");
    }
    add_line(out, "</ul>");
    add_line(out, "</nav>");
}

void area_begin(std::string& out, std::string_view anchor, std::string_view title, std::string_view header,
                size_t header_lines)
{
    out += "<section id=\"";
    out += anchor;
    out += "\">";
    add_element(out, "<h2>", title, "</h2>");
    if (header_lines > 0) {
        out += "<pre>";
        append_html_lines(out, header, "\r\n");
        add_line(out, "</pre>");
    }
    add_line(out, "<table>");
    add_line(out, "<thead><tr><th>Name</th><th>Size</th><th>Date</th><th>Description</th></tr></thead>");
    add_line(out, "<tbody>");
}

void file(std::string& out, std::string_view name, const file_facts& facts, new_mark mark, std::string_view lines)
{
    out += "<tr><td>";
    append_html(out, name);
    char digits[grouped_chars];
    char date[ymd_chars];
    append_pieces(out, {"</td><td>", {digits, format_grouped(digits, facts.size)}, "</td><td>",
                        {date, format_ymd(date, facts.ymd)}, mark == new_mark::yes ? " <em>new</em>" : "",
                        "</td><td>"});
    append_html_lines(out, lines, "<br>");
    out += "</td></tr>\r\n";
}

void comment(std::string& out, std::string_view lines)
{
    out += "<tr><td colspan=\"4\" class=\"note\">";
    append_html_lines(out, lines, "<br>");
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
    add_line(out, "</body>");
    add_line(out, "</html>");
}

}  // namespace

const list_format html_list = {begin, contents, area_begin, file, comment, area_end, end};
