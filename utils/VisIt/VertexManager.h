#ifndef VERTEXMANAGER_H
#define VERTEXMANAGER_H

#include <array>
#include <cstdint>
#include <vector>

class vtkPoints;

/*! \brief Gives each distinct vertex one point of a caller's point set: vertices are the same
 *  when their coordinates print alike with 13 significant digits ("%12.12e" each), so 0 and
 *  -0 stay apart; the first occurrence fixes the point's coordinates.
 */
class VertexManager
{
public:
    /*! \a pts receives the points; it is neither owned nor reference counted. */
    explicit VertexManager(vtkPoints* pts);

    /*! The point id of \a v, appending \a v to the point set when its key is new. */
    int GetVertexId(const double* v);

private:
    // The printed form of each coordinate packed into 64 bits (sign, exponent, the 13 digits),
    // so that a key is three integers rather than some 60 characters.
    using Key = std::array<std::uint64_t, 3>;
    struct Entry
    {
        Key key;
        int id;
        std::uint32_t hash;
    };

    void place(std::uint32_t hash, std::uint32_t entry);
    void grow();

    vtkPoints* points;
    // Open addressing with linear probing, at most half full, over one byte per slot (0 empty,
    // else 7 bits of the key's hash) beside the slot's entry number: a new vertex, the common
    // case, is told apart by a byte array that stays in the cache, where a tree or a chained
    // map follows several pointers into memory. Entries are kept in the order they were found.
    std::vector<std::uint8_t> tags;
    std::vector<std::uint32_t> slots;
    std::vector<Entry> vertexNamesToIndex;
};

#endif
