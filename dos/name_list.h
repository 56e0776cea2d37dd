// Many short names kept end to end in one buffer. An area may hold a million files,
// and each of its names is kept in several tables: as a std::string each would take 32
// bytes and often a block of its own, where here it takes its bytes and five more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct name_list {
    // The names, end to end, each followed by a NUL, so that a name can be handed to
    // the host as it stands.
    std::string bytes;
    std::vector<std::uint32_t> ends;  // where each name ends in `bytes`: at its NUL

    std::size_t size() const { return ends.size(); }
    bool empty() const { return ends.empty(); }

    std::string_view operator[](std::size_t i) const
    {
        std::uint32_t from = i == 0 ? 0 : ends[i - 1] + 1;
        return std::string_view(bytes.data() + from, ends[i] - from);
    }
};

// The most bytes a list holds, so that every end fits its four bytes.
constexpr std::size_t name_list_most = 0xffffffffu;

// Makes room for n names of `bytes` bytes in all.
inline void reserve_name_list(name_list& l, std::size_t n, std::size_t bytes)
{
    l.ends.reserve(n);
    l.bytes.reserve(bytes + n);
}

// Appends a name; false, and nothing appended, when the list would then hold `most`
// bytes or more.
inline bool add_name(name_list& l, std::string_view name, std::size_t most = name_list_most)
{
    if (l.bytes.size() >= most || name.size() >= most - l.bytes.size())
        return false;
    l.bytes.append(name.data(), name.size());
    l.ends.push_back(static_cast<std::uint32_t>(l.bytes.size()));
    l.bytes.push_back('\0');
    return true;
}

// Name i as a C string, for the host's calls.
inline const char* name_c_str(const name_list& l, std::size_t i)
{
    return l[i].data();
}
