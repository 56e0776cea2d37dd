#include "listing/names.h"

#include <algorithm>
#include <array>

#include "dos/path.h"
#include "dos/prefetch.h"

namespace {

std::uint64_t slot_of(std::uint64_t hash, std::uint32_t index)
{
    return (hash & 0xffffffff00000000u) | (index + 1u);
}

std::uint32_t index_in(std::uint64_t slot)
{
    return static_cast<std::uint32_t>((slot & 0xffffffffu) - 1);
}

// The slot that holds the name, or the empty slot where it would go.
size_t probe(const name_table& t, std::string_view name, std::uint64_t hash)
{
    size_t mask = t.slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint64_t s = t.slots[i];
        if (s == 0)
            return i;
        // The hash's high half, kept in the slot, spares a look at most other names.
        if ((s >> 32) == (hash >> 32) && same_dos_name(t.names[index_in(s)], name))
            return i;
    }
}

void rebuild(name_table& t, size_t slot_count)
{
    t.slots.assign(slot_count, 0);
    for (std::uint32_t k = 0; k < t.uses.size(); ++k) {
        std::uint64_t hash = dos_name_hash(t.names[k]);
        t.slots[probe(t, t.names[k], hash)] = slot_of(hash, k);
    }
}

std::uint32_t enter_hashed(name_table& t, std::string_view name, std::uint64_t hash)
{
    if (4 * (t.uses.size() + 1) > 3 * t.slots.size())
        reserve_names(t, 2 * t.uses.size() + 1);
    size_t i = probe(t, name, hash);
    if (t.slots[i] != 0)
        return index_in(t.slots[i]);
    auto k = static_cast<std::uint32_t>(t.uses.size());
    add_name(t.names, dos_upper(name));
    t.uses.push_back({});
    t.slots[i] = slot_of(hash, k);
    return k;
}

// Asks for the memory that entering a name of this hash looks at: its slot, then, once
// that is at hand, the name and use it holds.
void fetch_slot(const name_table& t, std::uint64_t hash)
{
    prefetch(&t.slots[hash & (t.slots.size() - 1)]);
}

void fetch_entry(const name_table& t, std::uint64_t hash)
{
    std::uint64_t s = t.slots[hash & (t.slots.size() - 1)];
    if (s == 0 || (s >> 32) != (hash >> 32))
        return;
    std::uint32_t k = index_in(s);
    prefetch(&t.names.ends[k]);
    prefetch(&t.uses[k]);
}

void fetch_name(const name_table& t, std::uint64_t hash)
{
    std::uint64_t s = t.slots[hash & (t.slots.size() - 1)];
    if (s != 0 && (s >> 32) == (hash >> 32))
        prefetch(t.names[index_in(s)].data());
}

}  // namespace

void reserve_names(name_table& t, size_t n)
{
    t.uses.reserve(n);
    reserve_name_list(t.names, n, 12 * n);  // most DOS names take 8 to 12 bytes
    size_t slot_count = 16;
    while (3 * slot_count < 4 * n)
        slot_count *= 2;
    if (slot_count > t.slots.size())
        rebuild(t, slot_count);
}

std::uint32_t enter_name(name_table& t, std::string_view upper)
{
    return enter_hashed(t, upper, dos_name_hash(upper));
}

void enter_names(name_table& t, const name_list& names, std::vector<std::uint32_t>& out,
                 const std::function<void(name_use&, size_t)>& mark)
{
    // While name i is entered, the memory of the name 8 ahead is asked for, found
    // through the slot asked for 8 names before, found through the hash taken 8 before
    // that. A rebuild of the table on the way only makes some of the asking vain.
    constexpr size_t step = 8;
    std::array<std::uint64_t, 4 * step> hashes;  // of names i to i + 3 * step
    size_t n = names.size();
    if (n > 0 && t.slots.empty())
        reserve_names(t, n);  // the slots asked for must exist
    auto hash_of = [&](size_t i) -> std::uint64_t& { return hashes[i % hashes.size()]; };
    for (size_t i = 0; i < std::min(n, 3 * step); ++i) {
        hash_of(i) = dos_name_hash(names[i]);
        fetch_slot(t, hash_of(i));
    }
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (i + 3 * step < n) {
            hash_of(i + 3 * step) = dos_name_hash(names[i + 3 * step]);
            fetch_slot(t, hash_of(i + 3 * step));
        }
        if (i + 2 * step < n)
            fetch_entry(t, hash_of(i + 2 * step));
        if (i + step < n)
            fetch_name(t, hash_of(i + step));
        out[i] = enter_hashed(t, names[i], hash_of(i));
        mark(t.uses[out[i]], i);
    }
}

const name_use* find_name(const name_table& t, std::string_view upper)
{
    if (t.slots.empty())
        return nullptr;
    size_t i = probe(t, upper, dos_name_hash(upper));
    return t.slots[i] == 0 ? nullptr : &t.uses[index_in(t.slots[i])];
}

name_use* find_name(name_table& t, std::string_view upper)
{
    return const_cast<name_use*>(find_name(static_cast<const name_table&>(t), upper));
}
