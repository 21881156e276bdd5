#ifndef nmRadixHeap_h
#define nmRadixHeap_h

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** \brief A queue of (key, value) pairs that hands out the pair of the least key first, for
 *  keys that never fall below the last key taken out, as in Dijkstra's method.
 *
 * Entries sit in 33 buckets by the highest bit in which their key differs from the last key
 * taken; taking one out of an empty lowest bucket makes the least key of the next bucket the
 * last key and spreads that bucket over the lower ones. A push costs a constant time, and each
 * entry moves down at most 32 times, so that it beats a binary heap for many entries. Equal keys
 * come out in no particular order.
 */
class NMRadixHeap
{
public:
    struct Entry
    {
        std::uint32_t key;
        std::uint32_t value;
    };

    bool empty() const { return m_Size == 0; }

    /** Adds an entry; \a key must not be below the key last taken out. */
    void push(std::uint32_t key, std::uint32_t value)
    {
        m_Buckets[bucketOf(key)].push_back(Entry{key, value});
        ++m_Size;
    }

    /** Takes out an entry of the least key; the queue must not be empty. */
    Entry pop()
    {
        if (m_Buckets[0].empty())
        {
            std::size_t b = 1;
            while (m_Buckets[b].empty())
            {
                ++b;
            }
            std::vector<Entry>& spread = m_Buckets[b];
            std::uint32_t least = spread.front().key;
            for (const Entry& e : spread)
            {
                least = e.key < least ? e.key : least;
            }
            m_Last = least;
            // each entry differs from the new last key in a lower bit than before
            for (const Entry& e : spread)
            {
                m_Buckets[bucketOf(e.key)].push_back(e);
            }
            spread.clear();
        }
        const Entry e = m_Buckets[0].back();
        m_Buckets[0].pop_back();
        --m_Size;
        return e;
    }

private:
    std::size_t bucketOf(std::uint32_t key) const
    {
        return key == m_Last ? 0 : 32 - static_cast<std::size_t>(__builtin_clz(key ^ m_Last));
    }

    std::array<std::vector<Entry>, 33> m_Buckets;
    std::uint32_t m_Last = 0;
    std::size_t m_Size = 0;
};

#endif
