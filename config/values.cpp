/*
 * Cuts values out of configuration lines by the position of their blanks, and turns them into
 * numbers and table rows. The cutting functions know only the space character, so tabs must be
 * replaced beforehand, as the FILEAREA.CTL reader does. An age stays text until it is used, so
 * fit_of_age compares its five-character field with the whole number to find digits the field
 * would lose.
 */
#include "config/values.h"

#include <algorithm>
#include <climits>

#include "dos/path.h"

std::optional<std::string> take_value(std::string_view line)
{
    size_t blank = line.rfind(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    // A line that ends in a blank gives an empty value, not nullopt, so callers that need a value
    // test for both.
    return std::string(line.substr(blank + 1));
}

std::optional<std::string> take_age(std::string_view line)
{
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    return std::string(line.substr(blank, 5));
}

std::string take_title(std::string_view line)
{
    size_t first = line.find(' ');
    size_t last = line.rfind(' ');
    if (first == std::string_view::npos)
        return {};
    size_t i = line.find_first_not_of(' ', first);
    if (i < line.size() && (line[i] == '+' || line[i] == '-'))
        ++i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    i = line.find_first_not_of(' ', i);
    // In DIR 30 FILES\UTIL the text after the number starts at 7, past the last blank at 6, so
    // there is no title.
    if (i == std::string_view::npos || i >= last)
        return {};
    std::string_view title = line.substr(i, last - i);
    return std::string(title.substr(0, title.find_last_not_of(' ') + 1));
}

std::string trimmed(std::string_view text)
{
    size_t from = text.find_first_not_of(' ');
    if (from == std::string_view::npos)
        return {};
    return std::string(text.substr(from, text.find_last_not_of(' ') + 1 - from));
}

// The words are views into the text, which must outlive them.
std::vector<std::string_view> words_of(std::string_view text)
{
    std::vector<std::string_view> words;
    for (size_t from = text.find_first_not_of(' '); from != std::string_view::npos;
         from = text.find_first_not_of(' ', from)) {
        // The last word has no blank after it; min turns npos into the text's end.
        size_t to = std::min(text.find(' ', from), text.size());
        words.push_back(text.substr(from, to - from));
        from = to;
    }
    return words;
}

void add_dir_entry(std::vector<dir_entry>& dirs, std::string path, std::string age)
{
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) {
        bool slashes = path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
        path += slashes ? '/' : '\\';
    }
    dir_entry e;
    e.cfg_dir = std::move(path);
    e.cfg_day = std::move(age);
    dirs.push_back(std::move(e));
}

int read_int(std::string_view text)
{
    size_t i = 0;
    auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && is_space(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding the value at each digit keeps long numbers from overflowing. The limit is one
        // above INT_MAX so that -2147483648 can still be told apart.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : -static_cast<int>(value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool number_fits(std::string_view line, size_t from, size_t width)
{
    // With three blanks before 1234, a width of 5 covers only 12, so the two readings differ.
    return read_int(line.substr(from, width)) == read_int(line.substr(from));
}

age_fit fit_of_age(std::string_view line)
{
    constexpr int max_age = 9999;
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return age_fit::fits;
    // For %Days 10000 the field would hold a blank and 1000, so the whole number is checked
    // against the limit first.
    int whole = read_int(line.substr(blank));
    if (whole > max_age || whole < -max_age)
        return age_fit::too_large;
    return number_fits(line, blank, 5) ? age_fit::fits : age_fit::runs_past;
}

bool keyword_matches(std::string_view line, std::string_view keyword, size_t n)
{
    // Both sides are cut to n, so %Day with n of 4 also accepts %Days; a caller wanting a whole
    // word must check the next character itself.
    return line.size() >= n && same_dos_name(line.substr(0, n), keyword.substr(0, n));
}
