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
    "pre { margin: 0 0 0.5em; font-family: monospace; }",
    "table { border-collapse: collapse; }",
    "th, td { border: 1px solid #bbb; padding: 0.2em 0.6em; text-align: left; vertical-align: top; }",
    "th { background: #eee; }",
    "td.name, td.date { font-family: monospace; white-space: nowrap; }",
    "td.size { font-family: monospace; text-align: right; white-space: nowrap; }",
    "</style>",
    "</head>",
    "<body>",
};

void write_lines(text_out& out, const std::string_view* lines, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        text_write_line(out, lines[i]);
}

// A line of markup around text: open, the text escaped, close.
void write_element(text_out& out, std::string_view open, std::string_view text, std::string_view close)
{
    std::string line(open);
    append_html(line, text);
    line += close;
    text_write_line(out, line);
}

void begin(text_out& out, std::string_view heading, bool)
{
    write_lines(out, page_head, std::size(page_head));
    write_element(out, "<title>", heading, "</title>");
    write_lines(out, page_style, std::size(page_style));
    write_element(out, "<h1>", heading, "</h1>");
}

void area_begin(text_out& out, std::string_view title, const area_summary& s)
{
    write_element(out, "<h2>", title, "</h2>");
    if (size_t n = header_lines(s); n > 0) {
        std::string pre = "<pre>";
        for (size_t i = 0; i < n; ++i) {
            append_html(pre, line_text(s, i));
            if (i + 1 < n) {
                text_write_line(out, pre);
                pre.clear();
            }
        }
        pre += "</pre>";
        text_write_line(out, pre);
    }
    text_write_line(out, "<table>");
    text_write_line(out, "<thead><tr><th>Name</th><th>Size</th><th>Date</th><th>Description</th></tr></thead>");
    text_write_line(out, "<tbody>");
}

void file(text_out& out, const area_summary& s, const summary_entry& e, std::string& row)
{
    const summary_file& f = s.files[e.file];
    row.assign("<tr><td class=\"name\">");
    append_html(row, f.name);
    row += "</td><td class=\"size\">";
    row += std::to_string(f.facts.size);
    row += "</td><td class=\"date\">";
    append_ymd(row, f.facts.ymd);
    row += "</td><td>";
    for (size_t k = 0; k < e.count; ++k) {
        if (k > 0)
            row += "<br>";
        append_html(row, line_text(s, e.first + k));
    }
    row += "</td></tr>";
    text_write_line(out, row);
}

void area_end(text_out& out, const list_counts& area)
{
    text_write_line(out, "</tbody>");
    text_write_line(out, "</table>");
    write_element(out, "<p>", count_text(area, false), "</p>");
}

void end(text_out& out, const list_counts& total)
{
    write_element(out, "<p>", "Total: " + count_text(total, true), "</p>");
    text_write_line(out, "</body>");
    text_write_line(out, "</html>");
}

}  // namespace

const list_format html_list = {begin, area_begin, file, area_end, end};
