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

void begin(std::string& out, std::string_view heading, bool)
{
    add_lines(out, page_head, std::size(page_head));
    add_element(out, "<title>", heading, "</title>");
    add_lines(out, page_style, std::size(page_style));
    add_element(out, "<h1>", heading, "</h1>");
}

void area_begin(std::string& out, std::string_view title, std::string_view header, size_t header_lines)
{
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

void file(std::string& out, std::string_view name, const file_facts& facts, std::string_view lines)
{
    out += "<tr><td>";
    append_html(out, name);
    char digits[20];
    char date[ymd_chars];
    append_pieces(out, {"</td><td>", {digits, format_number(digits, facts.size)}, "</td><td>",
                        {date, format_ymd(date, facts.ymd)}, "</td><td>"});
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
    add_element(out, "<p>", count_text(area, false), "</p>");
}

void end(std::string& out, const list_counts& total)
{
    add_element(out, "<p>", "Total: " + count_text(total, true), "</p>");
    add_line(out, "</body>");
    add_line(out, "</html>");
}

}  // namespace

const list_format html_list = {begin, area_begin, file, comment, area_end, end};
