#ifndef TESSELATOR_H
#define TESSELATOR_H

/* The polygon tessellation kit's public calls, served by the GLU tessellator: contours go in
 * with tessAddContour, tessTesselate keeps the regions of the winding rule and cuts them into
 * triangles, whose corners index the kit's output vertices (the contour vertices in the order
 * they were added, followed by the vertices made where edges cross). */

typedef double TESSreal;
typedef int TESSindex;
typedef struct TESStesselator TESStesselator;

enum TessWindingRule
{
    TESS_WINDING_ODD
};

enum TessElementType
{
    TESS_POLYGONS
};

/* The caller's memory callbacks for the kit's own storage; without a reallocation callback the
 * kit allocates anew and copies. The bucket sizes and extraVertices are hints that the GLU
 * tessellator, which grows its storage itself, does not need. */
typedef struct TESSalloc
{
    void* (*memalloc)(void* userData, unsigned int size);
    void* (*memrealloc)(void* userData, void* ptr, unsigned int size);
    void (*memfree)(void* userData, void* ptr);
    void* userData;
    int meshEdgeBucketSize;
    int meshVertexBucketSize;
    int meshFaceBucketSize;
    int dictNodeBucketSize;
    int regionBucketSize;
    int extraVertices;
} TESSalloc;

/* A new tessellator whose storage comes from alloc (which must outlive it); null when memory
 * runs out. */
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);

/* Adds a closed ring of count vertices of size (3) coordinates, stride bytes apart; the last
 * vertex joins the first. A ring without vertices adds nothing. */
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);

/* Triangulates the contours added since the previous call, projected along normal, and
 * consumes them whatever the outcome; 1 on success, 0 when no contour is pending, memory runs
 * out or the settings are not TESS_POLYGONS of 3 corners with 3 coordinates per vertex. */
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal);

/* The last tessellation's output: 3 coordinates per vertex, 3 vertex indices per triangle. */
const TESSreal* tessGetVertices(TESStesselator* tess);
const TESSindex* tessGetElements(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);

#endif
