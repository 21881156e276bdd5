/*
 * Looks vertices up in a hash table keyed on their rounded coordinates and hands out point ids.
 * GetVertexId packs the three coordinates into a key, hashes it and probes the table; on a miss it
 * appends the point and an entry, then either places that entry or doubles the table, which places
 * every entry anew. The packing has an integer route and a printing route, which must agree bit
 * for bit: two doubles that print alike can take different routes, and unequal keys would split
 * one vertex into two points.
 */
#include "VertexManager.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "vtkPoints.h"

namespace
{
constexpr int mantissaBits = 44; // 13 decimal digits stay below 2^44
// Finite exponents are stored plus 1000 and reach 1308 at most, so these two codes cannot meet
// one; they still fit below the sign bit.
constexpr std::uint64_t infCode = 4000;
constexpr std::uint64_t nanCode = 4001;

/*! The text "%12.12e" prints for \a x (sign, 13 digits, exponent), packed without loss, as
 *  std::to_chars gives it (both round exactly). */
std::uint64_t packPrinted(double x)
{
    const std::uint64_t sign = std::signbit(x) ? std::uint64_t(1) << 63 : 0;
    if (!std::isfinite(x))
    {
        return sign | (std::isnan(x) ? nanCode : infCode) << mantissaBits;
    }
    char text[32];
    const char* end = std::to_chars(text, text + sizeof(text), x, std::chars_format::scientific, 12).ptr;
    const char* p = text + (sign ? 1 : 0);
    std::uint64_t digits = 0;
    for (; *p != 'e'; ++p)
    {
        if (*p != '.')
        {
            digits = digits * 10 + std::uint64_t(*p - '0');
        }
    }
    int exponent = 0;
    // std::from_chars takes a minus sign but no plus, so "e+05" is read from "05" and "e-07" from
    // "-07".
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    return sign | std::uint64_t(exponent + 1000) << mantissaBits | digits;
}

constexpr std::uint64_t powersOf10[20] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull,
                                          10000000000000000000ull};

/*! The same packed form, computed in integers for the magnitudes of map coordinates (1e-7 to
 *  1e12 with a fraction): x = f 2^e is scaled by 10^k into an exact 128-bit product, whose
 *  top 13 digits are rounded half to even as printf rounds. Everything else is printed. */
std::uint64_t packCoordinate(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const int e = biased - 1075;
    if ((bits << 1) == 0)
    {
        // 0 and -0: "0.000000000000e+00" with its sign
        return (bits & (std::uint64_t(1) << 63)) | std::uint64_t(1000) << mantissaBits;
    }
    if (biased == 0 || biased == 0x7ff || e > 0)
    {
        return packPrinted(x);
    }
    const std::uint64_t f = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const unsigned int shift = static_cast<unsigned int>(-e);
    // floor(log10(2^(biased - 1023))): the decimal exponent, or one below it
    int exponent = ((biased - 1023) * 78913) >> 18;
    // The second attempt serves an estimate that is one too low: 12 lies above 2^3, which gives
    // exponent 0 and 12 * 10^12, a digit too many; exponent 1 then gives 1200000000000.
    for (int attempt = 0; attempt < 2; ++attempt, ++exponent)
    {
        const int k = 12 - exponent;
        // With k at most 19, f (below 2^53) times 10^k stays below 2^117, so the product cannot
        // overflow 128 bits.
        if (k < 0 || k > 19 || shift > 127)
        {
            break;
        }
        const unsigned __int128 product = static_cast<unsigned __int128>(f) * powersOf10[k];
        unsigned __int128 digits = shift > 0 ? product >> shift : product;
        if (digits >= powersOf10[13])
        {
            continue;
        }
        if (shift > 0)
        {
            const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
            const unsigned __int128 rest = product & ((half << 1) - 1);
            if (rest > half || (rest == half && (digits & 1) != 0))
            {
                ++digits;
            }
        }
        // Rounding up can carry into a 14th digit: 9999999999999.9 becomes 10^13 and is stored as
        // 10^12 with exponent 13, the same key that 1e13 gets from packPrinted.
        if (digits == powersOf10[13])
        {
            digits = powersOf10[12];
            ++exponent;
        }
        return (bits & (std::uint64_t(1) << 63)) | std::uint64_t(exponent + 1000) << mantissaBits |
               static_cast<std::uint64_t>(digits);
    }
    return packPrinted(x);
}

// Chaining makes the order of the coordinates count, so swapping x and y normally changes the
// hash. The low bits choose the slot and the top seven the tag.
std::uint32_t hashOf(const std::array<std::uint64_t, 3>& key)
{
    std::uint64_t h = 0;
    for (std::uint64_t x : key)
    {
        // the finaliser of splitmix64, chained over the three coordinates
        x ^= h;
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebull;
        h = x ^ (x >> 31);
    }
    return static_cast<std::uint32_t>(h);
}

// The set high bit keeps a tag from being 0, the mark of an empty slot, even for hash 0.
std::uint8_t tagOf(std::uint32_t hash)
{
    return static_cast<std::uint8_t>(0x80 | (hash >> 25));
}
}

// The table size must be a power of two, because slots are found by masking with size - 1;
// doubling keeps it so.
VertexManager::VertexManager(vtkPoints* pts) : points(pts), tags(1024, 0), slots(1024)
{
}

int VertexManager::GetVertexId(const double* v)
{
    const Key key{packCoordinate(v[0]), packCoordinate(v[1]), packCoordinate(v[2])};
    const std::uint32_t hash = hashOf(key);
    const std::uint8_t tag = tagOf(hash);
    const std::size_t mask = tags.size() - 1;
    // The walk ends because at least half of the slots are empty. Different keys can share a tag,
    // so a match is confirmed on the whole key.
    for (std::size_t i = hash & mask; tags[i] != 0; i = (i + 1) & mask)
    {
        if (tags[i] == tag)
        {
            const Entry& e = vertexNamesToIndex[slots[i]];
            if (e.key == key)
            {
                return e.id;
            }
        }
    }
    // The id comes from the point set, not from the number of entries, so it stays right when the
    // set already held points.
    const int id = static_cast<int>(points->GetNumberOfPoints());
    points->InsertNextPoint(v);
    vertexNamesToIndex.push_back(Entry{key, id, hash});
    // The entry is stored first because grow places it along with the others; placing it here as
    // well would enter it twice. With 1024 slots the 513th entry triggers the growth.
    if (2 * vertexNamesToIndex.size() > tags.size())
    {
        grow();
    }
    else
    {
        place(hash, static_cast<std::uint32_t>(vertexNamesToIndex.size() - 1));
    }
    return id;
}

// Expects a free slot and an entry that is not in the table yet; it does not look for duplicates.
void VertexManager::place(std::uint32_t hash, std::uint32_t entry)
{
    const std::size_t mask = tags.size() - 1;
    std::size_t i = hash & mask;
    while (tags[i] != 0)
    {
        i = (i + 1) & mask;
    }
    tags[i] = tagOf(hash);
    slots[i] = entry;
}

void VertexManager::grow()
{
    // Clearing the tags is enough to empty the table, as a slot's number is read only where its
    // tag is set. The new mask moves entries, so all are placed again from their stored hashes.
    tags.assign(2 * tags.size(), 0);
    slots.resize(tags.size());
    for (std::uint32_t e = 0; e < vertexNamesToIndex.size(); ++e)
    {
        place(vertexNamesToIndex[e].hash, e);
    }
}
