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
    "body { font-family: sans-serif; margin: 1em 2em; color: #111; background: #fff; }",
    "h2 { margin: 1.2em 0 0.4em; }",
    "pre { margin: 0 0 0.5em; font-family: monospace, monospace; }",
    "table { border-collapse: collapse; }",
    "th, td { border: 1px solid #bbb; padding: 0.2em 0.6em; text-align: left; vertical-align: top; }",
    "th { background: #eee; }",
    // The cells of a row: name, size, date, description. A page of 100,000 rows
    // names no class in them.
    "td:nth-child(-n+3) { font-family: monospace, monospace; white-space: nowrap; }",
    "td:nth-child(2) { text-align: right; }",
    // A comment of the listing, often drawn in the code page's box characters.
    "td.note { font-family: monospace, monospace; white-space: pre; }",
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
