/*
 * Triangulates sets of polygon rings with the GLU tessellator and returns the result as flat
 * vertex and index arrays. Rings collect in one tessellator object until tessTesselate feeds them
 * to GLU, whose callbacks write triangles and crossing vertices back into that object through the
 * polygon data pointer. GLU sees each vertex only as an index cast to a pointer, so ring and
 * crossing vertices share one numbering. Callbacks report trouble through a failed flag, which
 * tessTesselate reads once GLU has finished.
 */
#include "tesselator.h"

#include <climits>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include <GL/glu.h>

namespace
{
/*! Hands the kit's vectors their storage through the caller's callbacks. */
template <class T>
struct TessAllocator
{
    using value_type = T;

    explicit TessAllocator(const TESSalloc* a) : alloc(a) {}
    template <class U>
    TessAllocator(const TessAllocator<U>& other) : alloc(other.alloc)
    {
    }

    T* allocate(std::size_t n)
    {
        // The callback takes its size as unsigned int, so a larger byte count would be cut off by
        // the cast. With 8-byte elements and a 32-bit unsigned int the limit is 536870911
        // elements.
        if (n > UINT_MAX / sizeof(T))
        {
            throw std::bad_alloc();
        }
        void* p = alloc->memalloc(alloc->userData, static_cast<unsigned int>(n * sizeof(T)));
        if (p == nullptr)
        {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { alloc->memfree(alloc->userData, p); }

    // Equality means the same TESSalloc address, not equal contents. The vectors of one
    // tessellator all point at its own copy, which is what allows tessTesselate to swap two of
    // them.
    template <class U>
    bool operator==(const TessAllocator<U>& other) const
    {
        return alloc == other.alloc;
    }
    template <class U>
    bool operator!=(const TessAllocator<U>& other) const
    {
        return alloc != other.alloc;
    }

    const TESSalloc* alloc;
};

using RealVector = std::vector<TESSreal, TessAllocator<TESSreal>>;
using IndexVector = std::vector<TESSindex, TessAllocator<TESSindex>>;
}

struct TESStesselator
{
    explicit TESStesselator(const TESSalloc& a)
        : alloc(a), contours(TessAllocator<TESSreal>(&alloc)), contourEnds(TessAllocator<TESSindex>(&alloc)),
          vertices(TessAllocator<TESSreal>(&alloc)), elements(TessAllocator<TESSindex>(&alloc))
    {
    }

    // Must stay declared before the vectors: they keep its address, so it has to be built first
    // and destroyed last.
    const TESSalloc alloc;
    GLUtesselator* glu = nullptr;
    // the vertices of the pending rings, and after each ring the number of vertices so far
    RealVector contours;
    IndexVector contourEnds;
    // while tessellating only the vertices made at crossings, then the whole output
    RealVector vertices;
    IndexVector elements;
    TESSindex corners[3] = {0, 0, 0};
    int numCorners = 0;
    bool failed = false;
};

namespace
{
TESStesselator* self(void* data)
{
    return static_cast<TESStesselator*>(data);
}

void GLAPIENTRY onBegin(GLenum type, void* data)
{
    // the edge flag callback restricts GLU to independent triangles
    if (type != GL_TRIANGLES)
    {
        self(data)->failed = true;
    }
    self(data)->numCorners = 0;
}

// Does nothing itself; registering it is what matters. Without it GLU may send fans and strips,
// which onVertex would wrongly cut into groups of three.
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY onVertex(void* vertex, void* data)
{
    TESStesselator* tess = self(data);
    tess->corners[tess->numCorners++] = static_cast<TESSindex>(reinterpret_cast<std::intptr_t>(vertex));
    if (tess->numCorners < 3)
    {
        return;
    }
    tess->numCorners = 0;
    // An exception must not unwind through GLU's C code, so it becomes the failed flag.
    try
    {
        tess->elements.insert(tess->elements.end(), tess->corners, tess->corners + 3);
    }
    catch (const std::bad_alloc&)
    {
        tess->failed = true;
    }
}

void GLAPIENTRY onCombine(GLdouble coords[3], void*[4], GLfloat[4], void** outData, void* data)
{
    TESStesselator* tess = self(data);
    // The new vertex is numbered after all ring vertices. With 8 ring vertices the first crossing
    // gets (24 + 0) / 3 = 8 and the next (24 + 3) / 3 = 9.
    const std::size_t index = (tess->contours.size() + tess->vertices.size()) / 3;
    try
    {
        tess->vertices.insert(tess->vertices.end(), coords, coords + 3);
    }
    catch (const std::bad_alloc&)
    {
        tess->failed = true;
    }
    *outData = reinterpret_cast<void*>(static_cast<std::intptr_t>(index));
}

void GLAPIENTRY onError(GLenum, void* data)
{
    self(data)->failed = true;
}

template <class TCallback>
void setCallback(GLUtesselator* glu, GLenum which, TCallback callback)
{
    // The cast drops the signature, so the compiler cannot check that a callback matches what GLU
    // calls for this value of which.
    gluTessCallback(glu, which, reinterpret_cast<_GLUfuncptr>(callback));
}
}

TESStesselator* tessNewTess(TESSalloc* alloc)
{
    void* mem = alloc->memalloc(alloc->userData, sizeof(TESStesselator));
    if (mem == nullptr)
    {
        return nullptr;
    }
    TESStesselator* tess = new (mem) TESStesselator(*alloc);
    tess->glu = gluNewTess();
    if (tess->glu == nullptr)
    {
        tessDeleteTess(tess);
        return nullptr;
    }
    setCallback(tess->glu, GLU_TESS_BEGIN_DATA, onBegin);
    setCallback(tess->glu, GLU_TESS_EDGE_FLAG_DATA, onEdgeFlag);
    setCallback(tess->glu, GLU_TESS_VERTEX_DATA, onVertex);
    setCallback(tess->glu, GLU_TESS_COMBINE_DATA, onCombine);
    setCallback(tess->glu, GLU_TESS_ERROR_DATA, onError);
    gluTessProperty(tess->glu, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    return tess;
}

void tessDeleteTess(TESStesselator* tess)
{
    if (tess == nullptr)
    {
        return;
    }
    if (tess->glu != nullptr)
    {
        gluDeleteTess(tess->glu);
    }
    // Copied out first, because the destructor ends the life of the member and memfree releases
    // the memory holding it.
    const TESSalloc alloc = tess->alloc;
    tess->~TESStesselator();
    alloc.memfree(alloc.userData, tess);
}

void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (size != 3 || count <= 0)
    {
        return;
    }
    // The stride counts bytes, hence the char pointer; tightly packed 8-byte coordinates have a
    // stride of 24.
    const char* p = static_cast<const char*>(pointer);
    for (int i = 0; i < count; ++i, p += stride)
    {
        const TESSreal* v = reinterpret_cast<const TESSreal*>(p);
        tess->contours.insert(tess->contours.end(), v, v + 3);
    }
    // Stores a running total, not the ring's own size: rings of 4 and 3 vertices give 4 and 7.
    tess->contourEnds.push_back(static_cast<TESSindex>(tess->contours.size() / 3));
}

int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal)
{
    tess->vertices.clear();
    tess->elements.clear();
    tess->failed = false;

    const bool valid = windingRule == TESS_WINDING_ODD && elementType == TESS_POLYGONS && polySize == 3 &&
                       vertexSize == 3 && !tess->contourEnds.empty();
    if (valid)
    {
        // A zero normal, used when the caller passes null, makes GLU work out the projection
        // direction from the vertices.
        gluTessNormal(tess->glu, normal ? normal[0] : 0, normal ? normal[1] : 0, normal ? normal[2] : 0);
        gluTessBeginPolygon(tess->glu, tess);
        TESSindex v = 0;
        for (const TESSindex end : tess->contourEnds)
        {
            gluTessBeginContour(tess->glu);
            // The index v runs on from ring to ring: ends of 4 and 7 give vertices 0 to 3, then 4
            // to 6.
            for (; v < end; ++v)
            {
                gluTessVertex(tess->glu, &tess->contours[3 * std::size_t(v)],
                              reinterpret_cast<void*>(static_cast<std::intptr_t>(v)));
            }
            gluTessEndContour(tess->glu);
        }
        gluTessEndPolygon(tess->glu);
    }

    // the output vertices are the ring vertices followed by those made at crossings
    bool ok = valid && !tess->failed;
    if (ok)
    {
        try
        {
            tess->contours.insert(tess->contours.end(), tess->vertices.begin(), tess->vertices.end());
        }
        catch (const std::bad_alloc&)
        {
            ok = false;
        }
    }
    // Moves the ring vertices into the output without copying them; the crossing vertices left in
    // contours were appended above and can be dropped.
    std::swap(tess->contours, tess->vertices);
    // a failed polygon's rings are consumed too, so that they never join the next one
    tess->contours.clear();
    tess->contourEnds.clear();
    if (!ok)
    {
        // Here vertices holds the failed rings and elements may hold some triangles, so both are
        // emptied to keep partial output from the getters.
        tess->vertices.clear();
        tess->elements.clear();
    }
    return ok ? 1 : 0;
}

// The pointer is good only until the next tessTesselate or tessDeleteTess call on this
// tessellator.
const TESSreal* tessGetVertices(TESStesselator* tess)
{
    return tess->vertices.data();
}

const TESSindex* tessGetElements(TESStesselator* tess)
{
    return tess->elements.data();
}

int tessGetElementCount(TESStesselator* tess)
{
    // onVertex appends three corners at a time, so the division leaves no remainder.
    return static_cast<int>(tess->elements.size() / 3);
}
